// A deterministic simulated system for unit tests.
//
// It plays the part of the machine for the engine, as Windows does where it
// grants journal hooks, under the journal port (platform/win32/journal_port.h):
// a virtual tick count, input events delivered to an installed recording,
// an installed playback driven with the system's protocol (several GetNext calls for one
// event, waits, Skip), the "pressed since the last query" key state bit, a
// message queue retrieved through the program's message hook, the system's
// own cancellation of a journal, beeps logged.
//
// Like the real message loop, it never lets an exception from the engine or
// a notification escape into its own call: the exception's message goes to
// the error box log (ErrorBox()).
//
// Around the window it logs the pointer and the main window's visibility,
// gives a desktop size, a current directory, command-line arguments and a
// program path, and holds a simulated Windows volume for lookups and a
// simulated registry. Macro and settings files are real files; settings are
// read and written by the program's own INI code. Writes of files can be
// made to fail part way (a full disk) or be stopped at a step.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/macro_event.h"
#include "platform/ini_text.h"
#include "platform/linux/posix_files.h"
#include "platform/platform.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_volume.h"
#include "platform/win32/journal_hooks.h"
#include "platform/win32/journal_port.h"

namespace kestrow::sim {

// Global hotkeys: the chords held, those another program holds, and a
// press as the person would make it.
class SimHotkeys : public IGlobalHotkeys {
 public:
  bool Register(THotkeyAction action, const THotkey& hotkey) override {
    auto& held = chords[static_cast<std::size_t>(action)];
    held = {};
    if (hotkey.Off()) return true;
    for (const THotkey& other : takenElsewhere)
      if (other == hotkey) return false;
    held = hotkey;
    return true;
  }
  void UnregisterAll() override { chords = {}; }
  // The person presses `hotkey`: the action holding it is called.
  bool Press(const THotkey& hotkey) {
    for (std::size_t i = 0; i < chords.size(); ++i)
      if (!chords[i].Off() && chords[i] == hotkey && OnHotkey) {
        OnHotkey(static_cast<THotkeyAction>(i));
        return true;
      }
    return false;
  }
  std::array<THotkey, kHotkeyActionCount> chords{};
  std::vector<THotkey> takenElsewhere;
};

// The desktop's top-level windows, topmost first, each visible from a tick
// on, on a screen of `screen` pixels; activations logged. Installed as the
// platform's windows only when a test asks (`SimSystem::windowsSeen`), as
// where the input system sees none.
class SimWindows : public IDesktopWindows {
 public:
  explicit SimWindows(const std::uint32_t& clock) : clock_(clock) {}
  struct Window {
    TDesktopWindow window;
    std::int32_t width = 200, height = 100;
    std::uint32_t visibleFrom = 0;  // the tick it appears at
    bool onTop = false;             // always on top: activating another leaves it above
    bool takesFocus = true;         // activating it gives it the focus
  };
  std::optional<TDesktopWindow> WindowAt(std::int32_t x, std::int32_t y) override {
    for (const TDesktopWindow& w : Shown())
      if (!w.minimised && x >= w.x && y >= w.y && x < w.x + w.width && y < w.y + w.height) return w;
    return std::nullopt;
  }
  std::optional<TDesktopWindow> FocusedWindow() override {
    for (const TDesktopWindow& w : Shown())
      if (w.active) return w;
    return std::nullopt;
  }
  std::vector<TDesktopWindow> VisibleWindows() override {
    std::vector<TDesktopWindow> visible = Shown();
    std::erase_if(visible, [](const TDesktopWindow& w) { return w.popup; });
    return visible;
  }
  bool Activate(const TDesktopWindow& window) override {
    activated.push_back(window.handle);
    auto it = std::find_if(windows.begin(), windows.end(), [&](const Window& s) { return s.window.handle == window.handle; });
    if (it == windows.end()) return false;
    it->window.minimised = false;  // restored
    if (it->takesFocus) focused = window.handle;
    // Brought forward: the topmost now, below the windows always on top.
    auto to = windows.begin();
    while (to != it && to->onTop && !it->onTop) ++to;
    std::rotate(to, it, it + 1);
    return it->takesFocus;
  }
  bool OnScreen(std::int32_t x, std::int32_t y) override { return x >= 0 && y >= 0 && x < screen.x && y < screen.y; }
  // A window of `program` and `className` at (x, y), visible from `from`,
  // below those already there; its handle is the next number. The reference
  // lasts until the next window is added.
  Window& Add(const std::string& program, const std::string& className, std::int32_t x, std::int32_t y,
              std::uint32_t from = 0) {
    Window s;
    s.window.handle = windows.size() + 1 + std::uintptr_t{0x100};
    s.window.program = program;
    s.window.className = className;
    s.window.x = x;
    s.window.y = y;
    s.visibleFrom = from;
    windows.push_back(s);
    return windows.back();
  }
  Window* Find(std::uintptr_t handle) {
    for (Window& s : windows)
      if (s.window.handle == handle) return &s;
    return nullptr;
  }
  std::vector<Window> windows;
  std::optional<std::uintptr_t> focused;
  std::vector<std::uintptr_t> activated;
  struct {
    std::int32_t x = 1920, y = 1080;
  } screen;

