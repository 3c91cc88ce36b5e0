#include "platform/win32/win32_input.h"

#include <algorithm>
#include <utility>

#include "base/keys.h"
#include "platform/win32/journal_codes.h"
#include "platform/win32/message_loop.h"

namespace kestrow::win32 {

// The mirrored structures and constants are the system's.
static_assert(kLlkhfExtended == LLKHF_EXTENDED && kLlkhfInjected == LLKHF_INJECTED);
static_assert(keyeventf::ExtendedKey == KEYEVENTF_EXTENDEDKEY && keyeventf::KeyUp == KEYEVENTF_KEYUP);
static_assert(mouseeventf::Move == MOUSEEVENTF_MOVE && mouseeventf::LeftDown == MOUSEEVENTF_LEFTDOWN &&
              mouseeventf::LeftUp == MOUSEEVENTF_LEFTUP && mouseeventf::RightDown == MOUSEEVENTF_RIGHTDOWN &&
              mouseeventf::RightUp == MOUSEEVENTF_RIGHTUP && mouseeventf::MiddleDown == MOUSEEVENTF_MIDDLEDOWN &&
              mouseeventf::MiddleUp == MOUSEEVENTF_MIDDLEUP && mouseeventf::XDown == MOUSEEVENTF_XDOWN &&
              mouseeventf::XUp == MOUSEEVENTF_XUP && mouseeventf::Wheel == MOUSEEVENTF_WHEEL &&
              mouseeventf::HWheel == MOUSEEVENTF_HWHEEL && mouseeventf::VirtualDesk == MOUSEEVENTF_VIRTUALDESK &&
              mouseeventf::Absolute == MOUSEEVENTF_ABSOLUTE);
static_assert(kXButton1 == XBUTTON1 && kXButton2 == XBUTTON2);
static_assert(InputRecord::Mouse == INPUT_MOUSE && InputRecord::Keyboard == INPUT_KEYBOARD);
static_assert(wm::CancelJournal == WM_CANCELJOURNAL && wm::KeyDown == WM_KEYDOWN && wm::XButtonUp == WM_XBUTTONUP &&
              wm::MouseHWheel == WM_MOUSEHWHEEL);
static_assert(hc::Action == HC_ACTION && hc::GetNext == HC_GETNEXT && hc::Skip == HC_SKIP &&
              hc::NoRemove == HC_NOREMOVE && hc::SysModalOn == HC_SYSMODALON && hc::SysModalOff == HC_SYSMODALOFF);
static_assert(vk::Cancel == VK_CANCEL);

namespace {

// Not in every SDK's headers.
constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;
constexpr ULONG kProcessPowerThrottlingCurrentVersion = 1;
constexpr ULONG kProcessPowerThrottlingIgnoreTimerResolution = 0x4;
constexpr int kProcessPowerThrottling = 4;  // PROCESS_INFORMATION_CLASS
struct PowerThrottlingState {
  ULONG Version, ControlMask, StateMask;
};

// The hook procedures' way back to their object: one of each form runs.
Win32Input* lowLevel = nullptr;
Win32JournalHooks* journal = nullptr;

// Hidden windows must still get precise timers while a playlist plays.
void OptOutOfTimerThrottling() {
  using SetInfo = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
  auto set = reinterpret_cast<SetInfo>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetProcessInformation")));
  if (set == nullptr) return;
  PowerThrottlingState state{kProcessPowerThrottlingCurrentVersion, kProcessPowerThrottlingIgnoreTimerResolution, 0};
  set(GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof state);
}

std::uint32_t Low32(const void* handle) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

TEventMsg FromSystem(const EVENTMSG& e) { return TEventMsg{e.message, e.paramL, e.paramH, e.time, Low32(e.hwnd)}; }

INPUT ToSystem(const InputRecord& r) {
  INPUT input{};
  input.type = r.type;
  if (r.type == InputRecord::Keyboard) {
    input.ki.wVk = r.ki.wVk;
    input.ki.wScan = r.ki.wScan;
    input.ki.dwFlags = r.ki.dwFlags;
  } else {
    input.mi.dx = r.mi.dx;
    input.mi.dy = r.mi.dy;
    input.mi.mouseData = r.mi.mouseData;
    input.mi.dwFlags = r.mi.dwFlags;
  }
  return input;
}

HHOOK SetJournalHook(int type, HOOKPROC proc) {
  HHOOK hook = ::SetWindowsHookExA(type, proc, nullptr, 0);
  // Some systems want a module handle even for journal hooks.
  if (hook == nullptr) hook = ::SetWindowsHookExA(type, proc, GetModuleHandleA(nullptr), 0);
  return hook;
}

LRESULT CALLBACK PassOn(int code, WPARAM wParam, LPARAM lParam) { return ::CallNextHookEx(nullptr, code, wParam, lParam); }

// The buttons a mouse record presses, and the flag that lets go of each.
constexpr struct {
  std::uint32_t down, up;
} kButtonFlags[] = {{mouseeventf::LeftDown, mouseeventf::LeftUp},
                    {mouseeventf::RightDown, mouseeventf::RightUp},
                    {mouseeventf::MiddleDown, mouseeventf::MiddleUp},
                    {mouseeventf::XDown, mouseeventf::XUp}};

bool SameKey(const InputRecord& a, const InputRecord& b) {
  return a.type == InputRecord::Keyboard && b.type == InputRecord::Keyboard && a.ki.wVk == b.ki.wVk &&
         a.ki.wScan == b.ki.wScan && (a.ki.dwFlags & keyeventf::ExtendedKey) == (b.ki.dwFlags & keyeventf::ExtendedKey);
}

}  // namespace

bool RunningOnWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine calls a journal record hook only for its own process's input, and
// accepts a playback hook but never calls it.
bool ChooseJournalHooks(InputPath path) {
  if (path != InputPath::Auto) return path == InputPath::Journal;
  if (RunningOnWine()) return false;
  HHOOK probe = SetJournalHook(WH_JOURNALRECORD, PassOn);
  if (probe == nullptr) return false;
  ::UnhookWindowsHookEx(probe);
  return true;
}

PreciseClock::PreciseClock() { QueryPerformanceFrequency(&frequency_); }

std::int64_t PreciseClock::Counter(std::int64_t perSecond) const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::int64_t f = frequency_.QuadPart;
  return now.QuadPart / f * perSecond + now.QuadPart % f * perSecond / f;
}

