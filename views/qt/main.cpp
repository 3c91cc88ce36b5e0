// The Linux program's entry.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "base/keys.h"
#include "platform/ini_text.h"
#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_system.h"
#include "platform/x11/xdg_file_types.h"
#include "ui/command_line_options.h"
#include "ui/command_line_player.h"
#include "ui/dialogs.h"
#include "ui/macro_text_commands.h"
#include "views/qt/main_window.h"
#include "views/qt/qt_dialogs.h"

using namespace kestrow;

namespace {

// ---- The display or the session going away

// The display closed under the program: what a recording holds is written at
// once (there is nothing left to let go of), then the program ends.
[[noreturn]] void DisplayLost(const char* why, const std::vector<TEventMsg>& unread = {}) {
  std::string message = std::string("kestrow: ") + why;
  const std::string file = JournalState().MacroFile;
  try {
    const std::int32_t saved = SaveRecordingOfLostMachine(unread);
    if (saved >= 0) message += "; the " + std::to_string(saved) + " events recorded so far were saved to " + file;
  } catch (const std::exception& e) {
    message += std::string("; the recording could not be saved: ") + e.what();
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  std::_Exit(1);
}

[[noreturn]] void OnDisplayLost(const std::vector<TEventMsg>& unread) {
  DisplayLost("the connection to the X display was lost", unread);
}

// The toolkit ends the program itself when its own connection breaks.
void SaveAtExit() {
  if (JournalState().Session != JournalSession::Recording) return;
  DisplayLost("the program is ending during a recording (the display or the session went away)");
}

// The session ends (SIGTERM, SIGHUP) or the program is interrupted: the
// loop hears of it through a pipe.
int sessionEndPipe[2] = {-1, -1};

void OnSessionEnd(int) {
  const char c = 1;
  [[maybe_unused]] auto written = write(sessionEndPipe[1], &c, 1);
}

int WatchSessionEnd() {
  if (pipe2(sessionEndPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction action {};
  action.sa_handler = OnSessionEnd;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
  x11::SetDisplayLostHandler(OnDisplayLost);
  std::atexit(SaveAtExit);
  return sessionEndPipe[0];
}

// The loop's message hook: Ctrl+Break on one of the program's windows
// reaches it as a key-down of the Cancel key, as it does on Windows.
class CtrlBreakFilter : public QObject {
  static constexpr quint32 kPauseKeycode = 127;  // X key code of Pause (evdev 119)

 public:
  explicit CtrlBreakFilter(x11::X11InputHooks& input) : input_(input) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Once per key: a key event reaches the window first, then its widgets.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
      // Ctrl+Pause arrives as Break, Pause or nothing Qt names, by keyboard map.
      const bool pauseKey = key->key() == Qt::Key_Pause || key->nativeScanCode() == kPauseKeycode;
      if (!key->isAutoRepeat() && (key->key() == Qt::Key_Cancel || (ctrl && pauseKey)))
        input_.Retrieved(TMsg{0, wm::KeyDown, vk::Cancel, 0});
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  x11::X11InputHooks& input_;
};

// What needs no window: wrong arguments, --help, --version, --unregister.
int RunWithoutWindow(const TCommandLine& line) {
  auto out = [](const std::string& text) { std::fputs(text.c_str(), stdout); };
  auto err = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
  x11::PosixEnvironment environment({});
  x11::XdgFileTypes fileTypes(environment.ProgramFileName());
  platform::Services services;
  services.environment = &environment;
  services.fileTypes = &fileTypes;
  services.pathStyle = PathStyle::Posix;
  platform::Install(services);
  const int code = kestrow::RunWithoutWindow(line, out, err);
  platform::Install({});
  return code;
}

// kestrow --play: the machine's loop without a window until the player is
// done.
int Play(const TCommandLine& line) {
  auto err = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
  std::unique_ptr<x11::X11InputHooks> input;
  try {
    input = std::make_unique<x11::X11InputHooks>();
  } catch (const std::exception& e) {
    err(std::string("kestrow: ") + e.what() + "\n");
    return TCommandLinePlayer::kError;
  }
  x11::PosixEnvironment environment({});
  posix::PosixFileSystem files;
  platform::Services services;
  services.hooks = input.get();
  services.environment = &environment;
  services.files = &files;
  services.pathStyle = PathStyle::Posix;
  platform::Install(services);
  int code = 0;
  {
    TCommandLinePlayer player(line, err);
    input->onError = [&](const std::string& message) { player.Fail(message); };
    player.Start();
    std::vector<pollfd> fds;
    for (int fd : input->FileDescriptors()) fds.push_back({fd, POLLIN, 0});
    const int sessionEnd = WatchSessionEnd();
    fds.push_back({sessionEnd, POLLIN, 0});
    while (!player.Done()) {
      poll(fds.data(), fds.size(), 1000);
      char c;
      if (read(sessionEnd, &c, 1) == 1) CancelPlayback();  // let go of what it holds, and end as cancelled
      input->Process();
    }
    code = player.ExitCode();
  }
  platform::Install({});
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = RunMacroTextCommand({argv + 1, argv + argc}); code != kNotATextCommand) return code;
  const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty() || (line.action != TCommandLine::Action::Window && line.action != TCommandLine::Action::Play))
    return RunWithoutWindow(line);
  if (line.action == TCommandLine::Action::Play) return Play(line);

  std::unique_ptr<x11::X11InputHooks> input;
  std::string failure;
  try {
    input = std::make_unique<x11::X11InputHooks>();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!input) {
    std::fprintf(stderr, "kestrow: %s\n", failure.c_str());
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return 1;
    QApplication app(argc, argv);  // a display to tell it on, but not one to work with
    QMessageBox::critical(nullptr, qt::QtDialogs::kApplicationTitle, QString::fromStdString(failure));
    return 1;
  }

  QApplication app(argc, argv);
  QIcon icon;
  for (const char* size : {"32", "48", "256"}) icon.addFile(QString(":/icons/kestrow-%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  QGuiApplication::setDesktopFileName("kestrow");
  QApplication::setQuitOnLastWindowClosed(false);  // the window hides while a playlist plays
  // The files, from what the toolkit left of the arguments.
  std::vector<std::string> arguments;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) arguments.push_back(args[i].toLocal8Bit().toStdString());

  x11::PosixEnvironment environment(ParseCommandLine(arguments).files);
  x11::PosixDirectoryLookup lookup;
  posix::PosixFileSystem files;
  TextIniProfile profile;
  x11::X11Desktop desktop(input->ControlDisplay());
  x11::XdgFileTypes fileTypes(environment.ProgramFileName());
  qt::QtDialogs dialogs;

  platform::Services services;
  services.hooks = input.get();
  services.desktop = &desktop;
  services.environment = &environment;
  services.files = &files;
  services.profile = &profile;
  services.lookup = &lookup;
  services.fileTypes = &fileTypes;
  services.pathStyle = PathStyle::Posix;
  platform::Install(services);
  ui::InstallDialogs(&dialogs);

  int status = 0;
  {
    qt::MainWindow window;
    desktop.showMainWindow = [&](bool visible) {
      window.setVisible(visible);
      if (!visible) return;
      window.raise();  // back after a run: the window the person works in
      window.activateWindow();
    };
    desktop.closeMainWindow = [&] { window.close(); };
    // Errors inside hook procedures are shown once the loop has its turn.
    input->onError = [&](const std::string& message) {
      QTimer::singleShot(0, &window, [&window, message] { window.Run([&] { throw Exception(message); }); });
    };
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (int fd : input->FileDescriptors()) {
      notifiers.push_back(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read));
      QObject::connect(notifiers.back().get(), &QSocketNotifier::activated, &window, [&] {
        input->Process();
        window.Sync();
      });
    }
    CtrlBreakFilter ctrlBreak(*input);
    app.installEventFilter(&ctrlBreak);
    // The session ends: the recording is written, the playback lets go.
    QSocketNotifier sessionEnd(WatchSessionEnd(), QSocketNotifier::Read);
    QObject::connect(&sessionEnd, &QSocketNotifier::activated, &window, [&] {
      char c;
      while (read(sessionEndPipe[0], &c, 1) == 1) {
      }
      window.Run([&] { window.Form().SessionEnding(); });
      QApplication::quit();
    });

    window.Start();
    dialogs.owner = &window;
    status = QApplication::exec();
  }
  ui::InstallDialogs(nullptr);
  platform::Install({});
  return status;
}