 private:
  // The windows there now, popups included, with their size and focus.
  std::vector<TDesktopWindow> Shown() const {
    std::vector<TDesktopWindow> shown;
    for (const Window& s : windows)
      if (static_cast<std::int32_t>(clock_ - s.visibleFrom) >= 0) {
        shown.push_back(s.window);
        shown.back().width = s.width;
        shown.back().height = s.height;
        shown.back().active = focused == s.window.handle;
      }
    return shown;
  }
  const std::uint32_t& clock_;
};

// What the program's view knows of its own windows where the input system
// sees none. Installed only when a test asks (`SimSystem::ownWindowsKnown`).
class SimOwnWindows : public IOwnWindows {
 public:
  bool FocusIsOwn() override { return focus; }
  bool PointerIsOwn() override { return pointer; }
  bool focus = false, pointer = false;
};

// The session's window as one copy meets it: whether another copy's
// window is open (and what it tells), the messages sent to it, what this
// copy published, and the runs from the command line marked.
class SimSessionWindow : public ISessionWindow {
 public:
  bool Claim() override {
    ++claims;
    if (!otherWindow) claimed = true;
    return claimed;
  }
  void Publish(const std::string& status) override { published.push_back(status); }
  bool CommandLineRunGoesOn() override { return runBeside; }
  std::optional<TOpenWindow> Find() override { return claimed ? std::nullopt : otherWindow; }
  bool Send(const std::string& message) override {
    sent.push_back(message);
    return otherWindow && takesMessages;
  }
  void MarkCommandLineRun() override { marked = true; }

  std::optional<TOpenWindow> otherWindow;  // another copy's window is open
  bool takesMessages = true;               // ... and takes messages
  bool claimed = false, runBeside = false, marked = false;
  int claims = 0;
  std::vector<std::string> sent, published;
};

// What can be installed.
enum class Hook { Record, Playback, Watcher };

class SimSystem : public IJournalHooks, public IDesktop, public IEnvironment {
 public:
  explicit SimSystem(std::uint32_t startTicks = 1000);
  ~SimSystem() override;

  // Installs this system as the process's platform services, and removes it
  // again on destruction.
  void InstallAsPlatform();

  // --- IJournalHooks
  HookHandle InstallJournal(JournalKind kind, IJournalProcs& procs) override;
  HookHandle InstallWatcher(IJournalProcs& procs) override;
  bool Remove(HookHandle hook) override;
  std::uint32_t GetTickCount() override { return clock_; }
  std::int16_t CancelKeyState() override;
  void MessageBeep(unsigned type) override { beeps_.push_back(type); }
  // The engine's input port: the journal port over these hooks, as where
  // Windows grants journal hooks.
  TJournalPort port{*this};

  // --- IDesktop
  TPoint VirtualScreenSize() override { return screenSize; }
  void SetCursorPos(TPoint position) override { cursorMoves.push_back(position); }
  void SetMainWindowVisible(bool visible) override { visibility.push_back(visible); }
  void CloseMainWindow() override { ++closeRequests; }
  void BringMainWindowForward() override { ++broughtForward; }
  TPoint screenSize{1920, 1080};
  int broughtForward = 0;
  std::vector<TPoint> cursorMoves;
  std::vector<bool> visibility;  // every show (true) and hide (false)
  int closeRequests = 0;

  // --- IEnvironment
  std::string CurrentDirectory() override;
  std::vector<std::string> CommandLineArguments() override { return arguments; }
  std::string ProgramFileName() override { return programFile; }
  std::string UserSettingsFolder() override { return userSettingsFolder; }
  bool WaylandSession() override { return wayland; }
  std::string DocumentsFolder() override { return documentsFolder.value_or(CurrentDirectory()); }
  bool InstalledProgram() override { return installed; }
  std::optional<std::string> currentDirectory;  // default: the real one
  std::optional<std::string> documentsFolder;   // default: the current directory
  bool installed = false;
  std::vector<std::string> arguments;
  std::string programFile = "/opt/kestrow/kestrow";
  std::string userSettingsFolder;  // none unless a test gives one
  bool wayland = false;

