// The Linux program's entry: the composition root builds the machine for
// the mode asked; this builds the windows.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/errors.h"
#include "engine/journal.h"
#include "engine/macro_file.h"
#include "platform/linux/doctor_probe.h"
#include "platform/linux/linux_app.h"
#include "platform/linux/posix_environment.h"
#include "platform/linux/session_window.h"
#include "platform/linux/standard_streams.h"
#include "ui/command_line_options.h"
#include "ui/command_line_player.h"
#include "ui/command_line_recorder.h"
#include "ui/copies.h"
#include "ui/doctor.h"
#include "ui/hotkeys.h"
#include "ui/main_form.h"
#include "ui/dialogs.h"
#include "ui/lost_machine.h"
#include "ui/macro_text_commands.h"
#include "views/qt/machine_loop.h"
#include "views/qt/main_window.h"
#include "views/qt/own_windows.h"
#include "views/qt/qt_dialogs.h"

using namespace kestrow;
using posix::LinuxApp;

namespace {

void Out(const std::string& text) { posix::WriteOut(text); }
void Err(const std::string& text) { posix::WriteErr(text); }

// What went to standard output got there (a full disk, /dev/full), or the
// program says so and fails.
int WithOutputWritten(int code) {
  const std::string failure = posix::StandardOutputFailure();
  if (failure.empty()) return code;
  Err(ErrorLine(failure));
  return code == 0 ? 1 : code;
}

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

// The records of the macro files named, by the name rule the player uses,
// as far as they can be read (the player tells about those that cannot).
std::vector<TEventMsg> MacroRecords(const std::vector<std::string>& files) {
  std::vector<TEventMsg> events;
  for (const std::string& file : files) {
    try {
      const MacroBlock block = ReadMacroFile(MacroFileName(file, platform::Current().pathStyle));
      events.insert(events.end(), block.events.get(), block.events.get() + block.count);
    } catch (const Exception&) {
    }
  }
  return events;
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

// kestrow --play: the machine's loop without a window until the player is
// done.
int Play(const TCommandLine& line) {
  LinuxApp app(LinuxApp::Mode::Input, InputOptionsOf(line));
  if (!app.Ready()) {
    Err(ErrorLine(app.Failure()));
    return TCommandLinePlayer::kError;
  }
  TakeDesktopFromSession(app);
  if (const std::string problem = app.Input().CannotPlay(MacroRecords(line.files)); !problem.empty()) {
    Err(ErrorLine(problem));
    return TCommandLinePlayer::kError;
  }
  TCommandLinePlayer player(line, Err);
  app.Input().onError = [&](const std::string& message) { player.Fail(message); };
  player.Start(TSettings::ReadFromPlaces());
  app.WatchSessionEnd(EndWithLostMachine, SaveRecordingAtExit);
  // The session ends: let go of what it holds, and end as cancelled.
  app.RunUntil([&] { return player.Done(); }, CancelPlayback);
  return player.ExitCode();
}

// kestrow --record: the machine's loop without a window until the
// recording is stopped and written.
int Record(const TCommandLine& line) {
  LinuxApp app(LinuxApp::Mode::Input, InputOptionsOf(line));
  if (!app.Ready()) {
    Err(ErrorLine(app.Failure()));
    return TCommandLineRecorder::kError;
  }
  TakeDesktopFromSession(app);
  if (const std::string problem = app.Input().CannotRecord(); !problem.empty()) {
    Err(ErrorLine(problem));
    return TCommandLineRecorder::kError;
  }
  TCommandLineRecorder recorder(line, Err);
  app.Input().onError = [&](const std::string& message) { recorder.Fail(message); };
  app.WatchSessionEnd(EndWithLostMachine, SaveRecordingAtExit);
  recorder.Start(TSettings::ReadFromPlaces());
  // SIGINT and SIGTERM end the recording, which is then written.
  app.RunUntil([&] { return recorder.Done(); }, [&] { recorder.Stop(); });
  return recorder.ExitCode();
}

// The files, from what the toolkit left of the arguments.
std::vector<std::string> FilesToOpen() {
  std::vector<std::string> arguments;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) arguments.push_back(args[i].toLocal8Bit().toStdString());
  return ParseCommandLine(arguments).files;
}

}  // namespace

int main(int argc, char** argv) {
  // A signal during start-up ends a run as one a moment later does.
  posix::CatchSessionEndSignals();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const TCommandLine line = ParseCommandLine(arguments);
  const bool run = line.error.empty() && (line.action == TCommandLine::Action::Window ||
                                          line.action == TCommandLine::Action::Play ||
                                          line.action == TCommandLine::Action::Record);
  if (!run) posix::ReleaseSessionEndSignals();  // the other modes end on a signal at once
  const TStandardStreams streams{Out, Err, posix::WriteStandardOutputBytes, posix::ReadStandardInput};
  if (const int code = RunMacroTextCommand(arguments, streams); code != kNotATextCommand)
    return WithOutputWritten(code);
  if (line.error.empty() && line.action == TCommandLine::Action::Doctor) {
    const posix::DesktopProbe probe(InputOptionsOf(line), !line.backend.empty(), line.screenWidth > 0);
    TDesktopFacts facts = probe.Facts();
    // What kestrow --play and --record would ask the compositor for.
    ToolkitDesktop desktop;
    if (facts.backend == "evdev" && AskCompositor(desktop)) {
      facts.compositorScreen = desktop.extent;
      facts.compositorOutputs = static_cast<int>(desktop.outputs.size());
    }
    return WithOutputWritten(RunDoctor(facts, Out));
  }
  if (!run) {
    LinuxApp app(LinuxApp::Mode::NoWindow);
    return WithOutputWritten(RunWithoutWindow(line, Out, Err));
  }
  if (line.action == TCommandLine::Action::Play) return Play(line);
  if (line.action == TCommandLine::Action::Record) return Record(line);

  // An empty variable names no display either: Qt would abort on it.
  if (!DisplaySet("DISPLAY") && !DisplaySet("WAYLAND_DISPLAY")) {
    Err("kestrow: Cannot open a display for the window: neither DISPLAY nor WAYLAND_DISPLAY is set. Without a "
        "display, kestrow --play and kestrow --record work through the kernel's input devices.\n");
    return 1;
  }
  // Qt picks its platform itself: a native Wayland client in a Wayland
  // session, an X client otherwise.
  QApplication app(argc, argv);
  // One window per session: a window open already takes this start's
  // files (or just comes forward), and this start ends.
  posix::PosixSessionWindow session;
  {
    posix::PosixEnvironment here({});
    if (StartWindow(session, FilesToOpen(), here.CurrentDirectory(), PathStyle::Posix) == TWindowStart::HandedOver)
      return 0;
  }
  LinuxApp machine(LinuxApp::Mode::Window, InputOptionsOf(line));
  if (!machine.Ready()) {
    Err(ErrorLine(machine.Failure()));
    QMessageBox::critical(nullptr, qt::QtDialogs::kApplicationTitle, QString::fromStdString(machine.Failure()));
    return 1;
  }
  machine.UseSessionWindow(session);
  machine.SetFilesToOpen(FilesToOpen());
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
