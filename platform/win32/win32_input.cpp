#include "platform/win32/win32_input.h"

#include <algorithm>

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

// Handles of the emulated journal: a tag bit and a running number.
constexpr HookHandle kEmulatedTag = HookHandle(1) << 62;

Win32InputHooks* instance = nullptr;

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

// The key code the low-level hook reports for an injected key record.
std::optional<unsigned> KeyOf(const InputRecord& r) {
  if (r.type != InputRecord::Keyboard) return std::nullopt;
  return ReportedKey(r);
}

}  // namespace

bool RunningOnWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

Win32InputHooks::Win32InputHooks(InputPath path) : path_(path), journal_(*this, *this, nullptr, kEmulatedTag) {
  QueryPerformanceFrequency(&frequency_);
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, kCreateWaitableTimerHighResolution, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  OptOutOfTimerThrottling();
  ownerThread_ = ::GetCurrentThreadId();
  instance = this;
}

Win32InputHooks::~Win32InputHooks() {
  for (HHOOK h : {journalRecord_, journalPlayback_, getMessage_, programGetMessage_})
    if (h != nullptr) ::UnhookWindowsHookEx(h);
  journal_.ReleasePressed();
  SetCapture(Capture::None);
  if (timer_ != nullptr) CloseHandle(timer_);
  if (instance == this) instance = nullptr;
}

VirtualScreen Win32InputHooks::CurrentVirtualScreen() {
  return VirtualScreen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The performance counter in the given units per second, without overflow.
std::int64_t Win32InputHooks::Counter(std::int64_t perSecond) const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::int64_t f = frequency_.QuadPart;
  return now.QuadPart / f * perSecond + now.QuadPart % f * perSecond / f;
}

std::uint32_t Win32InputHooks::GetTickCount() { return static_cast<std::uint32_t>(Counter(1000)); }

// The system stamps journal events with its own tick count.
std::uint32_t Win32InputHooks::FromSystemTicks(std::uint32_t system) {
  return GetTickCount() - (::GetTickCount() - system);
}
std::uint32_t Win32InputHooks::ToSystemTicks(std::uint32_t precise) {
  return ::GetTickCount() + (precise - GetTickCount());
}

// Wine calls a journal record hook only for its own process's input, and
// accepts a playback hook but never calls it.
bool Win32InputHooks::UseJournalHooks() const {
  return path_ == InputPath::Journal || (path_ == InputPath::Auto && !RunningOnWine());
}

HHOOK Win32InputHooks::SetJournalHook(int type, HOOKPROC proc) {
  HHOOK hook = ::SetWindowsHookExA(type, proc, nullptr, 0);
  // Some systems want a module handle even for journal hooks.
  if (hook == nullptr) hook = ::SetWindowsHookExA(type, proc, GetModuleHandleA(nullptr), 0);
  return hook;
}

HookHandle Win32InputHooks::InstallJournal(JournalKind kind, IJournalProcs& procs) {
  if (UseJournalHooks() && !(stopOnInput_ && kind == JournalKind::Playback && path_ != InputPath::Journal)) {
    journalProcs_ = &procs;
    HHOOK& hook = kind == JournalKind::Record ? journalRecord_ : journalPlayback_;
    hook = SetJournalHook(kind == JournalKind::Record ? WH_JOURNALRECORD : WH_JOURNALPLAYBACK,
                          kind == JournalKind::Record ? JournalRecordTrampoline : JournalPlaybackTrampoline);
    playedCancelDown_ = playedCancelPressed_ = false;
    if (kind == JournalKind::Record) nativeRecording_ = hook != nullptr;
    if (hook != nullptr) return reinterpret_cast<HookHandle>(hook);
    if (path_ == InputPath::Journal) return 0;
  }
  return journal_.InstallJournal(kind, procs);
}

HookHandle Win32InputHooks::InstallWatcher(IJournalProcs& procs) {
  watcherProcs_ = &procs;
  getMessage_ = ::SetWindowsHookExA(WH_GETMESSAGE, GetMessageTrampoline, nullptr, ::GetCurrentThreadId());
  if (getMessage_ != nullptr && programGetMessage_ == nullptr && programThread_ != 0 &&
      programThread_ != ::GetCurrentThreadId())
    programGetMessage_ = ::SetWindowsHookExA(WH_GETMESSAGE, ProgramMessageTrampoline, nullptr, programThread_);
  return reinterpret_cast<HookHandle>(getMessage_);
}

