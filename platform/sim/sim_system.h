// A deterministic simulated system for unit tests.
//
// It plays the part of Windows for the journal engine: a virtual tick count,
// input events delivered to an installed record hook, an installed playback
// hook driven with the real protocol, the "pressed since the last query" key
// state bit, a message queue retrieved through the program's message hook,
// the system's own cancellation of a journal, beeps and dialogs logged.
//
// Like the real message loop, it never lets an exception from a hook
// procedure or a notification escape into its own call: the exception's
// message goes to the error box log (ErrorBox()).
//
// Around the window it answers dialogs from queues a test fills, logs the
// pointer and the main window's visibility, gives a desktop size, a current
// directory, command-line arguments and a program path, and holds a
// simulated Windows volume for lookups and a simulated registry. Settings
// files are real files, read and written by the program's own INI code.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/macro_event.h"
#include "platform/dialogs.h"
#include "platform/ini_text.h"
#include "platform/input_hooks.h"
#include "platform/platform.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_volume.h"

namespace kestrow::sim {

class SimSystem : public IInputHooks, public IDialogs, public IDesktop, public IEnvironment {
 public:
  static constexpr std::uint32_t kThreadId = 1;

  explicit SimSystem(std::uint32_t startTicks = 1000);
  ~SimSystem() override;

  // Installs this system as the process's platform services, and removes it
  // again on destruction.
  void InstallAsPlatform();

  // --- IInputHooks
  HookHandle SetWindowsHookEx(HookType type, HookProc proc, std::uint32_t threadId) override;
  std::intptr_t CallNextHookEx(HookHandle hook, int code, std::uintptr_t wParam, std::intptr_t lParam) override;
  bool UnhookWindowsHookEx(HookHandle hook) override;
  std::uint32_t GetTickCount() override { return clock_; }
  std::uint32_t GetCurrentThreadId() override { return kThreadId; }
  std::int16_t GetAsyncKeyState(int virtualKey) override;
  void MessageBeep(unsigned type) override { beeps_.push_back(type); }

  // --- IDialogs
  void ShowMessageOk(const std::string& text, TMsgDlgType type) override;
  void ShowError(const std::string& message) override { errorBox_.push_back(message); }
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  TModalResult AskYesNo(const std::string& text) override;
  bool OpenFiles(const TOpenDialogOptions& options, std::vector<std::string>& files) override;
  TModalResult ShowModal(TfmFileAss& form) override;

  // Answers, taken in order. Input box: text, or nothing for Cancel (an
  // empty queue cancels). Yes/No box: an empty queue answers No. Open-file
  // dialog: the chosen paths, or nothing for Cancel (an empty queue cancels).
  std::deque<std::optional<std::string>> inputAnswers;
  std::deque<TModalResult> yesNoAnswers;
  std::deque<std::optional<std::vector<std::string>>> openAnswers;
  // The person in front of the association dialog; by default presses OK.
  std::function<void(TfmFileAss&)> associationPerson;
  // Texts of the Yes/No boxes and options of the open-file dialogs shown.
  std::vector<std::string> yesNoTexts;
  std::vector<TOpenDialogOptions> openDialogs;
  std::vector<std::string> inputCaptions;
  int associationDialogsShown = 0;

  // --- IDesktop
  TPoint VirtualScreenSize() override { return screenSize; }
  void SetCursorPos(TPoint position) override { cursorMoves.push_back(position); }
  void SetMainWindowVisible(bool visible) override { visibility.push_back(visible); }
  void CloseMainWindow() override { ++closeRequests; }
  TPoint screenSize{1920, 1080};
  std::vector<TPoint> cursorMoves;
  std::vector<bool> visibility;  // every show (true) and hide (false)
  int closeRequests = 0;

  // --- IEnvironment
  std::string CurrentDirectory() override;
  std::vector<std::string> CommandLineArguments() override { return arguments; }
  std::string ProgramFileName() override { return programFile; }
  std::optional<std::string> currentDirectory;  // default: the real one
  std::vector<std::string> arguments;
  std::string programFile = "/opt/kestrow/kestrow";

  // --- Storage
  SimVolume volume;
  SimRegistry registry;
  TextIniProfile profile;
  // Spelling of paths; re-install to take effect.
  PathStyle pathStyle = kNativePathStyle;