  // --- Storage
  SimVolume volume;
  SimRegistry registry;
  TextIniProfile profile;
  // The real file system, with the faults a test calls up (sim_files.h).
  posix::PosixFileSystem realFiles;
  FaultyFiles files{realFiles};
  // The file type binding to install, if any (the logic's registry binding
  // over `registry` in most tests).
  IFileTypeBinding* fileTypes = nullptr;
  SimHotkeys hotkeys;
  SimSessionWindow session;
  // The desktop's windows; the platform has them when `windowsSeen` is set
  // before InstallAsPlatform.
  SimWindows windows{clock_};
  bool windowsSeen = false;
  SimOwnWindows ownWindows;
  bool ownWindowsKnown = false;
  // Spelling of paths; re-install to take effect.
  PathStyle pathStyle = kNativePathStyle;

  // --- Clock
  void Advance(std::uint32_t ms) { clock_ += ms; }
  void SetTickCount(std::uint32_t ticks) { clock_ = ticks; }
  std::uint32_t Now() const { return clock_; }

  // --- Hooks
  void RefuseHook(Hook type, bool refuse = true);
  bool IsInstalled(Hook type) const;
  std::size_t InstalledCount() const { return hooks_.size(); }

  // --- Input to a recording: an event happening now, delivered to the
  // installed recording (nothing happens without one).
  void Input(std::uint32_t message, std::uint32_t paramL = 0, std::uint32_t paramH = 0, std::uint32_t hwnd = 0);
  // A system-modal dialog opens or closes: told to the installed journal,
  // if any. Returns whether the notice would go on to the next hook.
  bool SysModal(bool on);

  // --- Keys
  void KeyDown(int key);
  void KeyUp(int key);
  void TapKey(int key) { KeyDown(key); KeyUp(key); }
  // Ctrl+Break: the key tapped, and its WM_KEYDOWN posted to the program's
  // thread when one of its windows has the focus.
  void CtrlBreak(bool programHasFocus);

  // --- Messages of the program's thread, seen by its message hook
  void PostThreadMessage(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  // Retrieves every queued message, calling the message hook for each.
  void PumpMessages();
  // How many retrieved messages the message hook passed on to the next hook.
  int PassedOnCount() const { return passedOn_; }
  // Ctrl+Esc: the system removes the journal hook itself and posts
  // WM_CANCELJOURNAL (no window) to the thread that installed it.
  void SystemCancel();

  // --- Playback: drives an installed playback like the system does.
  struct Processed {
    TEventMsg event;     // as handed out (time = due tick count)
    std::uint32_t at;    // virtual tick count when processed
  };
  // Runs until no playback is installed or `maxEvents` were processed.
  // Messages are pumped after each event. Returns the number processed.
  int RunPlayback(int maxEvents = 1 << 30);
  // Extra GetNext calls (peeks) before each event is processed.
  void SetExtraGetNext(int n) { extraGetNext_ = n; }
  // Virtual time the system spends processing each event.
  void SetProcessingCost(std::uint32_t ms) { processingCost_ = ms; }
  // Called after each processed event, with its position in Played().
  std::function<void(std::size_t)> afterEvent;
  // Called at each wait the playback asks for, after the clock has moved on.
  std::function<void()> duringWait;

  // --- Logs
  const std::vector<Processed>& Played() const { return played_; }
  const std::vector<std::uint32_t>& GetNextResults() const { return getNextResults_; }
  const std::vector<unsigned>& Beeps() const { return beeps_; }
  // Messages of errors shown in the standard error box, in order.
  const std::vector<std::string>& ErrorBox() const { return errorBox_; }
  void ShowErrorBox(const std::string& message) { errorBox_.push_back(message); }
  void ClearErrorBox() { errorBox_.clear(); }

 private:
  struct Installed {
    HookHandle handle;
    Hook type;
    IJournalProcs* procs;
  };
  const Installed* Find(Hook type) const;
  bool StillInstalled(HookHandle handle) const;
  // Calls into the engine the way the system does: an exception is caught
  // and shown in the error box.
  template <typename F>
  auto Call(F&& f) -> decltype(f());

  std::uint32_t clock_;
  std::vector<Installed> hooks_;
  HookHandle nextHandle_ = 0x100;
  std::set<Hook> refused_;
  struct KeyState {
    bool down = false;
    bool pressedSinceQuery = false;
  };
  std::map<int, KeyState> keys_;
  std::deque<TMsg> queue_;
  int passedOn_ = 0;
  int extraGetNext_ = 0;
  std::uint32_t processingCost_ = 0;
  std::vector<Processed> played_;
  std::vector<std::uint32_t> getNextResults_;
  std::vector<unsigned> beeps_;
  std::vector<std::string> errorBox_;
  bool installed_ = false;
};

}  // namespace kestrow::sim