bool Win32InputHooks::Remove(HookHandle hook) {
  if (hook == 0) return false;
  if ((hook & kEmulatedTag) != 0) return journal_.Remove(hook);
  HHOOK h = reinterpret_cast<HHOOK>(hook);
  if (h == journalRecord_) {
    journalRecord_ = nullptr;
    nativeRecording_ = false;
  }
  if (h == journalPlayback_) journalPlayback_ = nullptr;
  if (h == getMessage_) {
    getMessage_ = nullptr;
    if (programGetMessage_ != nullptr) ::UnhookWindowsHookEx(programGetMessage_);
    programGetMessage_ = nullptr;
  }
  return ::UnhookWindowsHookEx(h) != FALSE;
}

std::int16_t Win32InputHooks::CancelKeyState() {
  if (journal_.Playing() || journal_.Recording()) return journal_.CancelKeyState();
  // The system's own state; a Ctrl+Break the native playback sent is not
  // the person's.
  auto state = static_cast<std::uint16_t>(::GetAsyncKeyState(VK_CANCEL));
  if (playedCancelDown_) state &= ~0x8000u;
  if (playedCancelPressed_) state &= ~1u;
  playedCancelPressed_ = false;
  return static_cast<std::int16_t>(state);
}

bool Win32InputHooks::SetCapture(Capture what) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  if (what != Capture::None && keyboardLL_ == nullptr) {
    // Watching starts afresh from the keyboard's state: what the hooks saw
    // of an earlier run and the loop has not handed on yet is out of date.
    observed_.clear();
    keyboardLL_ = ::SetWindowsHookExA(WH_KEYBOARD_LL, LowLevelKeyboardProc, module, 0);
  }
  // No mouse hook while playing unless hands off: it would only slow the
  // playback down.
  const bool mouse = what == Capture::All || what == Capture::KeysAndPointer;
  if (mouse && mouseLL_ == nullptr) mouseLL_ = ::SetWindowsHookExA(WH_MOUSE_LL, LowLevelMouseProc, module, 0);
  if (!mouse && mouseLL_ != nullptr) {
    ::UnhookWindowsHookEx(mouseLL_);
    mouseLL_ = nullptr;
  }
  if (what == Capture::None && keyboardLL_ != nullptr) {
    ::UnhookWindowsHookEx(keyboardLL_);
    keyboardLL_ = nullptr;
    if (onSentKey) Guarded([&] { return onSentKey(0, false, false), 0; }, 0);
  }
  return what == Capture::None || (keyboardLL_ != nullptr && (!mouse || mouseLL_ != nullptr));
}

std::optional<TPoint> Win32InputHooks::PointerPlace() {
  POINT at{};
  if (!::GetCursorPos(&at)) return std::nullopt;
  return TPoint{at.x, at.y};
}

void Win32InputHooks::DisarmTimer() { CancelWaitableTimer(timer_); }

// The timer runs until the instant the counter reaches the due tick, not
// for a delay from now, which would be late by however far into the tick
// it is armed.
void Win32InputHooks::ArmTimerAt(std::int64_t due) {
  const std::int64_t wait = std::max<std::int64_t>(1, due * 10000 - Counter(10000000));  // 100 ns units
  LARGE_INTEGER relative;
  relative.QuadPart = -wait;  // negative: relative
  SetWaitableTimer(timer_, &relative, 0, nullptr, nullptr, FALSE);
}

std::optional<unsigned> Win32InputHooks::Inject(const TEventMsg& event) {
  InputRecord record;
  if (!ToInput(event, CurrentVirtualScreen(), record)) return std::nullopt;  // not input: passed over
  INPUT input = ToSystem(record);
  SendInput(1, &input, sizeof input);
  return KeyOf(record);
}

std::optional<unsigned> Win32InputHooks::Release(const TEventMsg& pressed) {
  InputRecord record;
  if (!ReleaseInput(pressed, record)) return std::nullopt;
  INPUT input = ToSystem(record);
  SendInput(1, &input, sizeof input);
  return KeyOf(record);
}

// What the system does on Ctrl+Esc: the thread that installed the journal
// is told; so is the program's message hook of the person's Ctrl+Break
// during a recording, wherever the focus is.
bool Win32InputHooks::PostToThread(const TMsg& msg) {
  return PostThreadMessageA(ownerThread_, msg.message, static_cast<WPARAM>(msg.wParam), static_cast<LPARAM>(msg.lParam)) !=
         FALSE;
}