// ---- The system's journal hooks

Win32JournalHooks::Win32JournalHooks() {
  ownerThread_ = ::GetCurrentThreadId();
  journal = this;
}

Win32JournalHooks::~Win32JournalHooks() {
  for (HHOOK h : {journalRecord_, journalPlayback_, getMessage_, programGetMessage_})
    if (h != nullptr) ::UnhookWindowsHookEx(h);
  if (journal == this) journal = nullptr;
}

// The system stamps journal events with its own tick count.
std::uint32_t Win32JournalHooks::FromSystemTicks(std::uint32_t system) {
  return GetTickCount() - (::GetTickCount() - system);
}
std::uint32_t Win32JournalHooks::ToSystemTicks(std::uint32_t precise) {
  return ::GetTickCount() + (precise - GetTickCount());
}

HookHandle Win32JournalHooks::InstallJournal(JournalKind kind, IJournalProcs& procs) {
  const bool record = kind == JournalKind::Record;
  HHOOK& hook = record ? journalRecord_ : journalPlayback_;
  if (hook != nullptr) ::UnhookWindowsHookEx(hook);
  (record ? recordProcs_ : playbackProcs_) = &procs;
  hook = SetJournalHook(record ? WH_JOURNALRECORD : WH_JOURNALPLAYBACK,
                        record ? JournalRecordTrampoline : JournalPlaybackTrampoline);
  if (record) {
    recording_ = hook != nullptr;
  } else {
    playedCancelDown_ = playedCancelPressed_ = false;
  }
  return reinterpret_cast<HookHandle>(hook);
}

