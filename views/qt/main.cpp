// The Linux program's entry: what only Qt and Linux know of each mode (the
// machine of each, its loop, the session's end, the display, the window),
// handed to the program's one choice among its modes (ui/program.h).
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/errors.h"
#include "platform/linux/doctor_probe.h"
#include "platform/linux/linux_app.h"
#include "platform/linux/posix_environment.h"
#include "platform/linux/session_window.h"
#include "platform/linux/standard_streams.h"
#include "ui/command_line_options.h"
#include "ui/dialogs.h"
#include "ui/lost_machine.h"
#include "ui/main_form.h"
#include "ui/program.h"
#include "views/qt/machine_loop.h"
#include "views/qt/main_window.h"
#include "views/qt/own_windows.h"
#include "views/qt/qt_dialogs.h"

using namespace kestrow;
using posix::LinuxApp;

namespace {

void Out(const std::string& text) { posix::WriteOut(text); }
void Err(const std::string& text) { posix::WriteErr(text); }

// The input system asked for: the settings' [Input] Backend and Screen,
// each by the settings' one precedence, and over them the command line's
// --backend and --screen.
posix::InputOptions InputOptionsOf(const TCommandLine& line) {
  posix::InputOptions options;
  {
    LinuxApp probe(LinuxApp::Mode::NoWindow);  // where the settings are
    const TSettings settings = TSettings::ReadFromPlaces();
    if (settings.InputBackend && (*settings.InputBackend == "x11" || *settings.InputBackend == "evdev"))
      options.backend = *settings.InputBackend;
    int width = 0, height = 0;
    if (settings.InputScreen && TryReadScreenSize(*settings.InputScreen, width, height)) options.screen = {width, height};
  }
  if (!line.backend.empty()) options.backend = line.backend;
  if (line.screenWidth > 0) options.screen = {line.screenWidth, line.screenHeight};
  return options;
}

bool DisplaySet(const char* name) { return std::getenv(name) != nullptr && *std::getenv(name) != '\0'; }

// The desktop as the toolkit has it: the screens' joint geometry (from
// 0,0), the primary screen's centre and each output, in logical pixels.
struct ToolkitDesktop {
  TPoint extent, centre;
  std::vector<TScreenArea> outputs;
};
ToolkitDesktop DesktopOfToolkit() {
  ToolkitDesktop desktop;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    const QRect all = primary->virtualGeometry(), main = primary->geometry();
    desktop.extent = {all.x() + all.width(), all.y() + all.height()};
    desktop.centre = {main.center().x(), main.center().y()};
    for (const QScreen* screen : QGuiApplication::screens()) {
      const QRect area = screen->geometry();
      desktop.outputs.push_back({screen->name().toStdString(), {area.x(), area.y()}, {area.width(), area.height()}});
    }
  }
  return desktop;
}

// For an input system that cannot ask the display.
void TellDesktop(LinuxApp& machine) {
  const ToolkitDesktop desktop = DesktopOfToolkit();
  if (desktop.extent.x > 0) machine.Input().SetDesktop(desktop.extent, desktop.centre, desktop.outputs);
}

// Without a window: a Wayland session's compositor tells its outputs, as it
// tells the window. Only a compositor that answers is asked: Qt ends the
// program where it cannot reach the display it was told.
bool AskCompositor(ToolkitDesktop& desktop) {
  if (!posix::WaylandCompositorAnswers()) return false;
  static char name[] = "kestrow", option[] = "-platform", platform[] = "wayland";
  static char* argv[] = {name, option, platform, nullptr};
  int argc = 3;
  QGuiApplication session(argc, argv);
  desktop = DesktopOfToolkit();
  return desktop.extent.x > 0;
}

// Where the input system does not know the desktop's size (the kernel's
// devices) and the command line and the settings do not give it.
void TakeDesktopFromSession(LinuxApp& machine) {
  const TPoint known = machine.Input().VirtualScreenSize();
  if ((known.x > 0 && known.y > 0) || machine.Input().ThroughX()) return;
  ToolkitDesktop desktop;
  if (AskCompositor(desktop)) machine.Input().SetDesktop(desktop.extent, desktop.centre, desktop.outputs);
}

// kestrow --play and --record: the machine's input without a window, its
// loop over the input system's descriptors and the session's end.
class InputMachine : public IConsoleMachine {
 public:
  explicit InputMachine(const TCommandLine& line) : app_(LinuxApp::Mode::Input, InputOptionsOf(line)) {
    if (app_.Ready()) TakeDesktopFromSession(app_);
  }
  std::string Failure() override { return app_.Failure(); }
  std::string CannotPlay(const std::function<std::vector<TEventMsg>()>& records) override {
    return app_.Input().CannotPlay(records());
  }
  std::string CannotRecord() override { return app_.Input().CannotRecord(); }
  void OnError(std::function<void(const std::string&)> fail) override { app_.Input().onError = std::move(fail); }
  // SIGTERM, SIGHUP and SIGINT reach the loop through the session's end.
  void WatchSessionEnd(std::function<void()> ended) override {
    ended_ = std::move(ended);
    app_.WatchSessionEnd(EndWithLostMachine, SaveRecordingAtExit);
  }
  void RunUntil(const std::function<bool()>& done) override { app_.RunUntil(done, ended_); }

 private:
  LinuxApp app_;
  std::function<void()> ended_;
};

// The files, from what the toolkit left of the arguments.
std::vector<std::string> ToolkitFiles() {
  std::vector<std::string> arguments;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) arguments.push_back(args[i].toLocal8Bit().toStdString());
  return ParseCommandLine(arguments).files;
}