void Win32InputHooks::DrainObserved() {
  // The journal's own input may be seen while it is sent, and so join the
  // queue behind what is being handed on.
  while (!observed_.empty()) {
    const Observed o = observed_.front();
    observed_.pop_front();
    switch (o.kind) {
      case Observed::Kind::Key:
        journal_.KeyObserved(o.key, static_cast<std::uint8_t>(o.key), o.down, o.injected);
        break;
      case Observed::Kind::Button:
        journal_.ButtonObserved(static_cast<int>(o.key), o.down, o.injected);
        break;
      case Observed::Kind::Move:
        journal_.PointerAt(o.to, o.from);
        break;
    }
  }
}

LRESULT CALLBACK Win32InputHooks::LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  if (code == HC_ACTION && self != nullptr) {
    const auto& k = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const LowLevelKey key{k.vkCode, k.scanCode, k.flags};
    const auto message = static_cast<std::uint32_t>(wParam);
    const bool injected = (k.flags & LLKHF_INJECTED) != 0;
    Guarded(
        [&] {
          self->journal_.Captured(KeyboardEvent(message, key, self->GetTickCount(), Low32(GetForegroundWindow())));
          // Named as the journal names what it sends, whichever way the
          // system reports Shift, Ctrl and Alt.
          self->observed_.push_back({Observed::Kind::Key, SidedKey(key), IsKeyDownMessage(message), injected, {}, {}});
          if (injected && self->onSentKey) self->onSentKey(k.vkCode, IsKeyDownMessage(message), self->journal_.Playing());
          return 0;
        },
        0);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK Win32InputHooks::LowLevelMouseProc(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  if (code == HC_ACTION && self != nullptr && self->journal_.Playing()) {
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
  } else if (code == HC_ACTION && self != nullptr && self->journal_.Recording()) {
    const auto& m = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    const LowLevelMouse mouse{m.pt.x, m.pt.y, m.mouseData};
    const TEventMsg event =
        MouseEvent(static_cast<std::uint32_t>(wParam), mouse, self->GetTickCount(), Low32(WindowFromPoint(m.pt)));
    Guarded([&] { return self->journal_.Captured(event), 0; }, 0);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK Win32InputHooks::JournalRecordTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  if (self == nullptr || self->journalProcs_ == nullptr) return next();
  TEventMsg event{};
  const bool hasEvent = code == HC_ACTION && lParam != 0;
  if (hasEvent) {
    event = FromSystem(*reinterpret_cast<const EVENTMSG*>(lParam));
    event.time = self->FromSystemTicks(event.time);
  }
  IJournalProcs& procs = *self->journalProcs_;
  return Guarded([&] { return JournalRecordHook(procs, code, hasEvent ? &event : nullptr, next); }, LRESULT(0));
}

LRESULT CALLBACK Win32InputHooks::JournalPlaybackTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  if (self == nullptr || self->journalProcs_ == nullptr) return next();
  IJournalProcs& procs = *self->journalProcs_;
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
  // A record the engine did not fill stays as the system gave it.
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

LRESULT CALLBACK Win32InputHooks::GetMessageTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  if (self == nullptr || self->watcherProcs_ == nullptr || lParam == 0) return next();
  const auto& m = *reinterpret_cast<const MSG*>(lParam);
  const TMsg msg{reinterpret_cast<std::uintptr_t>(m.hwnd), m.message, m.wParam, m.lParam};
  IJournalProcs& procs = *self->watcherProcs_;
  return Guarded([&] { return MessageHook(procs, code, &msg, next); }, LRESULT(0));
}

// On the program's thread: the person's Ctrl+Break on one of its windows
// goes on to the message hook on the input thread, as the message the
// emulated journal posts there.
LRESULT CALLBACK Win32InputHooks::ProgramMessageTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  if (code == HC_ACTION && wParam == PM_REMOVE && lParam != 0 && self != nullptr && self->nativeRecording_) {
    const auto& m = *reinterpret_cast<const MSG*>(lParam);
    if (m.message == WM_KEYDOWN && m.wParam == VK_CANCEL) PostThreadMessageA(self->ownerThread_, WM_KEYDOWN, VK_CANCEL, m.lParam);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace kestrow::win32