HookHandle Win32JournalHooks::InstallWatcher(IJournalProcs& procs) {
  watcherProcs_ = &procs;
  if (getMessage_ == nullptr)
    getMessage_ = ::SetWindowsHookExA(WH_GETMESSAGE, GetMessageTrampoline, nullptr, ::GetCurrentThreadId());
  if (getMessage_ != nullptr && programGetMessage_ == nullptr && programThread_ != 0 &&
      programThread_ != ::GetCurrentThreadId())
    programGetMessage_ = ::SetWindowsHookExA(WH_GETMESSAGE, ProgramMessageTrampoline, nullptr, programThread_);
  return reinterpret_cast<HookHandle>(getMessage_);
}

bool Win32JournalHooks::Remove(HookHandle hook) {
  if (hook == 0) return false;
  HHOOK h = reinterpret_cast<HHOOK>(hook);
  if (h == journalRecord_) {
    journalRecord_ = nullptr;
    recording_ = false;
  } else if (h == journalPlayback_) {
    journalPlayback_ = nullptr;
  } else if (h == getMessage_) {
    getMessage_ = nullptr;
    if (programGetMessage_ != nullptr) ::UnhookWindowsHookEx(programGetMessage_);
    programGetMessage_ = nullptr;
  } else {
    return false;  // not (or no longer) ours: a journal the system cancelled
  }
  return ::UnhookWindowsHookEx(h) != FALSE;
}

std::int16_t Win32JournalHooks::CancelKeyState() {
  // A Ctrl+Break the playback sent is not the person's.
  auto state = static_cast<std::uint16_t>(::GetAsyncKeyState(VK_CANCEL));
  if (playedCancelDown_) state &= ~0x8000u;
  if (playedCancelPressed_) state &= ~1u;
  playedCancelPressed_ = false;
  return static_cast<std::int16_t>(state);
}

LRESULT CALLBACK Win32JournalHooks::JournalRecordTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32JournalHooks* self = journal;
  auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  if (self == nullptr || self->recordProcs_ == nullptr) return next();
  TEventMsg event{};
  const bool hasEvent = code == HC_ACTION && lParam != 0;
  if (hasEvent) {
    event = FromSystem(*reinterpret_cast<const EVENTMSG*>(lParam));
    event.time = self->FromSystemTicks(event.time);
  }
  IJournalProcs& procs = *self->recordProcs_;
  return Guarded([&] { return JournalRecordHook(procs, code, hasEvent ? &event : nullptr, next); }, LRESULT(0));
}

LRESULT CALLBACK Win32JournalHooks::JournalPlaybackTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32JournalHooks* self = journal;
  auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  if (self == nullptr || self->playbackProcs_ == nullptr) return next();
  IJournalProcs& procs = *self->playbackProcs_;
  if (code == HC_SKIP) {
    // The event just processed: a Ctrl+Break of the macro's own is not the
    // person's.
    const TEventMsg& played = self->lastHandedOut_;
    if (IsKeyMessage(played.message) && VirtualKeyOfRecord(played.paramL) == vk::Cancel) {
      self->playedCancelDown_ = IsKeyDownMessage(played.message);
      if (self->playedCancelDown_) self->playedCancelPressed_ = true;
    }
  }
  TEventMsg event{};
  const bool getNext = code == HC_GETNEXT && lParam != 0;
  if (getNext) event = FromSystem(*reinterpret_cast<const EVENTMSG*>(lParam));
  const TEventMsg before = event;
  const auto result =
      Guarded([&] { return JournalPlaybackHook(procs, code, getNext ? &event : nullptr, next); }, LRESULT(0));
  // A record the port did not fill stays as the system gave it.
  if (getNext && !(event == before)) {
    self->lastHandedOut_ = event;
    auto& out = *reinterpret_cast<EVENTMSG*>(lParam);
    out.message = event.message;
    out.paramL = event.paramL;
    out.paramH = event.paramH;
    out.time = self->ToSystemTicks(event.time);
    out.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(event.hwnd));  // zero-extended
  }
  return result;
}