  // --- Clock
  void Advance(std::uint32_t ms) { clock_ += ms; }
  void SetTickCount(std::uint32_t ticks) { clock_ = ticks; }
  std::uint32_t Now() const { return clock_; }

  // --- Hooks
  void RefuseHook(HookType type, bool refuse = true);
  bool IsInstalled(HookType type) const;
  std::size_t InstalledCount() const { return hooks_.size(); }
  // The result CallNextHookEx gives, and how often it was called.
  void SetNextHookResult(std::intptr_t result) { nextHookResult_ = result; }
  int CallNextCount() const { return callNextCount_; }

  // --- Input to a recording: an event happening now, delivered to the
  // record hook with HC_ACTION (nothing happens without one).
  void Input(std::uint32_t message, std::uint32_t paramL = 0, std::uint32_t paramH = 0, std::uint32_t hwnd = 0);
  // HC_SYSMODALON / HC_SYSMODALOFF to the installed journal hook, if any.
  void SysModal(bool on);
  // Calls the installed journal hook with any code; returns its result.
  std::intptr_t CallJournalHook(int code, TEventMsg* event);

  // --- Keys
  void KeyDown(int vk);
  void KeyUp(int vk);
  void TapKey(int vk) { KeyDown(vk); KeyUp(vk); }
  // Ctrl+Break: the key tapped, and its WM_KEYDOWN posted to the program's
  // thread when one of its windows has the focus.
  void CtrlBreak(bool programHasFocus);

  // --- Messages of the program's thread, seen by its message hook
  void PostThreadMessage(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  // Retrieves every queued message, calling the message hook for each.
  void PumpMessages();
  // Ctrl+Esc: the system removes the journal hook itself and posts
  // WM_CANCELJOURNAL (no window) to the thread that installed it.
  void SystemCancel();

  // --- Playback: drives an installed playback hook like the system does.
  struct Processed {
    TEventMsg event;     // as handed out (time = due tick count)
    std::uint32_t at;    // virtual tick count when processed
  };
  // Runs until no playback hook is installed or `maxEvents` were processed.
  // Messages are pumped after each event. Returns the number processed.
  int RunPlayback(int maxEvents = 1 << 30);
  // Extra HC_GETNEXT calls (peeks) before each event is processed.
  void SetExtraGetNext(int n) { extraGetNext_ = n; }
  // Virtual time the system spends processing each event.
  void SetProcessingCost(std::uint32_t ms) { processingCost_ = ms; }
  // Called after each processed event, with its position in Played().
  std::function<void(std::size_t)> afterEvent;

  // --- Logs
  const std::vector<Processed>& Played() const { return played_; }
  const std::vector<std::intptr_t>& GetNextResults() const { return getNextResults_; }
  const std::vector<unsigned>& Beeps() const { return beeps_; }
  struct Dialog {
    std::string text;
    TMsgDlgType type;
    std::size_t hooksInstalled;  // hooks present while it was shown
  };
  const std::vector<Dialog>& Dialogs() const { return dialogs_; }
  // Messages of errors shown in the standard error box, in order.
  const std::vector<std::string>& ErrorBox() const { return errorBox_; }
  // Runs while a modal message dialog is open.
  std::function<void(const Dialog&)> onDialog;

 private:
  struct Hook {
    HookHandle handle;
    HookType type;
    HookProc proc;
    std::uint32_t threadId;
  };
  const Hook* Find(HookType type) const;
  // Calls a hook procedure the way the system does: an exception is caught
  // and shown in the error box.
  std::intptr_t Call(HookProc proc, int code, std::uintptr_t wParam, std::intptr_t lParam);

  std::uint32_t clock_;
  std::vector<Hook> hooks_;
  HookHandle nextHandle_ = 0x100;
  std::set<HookType> refused_;
  std::intptr_t nextHookResult_ = 0;
  int callNextCount_ = 0;
  struct KeyState {
    bool down = false;
    bool pressedSinceQuery = false;
  };
  std::map<int, KeyState> keys_;
  std::deque<TMsg> queue_;
  int extraGetNext_ = 0;
  std::uint32_t processingCost_ = 0;
  std::vector<Processed> played_;
  std::vector<std::intptr_t> getNextResults_;
  std::vector<unsigned> beeps_;
  std::vector<Dialog> dialogs_;
  std::vector<std::string> errorBox_;
  bool installed_ = false;
};

}  // namespace kestrow::sim