class QtProgram : public IProgramSystem {
 public:
  QtProgram(int& argc, char** argv) : argc_(argc), argv_(argv) {}

  const TStandardStreams& Streams() override { return streams_; }
  std::string OutputFailure() override { return posix::StandardOutputFailure(); }
  // The other modes end on a signal at once.
  void ModeChosen(TProgramMode mode) override {
    if (!ProgramModeRuns(mode)) posix::ReleaseSessionEndSignals();
  }

  int Doctor(const TCommandLine& line, const std::function<int(const TDesktopFacts&)>& report) override {
    const posix::DesktopProbe probe(InputOptionsOf(line), !line.backend.empty(), line.screenWidth > 0);
    TDesktopFacts facts = probe.Facts();
    // What kestrow --play and --record would ask the compositor for.
    ToolkitDesktop desktop;
    if (facts.backend == "evdev" && AskCompositor(desktop)) {
      facts.compositorScreen = desktop.extent;
      facts.compositorOutputs = static_cast<int>(desktop.outputs.size());
    }
    return report(facts);
  }

  int WithoutWindow(const std::function<int()>& work) override {
    LinuxApp app(LinuxApp::Mode::NoWindow);
    return work();
  }

  std::unique_ptr<IConsoleMachine> ConsoleMachine(const TCommandLine& line, TProgramMode) override {
    return std::make_unique<InputMachine>(line);
  }

  int PrepareWindow() override {
    // An empty variable names no display either: Qt would abort on it.
    if (!DisplaySet("DISPLAY") && !DisplaySet("WAYLAND_DISPLAY")) {
      Err("kestrow: Cannot open a display for the window: neither DISPLAY nor WAYLAND_DISPLAY is set. Without a "
          "display, kestrow --play and kestrow --record work through the kernel's input devices.\n");
      return 1;
    }
    // Qt picks its platform itself: a native Wayland client in a Wayland
    // session, an X client otherwise.
    application_.emplace(argc_, argv_);
    session_.emplace();
    return 0;
  }
  std::vector<std::string> FilesToOpen(const TCommandLine&) override { return ToolkitFiles(); }
  ISessionWindow& SessionWindow() override { return *session_; }
  std::string CurrentDirectory() override { return posix::PosixEnvironment({}).CurrentDirectory(); }
  PathStyle Style() override { return PathStyle::Posix; }
  int RunWindow(const TCommandLine& line, const std::vector<std::string>& files) override;

 private:
  int& argc_;
  char** argv_;
  const TStandardStreams streams_{Out, Err, posix::WriteStandardOutputBytes, posix::ReadStandardInput};
  std::optional<QApplication> application_;
  // One window per session: the session's window this start claimed, for
  // as long as the program lives.
  std::optional<posix::PosixSessionWindow> session_;
};

int QtProgram::RunWindow(const TCommandLine& line, const std::vector<std::string>& files) {
  posix::PosixSessionWindow& session = *session_;
  LinuxApp machine(LinuxApp::Mode::Window, InputOptionsOf(line));
  if (!machine.Ready()) {
    Err(ErrorLine(machine.Failure()));
    QMessageBox::critical(nullptr, qt::QtDialogs::kApplicationTitle, QString::fromStdString(machine.Failure()));
    return 1;
  }
  machine.UseSessionWindow(session);
  machine.SetFilesToOpen(files);
  TellDesktop(machine);
  QIcon icon;
  for (const char* size : {"32", "48", "256"}) icon.addFile(QString(":/icons/kestrow-%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  QGuiApplication::setDesktopFileName("kestrow");
  QApplication::setQuitOnLastWindowClosed(false);  // the window hides while a playlist plays

  qt::QtDialogs dialogs;
  ui::InstallDialogs(&dialogs);
  qt::OwnWindows ownWindows;
  machine.SetOwnWindows(&ownWindows);
  int status = 0;
  {
    qt::MainWindow window;
    posix::LinuxDesktop& desktop = machine.Desktop();
    desktop.showMainWindow = [&](bool visible) {
      window.setVisible(visible);
      if (!visible) return;
      window.raise();  // back after a run: the window the person works in
      window.activateWindow();
    };
    desktop.closeMainWindow = [&] { window.close(); };
    desktop.bringMainWindowForward = [&] {
      window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
      window.show();
      window.raise();
      window.activateWindow();
    };
    // Another start's files, from the session's window.
    session.OnMessage = [&](const std::string& message) {
      window.Run([&] { window.Form().MessageFromAnotherStart(message); });
    };
    std::unique_ptr<QSocketNotifier> otherStarts;
    if (session.ListeningDescriptor() >= 0) {
      otherStarts = std::make_unique<QSocketNotifier>(session.ListeningDescriptor(), QSocketNotifier::Read);
      QObject::connect(otherStarts.get(), &QSocketNotifier::activated, &window, [&session] { session.Accept(); });
    }
    qt::MachineLoop loop(machine, window);
    window.Start();
    dialogs.owner = &window;
    if (!loop.SessionEnded()) status = QApplication::exec();
    desktop.showMainWindow = nullptr;
    desktop.closeMainWindow = nullptr;
    desktop.bringMainWindowForward = nullptr;
    session.OnMessage = nullptr;
  }
  machine.SetOwnWindows(nullptr);
  ui::InstallDialogs(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A signal during start-up ends a run as one a moment later does.
  posix::CatchSessionEndSignals();
  QtProgram program(argc, argv);
  return RunProgram(std::vector<std::string>(argv + 1, argv + argc), program);
}