LRESULT CALLBACK Win32JournalHooks::GetMessageTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32JournalHooks* self = journal;
  auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  if (self == nullptr || self->watcherProcs_ == nullptr || lParam == 0) return next();
  const auto& m = *reinterpret_cast<const MSG*>(lParam);
  const TMsg msg{reinterpret_cast<std::uintptr_t>(m.hwnd), m.message, m.wParam, m.lParam};
  IJournalProcs& procs = *self->watcherProcs_;
  return Guarded([&] { return MessageHook(procs, code, &msg, next); }, LRESULT(0));
}

// On the program's thread: the person's Ctrl+Break on one of its windows
// goes on to the message hook on the input thread.
LRESULT CALLBACK Win32JournalHooks::ProgramMessageTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32JournalHooks* self = journal;
  if (code == HC_ACTION && wParam == PM_REMOVE && lParam != 0 && self != nullptr && self->recording_) {
    const auto& m = *reinterpret_cast<const MSG*>(lParam);
    if (m.message == WM_KEYDOWN && m.wParam == VK_CANCEL) PostThreadMessageA(self->ownerThread_, WM_KEYDOWN, VK_CANCEL, m.lParam);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- The low-level hooks and SendInput

Win32Input::Win32Input() {
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, kCreateWaitableTimerHighResolution, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  OptOutOfTimerThrottling();
  lowLevel = this;
}

Win32Input::~Win32Input() {
  ReleaseAll();
  sink_ = nullptr;
  watch_ = Watch::None;
  SetHooks(Watch::None);
  if (timer_ != nullptr) CloseHandle(timer_);
  if (lowLevel == this) lowLevel = nullptr;
}

VirtualScreen Win32Input::CurrentVirtualScreen() {
  return VirtualScreen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool Win32Input::Observe(IInputSink* sink, Watch what) {
  if (what == Watch::None) {
    if (sink != nullptr && sink != sink_) return true;  // another sink's watch goes on
    const bool keysWatched = watch_ == Watch::Keys || watch_ == Watch::KeysAndPointer;
    sink_ = nullptr;
    watch_ = Watch::None;
    playing_ = false;
    if (keysWatched && keyboardLL_ != nullptr) {
      // The keys stay watched until the loop's next turn, for the run's
      // next playback; the pointer does not.
      SetHooks(Watch::Keys);
      lingering_ = true;
      ArmTimer(0);  // the clock's start: always past
      return true;
    }
    EndLinger();
    return true;
  }
  if (sink != sink_ || what == Watch::All) playing_ = false;
  if (std::exchange(lingering_, false)) DisarmTimer();  // the linger's end is not the new sink's
  if (!SetHooks(what)) {
    // Refused: nothing stays watched for it.
    sink_ = nullptr;
    watch_ = Watch::None;
    SetHooks(Watch::None);
    return false;
  }
  sink_ = sink;
  watch_ = what;
  return true;
}

void Win32Input::EndLinger() {
  lingering_ = false;
  if (sink_ == nullptr) SetHooks(Watch::None);
}

bool Win32Input::SetHooks(Watch what) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  if (what != Watch::None && keyboardLL_ == nullptr) {
    // Watching starts afresh from the keyboard's state: what the hooks saw
    // of an earlier run and the loop has not handed on yet is out of date.
    observed_.clear();
    keyboardLL_ = ::SetWindowsHookExA(WH_KEYBOARD_LL, LowLevelKeyboardProc, module, 0);
  }
  const bool mouse = what == Watch::All || what == Watch::KeysAndPointer;
  if (mouse && mouseLL_ == nullptr) mouseLL_ = ::SetWindowsHookExA(WH_MOUSE_LL, LowLevelMouseProc, module, 0);
  if (!mouse && mouseLL_ != nullptr) {
    ::UnhookWindowsHookEx(mouseLL_);
    mouseLL_ = nullptr;
  }
  if (what == Watch::None && keyboardLL_ != nullptr) {
    ::UnhookWindowsHookEx(keyboardLL_);
    keyboardLL_ = nullptr;
    observed_.clear();
    if (onSentKey) Guarded([&] { return onSentKey(0, false, false), 0; }, 0);
  }
  return what == Watch::None || (keyboardLL_ != nullptr && (!mouse || mouseLL_ != nullptr));
}

std::optional<TPoint> Win32Input::PointerPlace() {
  POINT at{};
  if (!::GetCursorPos(&at)) return std::nullopt;
  return TPoint{at.x, at.y};
}

void Win32Input::DisarmTimer() { CancelWaitableTimer(timer_); }

// The timer runs until the instant the counter reaches the due millisecond,
// not for a delay from now, which would be late by however far into the
// millisecond it is armed.
void Win32Input::ArmTimer(std::int64_t due) {
  const std::int64_t wait = std::max<std::int64_t>(1, due * 10000 - clock_.Counter(10000000));  // 100 ns units
  LARGE_INTEGER relative;
  relative.QuadPart = -wait;  // negative: relative
  SetWaitableTimer(timer_, &relative, 0, nullptr, nullptr, FALSE);
}

void Win32Input::OnWaitHandleSignalled() {
  if (IInputSink* sink = sink_) {
    sink->Timer();
    return;
  }
  if (lingering_) EndLinger();  // no next playback came: the run is over
}

std::optional<unsigned> Win32Input::SendRecord(const InputRecord& record) {
  INPUT input = ToSystem(record);
  ::SendInput(1, &input, sizeof input);
  if (watch_ == Watch::Keys || watch_ == Watch::KeysAndPointer) playing_ = true;
  if (record.type == InputRecord::Keyboard) {
    const auto held = std::find_if(pressed_.begin(), pressed_.end(), [&](const InputRecord& p) { return SameKey(p, record); });
    if ((record.ki.dwFlags & keyeventf::KeyUp) != 0) {
      if (held != pressed_.end()) pressed_.erase(held);
    } else if (held == pressed_.end()) {
      InputRecord release = record;
      release.ki.dwFlags |= keyeventf::KeyUp;
      pressed_.push_back(release);
    }
    // The key code the low-level hook reports for it.
    return ReportedKey(record);
  }
  for (const auto& button : kButtonFlags) {
    const bool x = button.down == mouseeventf::XDown;
    const auto same = [&](const InputRecord& p) {
      return p.type == InputRecord::Mouse && (p.mi.dwFlags & button.up) != 0 && (!x || p.mi.mouseData == record.mi.mouseData);
    };
    const auto held = std::find_if(pressed_.begin(), pressed_.end(), same);
    if ((record.mi.dwFlags & button.up) != 0 && held != pressed_.end()) pressed_.erase(held);
    if ((record.mi.dwFlags & button.down) != 0 && held == pressed_.end()) {
      InputRecord release;
      release.type = InputRecord::Mouse;
      release.mi.dwFlags = button.up;
      if (x) release.mi.mouseData = record.mi.mouseData;
      pressed_.push_back(release);
    }
  }
  return std::nullopt;
}

std::optional<unsigned> Win32Input::Send(const TEventMsg& event) {
  InputRecord record;
  if (!ToInput(event, CurrentVirtualScreen(), record)) return std::nullopt;  // not input: passed over
  return SendRecord(record);
}

std::optional<unsigned> Win32Input::Release(const TEventMsg& pressed) {
  InputRecord record;
  if (!ReleaseInput(pressed, record)) return std::nullopt;
  return SendRecord(record);
}

void Win32Input::ReleaseAll() {
  std::vector<InputRecord> pressed;
  pressed.swap(pressed_);
  for (const InputRecord& release : pressed) {
    INPUT input = ToSystem(release);
    ::SendInput(1, &input, sizeof input);
  }
}

void Win32Input::Halt() {
  DisarmTimer();
  ReleaseAll();
}

void Win32Input::DrainObserved() {
  if (draining_) return;  // asked from inside a sink's call: the loop goes on with it
  draining_ = true;
  // The sink's own input may be seen while it is sent, and so join the
  // queue behind what is being handed on.
  try {
    while (!observed_.empty()) {
      const Observed o = observed_.front();
      observed_.pop_front();
      IInputSink* sink = sink_;
      if (sink == nullptr) continue;  // no one watches: a key between two runs
      switch (o.kind) {
        case Observed::Kind::Key:
          sink->Key(o.key, static_cast<std::uint8_t>(o.key), o.down, o.injected);
          break;
        case Observed::Kind::Button:
          sink->Button(static_cast<int>(o.key), o.down, o.injected);
          break;
        case Observed::Kind::Move:
          sink->PointerAt(o.to, o.from);
          break;
      }
    }
  } catch (...) {
    draining_ = false;
    throw;
  }
  draining_ = false;
}

LRESULT CALLBACK Win32Input::LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
  Win32Input* self = lowLevel;
  if (code == HC_ACTION && self != nullptr) {
    const auto& k = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const LowLevelKey key{k.vkCode, k.scanCode, k.flags};
    const auto message = static_cast<std::uint32_t>(wParam);
    const bool injected = (k.flags & LLKHF_INJECTED) != 0;
    Guarded(
        [&] {
          if (IInputSink* sink = self->sink_; sink != nullptr && self->watch_ == Watch::All)
            sink->Captured(KeyboardEvent(message, key, static_cast<std::uint32_t>(self->Now()),
                                         Low32(GetForegroundWindow())));
          // Named as the port names what it sends, whichever way the
          // system reports Shift, Ctrl and Alt.
          const unsigned sided = SidedKey(key);
          const bool down = IsKeyDownMessage(message);
          self->observed_.push_back({Observed::Kind::Key, sided, down, injected, {}, {}});
          if (injected && self->onSentKey) self->onSentKey(k.vkCode, IsKeyDownMessage(message), self->playing_);
          return 0;
        },
        0);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK Win32Input::LowLevelMouseProc(int code, WPARAM wParam, LPARAM lParam) {
  Win32Input* self = lowLevel;
  if (code == HC_ACTION && self != nullptr && self->sink_ != nullptr && self->watch_ == Watch::KeysAndPointer) {
    // Hands off: the person's buttons and moves; SendInput's carry the
    // injected flag, whoever sent them.
    const auto& m = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    const bool injected = (m.flags & LLMHF_INJECTED) != 0;
    const TEventMsg event = MouseEvent(static_cast<std::uint32_t>(wParam), LowLevelMouse{m.pt.x, m.pt.y, m.mouseData}, 0, 0);
    bool down = false;
    const int button = MouseButtonOf(event.message, event.hwnd, down);
    POINT before{};
    Guarded(
        [&] {
          if (button != 0) {
            self->observed_.push_back({Observed::Kind::Button, static_cast<unsigned>(button), down, injected, {}, {}});
          } else if (event.message == wm::MouseMove && !injected && ::GetCursorPos(&before)) {
            // The hook runs before the pointer moves: the move is from where it is.
            self->observed_.push_back(
                {Observed::Kind::Move, 0, false, false, TPoint{m.pt.x, m.pt.y}, TPoint{before.x, before.y}});
          }
          return 0;
        },
        0);
  } else if (code == HC_ACTION && self != nullptr && self->sink_ != nullptr && self->watch_ == Watch::All) {
    const auto& m = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    const LowLevelMouse mouse{m.pt.x, m.pt.y, m.mouseData};
    const TEventMsg event = MouseEvent(static_cast<std::uint32_t>(wParam), mouse, static_cast<std::uint32_t>(self->Now()),
                                       Low32(WindowFromPoint(m.pt)));
    IInputSink* sink = self->sink_;
    Guarded([&] { return sink->Captured(event), 0; }, 0);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace kestrow::win32
