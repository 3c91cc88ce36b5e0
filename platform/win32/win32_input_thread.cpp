#include "platform/win32/win32_input_thread.h"

#include "platform/win32/message_loop.h"

#include <type_traits>
#include <utility>

namespace kestrow::win32 {
namespace {

constexpr const wchar_t* kClassName = L"KestrowForWindow";
constexpr UINT kRunWork = WM_APP + 0x31;

// The event a thread waits on for its calls to the input thread.
HANDLE CallDoneEvent() {
  thread_local struct Event {
    HANDLE handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Event() { CloseHandle(handle); }
  } event;
  return event.handle;
}

}  // namespace

Win32InputThread::Win32InputThread(InputPath path) : programThread_(GetCurrentThreadId()) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);  // fails harmlessly when already registered
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Errors raised on the input thread are shown on the program's.
  SetErrorWake([this] { ToWindow([] { ShowPostedErrors(); }); });

  callEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this, path, started] { Run(path, started); });
  WaitForSingleObject(started, INFINITE);
  CloseHandle(started);
}

Win32InputThread::~Win32InputThread() {
  // Whatever the engine holds is gone by now; what the port pressed is let
  // go of on the way out (Win32Input's own end).
  stop_ = true;
  SetEvent(callEvent_);
  if (thread_.joinable()) thread_.join();
  CloseHandle(callEvent_);
  SetErrorWake(nullptr);
  {
    const std::lock_guard lock(forWindowLock_);
    forWindow_.clear();  // their objects may be going away
  }
  if (window_ != nullptr) DestroyWindow(window_);
}

void Win32InputThread::Run(InputPath path, HANDLE started) {
  threadId_ = GetCurrentThreadId();
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue, before any post
  lowLevel_ = std::make_unique<Win32Input>();
  input_ = lowLevel_.get();
  if (ChooseJournalHooks(path)) {
    journalHooks_ = std::make_unique<Win32JournalHooks>();
    journalHooks_->ForwardCancelFrom(programThread_);
    journal_ = std::make_unique<TJournalPort>(*journalHooks_);
    both_ = std::make_unique<JournalWithLowLevel>(*journal_, *lowLevel_, path == InputPath::Auto);
    input_ = both_.get();
  }
  realHotkeys_ = std::make_unique<Win32Hotkeys>();
  // The chord is called on the program's thread, as the person's action.
  realHotkeys_->OnHotkey = [this](THotkeyAction action) {
    ToWindow([this, action] {
      if (hotkeys_.OnHotkey) hotkeys_.OnHotkey(action);
    });
  };
  lowLevel_->onSentKey = [this](unsigned key, bool down, bool playing) { realHotkeys_->SentKey(key, down, playing); };
  SetEvent(started);

  while (!stop_) {
    HANDLE handles[2] = {lowLevel_->WaitHandle(), callEvent_};
    const DWORD count = handles[0] != nullptr ? 2 : 1;
    const DWORD r = MsgWaitForMultipleObjectsEx(count, count == 2 ? handles : handles + 1, INFINITE, QS_ALLINPUT,
                                                MWMO_INPUTAVAILABLE);
    if (count == 2 && r == WAIT_OBJECT_0) timerFired_ = true;
    Serve();
    RunCalls();
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The low-level hooks run in here, as the messages sent to the thread.
      if (msg.message == WM_QUIT) stop_ = true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Serve();
  }
  RunCalls();  // a caller never waits for ever
  // The keys may still be watched (after a playback, until the loop's next
  // turn): their watch ends below, when the hotkeys are gone.
  lowLevel_->onSentKey = nullptr;
  realHotkeys_.reset();
  // Lets go of what the port pressed, and of the hooks.
  input_ = nullptr;
  both_.reset();
  journal_.reset();
  journalHooks_.reset();
  lowLevel_.reset();
}

bool Win32InputThread::Observing() const { return lowLevel_->Observing(); }

void Win32InputThread::Serve() {
  // Between two playbacks of a run (or after a recording) the program's
  // thread has the end's notification still to run, which may start the
  // next one: what the person does meanwhile (a Ctrl+Esc, a Ctrl+Break)
  // waits for it, and so does the timer's turn, which would end the keys'
  // watch (Win32Input). A running playback or recording never waits. The
  // system's journal hooks have nothing here: the system calls them.
  if (!Observing() && forWindowPending_ > 0) return;
  // What the hooks saw goes first: a cancel wins over an event falling due.
  Guarded([&] { return lowLevel_->DrainObserved(), 0; }, 0);
  if (std::exchange(timerFired_, false) && !halted_) Guarded([&] { return lowLevel_->OnWaitHandleSignalled(), 0; }, 0);
}

void Win32InputThread::RunCalls() {
  for (;;) {
    Pending* call = nullptr;
    {
      const std::lock_guard lock(callsLock_);
      if (calls_.empty()) return;
      call = calls_.front();
      calls_.pop_front();
    }
    try {
      (*call->work)();
    } catch (...) {
      call->failure = std::current_exception();
    }
    SetEvent(call->done);
  }
}

void Win32InputThread::Call(const std::function<void()>& work) {
  if (OnInputThread() || !thread_.joinable()) {
    work();
    return;
  }
  Pending call{&work, nullptr, CallDoneEvent()};
  {
    const std::lock_guard lock(callsLock_);
    calls_.push_back(&call);
  }
  SetEvent(callEvent_);
  // Waiting, the thread still answers what other threads send it, so that
  // no window of the system waits on it meanwhile; its own messages wait.
  while (MsgWaitForMultipleObjectsEx(1, &call.done, INFINITE, QS_SENDMESSAGE, 0) != WAIT_OBJECT_0) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  if (call.failure) std::rethrow_exception(call.failure);
}

void Win32InputThread::ToWindow(std::function<void()> work) {
  bool wake = false;
  {
    const std::lock_guard lock(forWindowLock_);
    wake = forWindow_.empty();
    forWindow_.push_back(std::move(work));
    ++forWindowPending_;
  }
  if (wake) PostMessageW(window_, kRunWork, 0, 0);
}

void Win32InputThread::RunForWindow() {
  for (;;) {
    std::function<void()> work;
    {
      const std::lock_guard lock(forWindowLock_);
      if (forWindow_.empty()) return;
      work = std::move(forWindow_.front());
      forWindow_.pop_front();
    }
    Guarded([&] { return work(), 0; }, 0);
    // The input thread may go on with what waited for it.
    if (--forWindowPending_ == 0) SetEvent(callEvent_);
  }
}

LRESULT CALLBACK Win32InputThread::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32InputThread*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == kRunWork && self != nullptr) {
    self->RunForWindow();
    ShowPostedErrors();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Win32InputThread::Halt() {
  Call([this] {
    halted_ = true;
    lowLevel_->Halt();
    // The system's journal stops where it is.
    if (journal_) journal_->PlayItself(nullptr);
  });
}

// The services' port: every call on the input thread.

template <typename F>
auto Win32InputThread::ThreadPort::On(F&& f) const -> decltype(f(std::declval<IInputPort&>())) {
  using Result = decltype(f(std::declval<IInputPort&>()));
  if constexpr (std::is_void_v<Result>) {
    owner_.Call([&] { f(*owner_.input_); });
  } else {
    Result result{};
    owner_.Call([&] { result = f(*owner_.input_); });
    return result;
  }
}

bool Win32InputThread::ThreadPort::Observe(IInputSink* sink, Watch what) {
  return On([&](IInputPort& p) { return p.Observe(sink, what); });
}
std::optional<unsigned> Win32InputThread::ThreadPort::Send(const TEventMsg& event) {
  return On([&](IInputPort& p) { return p.Send(event); });
}
std::optional<unsigned> Win32InputThread::ThreadPort::Release(const TEventMsg& pressed) {
  return On([&](IInputPort& p) { return p.Release(pressed); });
}
std::int64_t Win32InputThread::ThreadPort::Now() {
  return On([](IInputPort& p) { return p.Now(); });
}
void Win32InputThread::ThreadPort::ArmTimer(std::int64_t due) {
  On([&](IInputPort& p) { p.ArmTimer(due); });
}
void Win32InputThread::ThreadPort::DisarmTimer() {
  On([](IInputPort& p) { p.DisarmTimer(); });
}
void Win32InputThread::ThreadPort::Flush() {
  On([](IInputPort& p) { p.Flush(); });
}
bool Win32InputThread::ThreadPort::ReleaseBeforePressingAgain() const {
  return On([](IInputPort& p) { return p.ReleaseBeforePressingAgain(); });
}
bool Win32InputThread::ThreadPort::ControlHeld() {
  return On([](IInputPort& p) { return p.ControlHeld(); });
}
std::optional<TPoint> Win32InputThread::ThreadPort::PointerPlace() {
  return On([](IInputPort& p) { return p.PointerPlace(); });
}
bool Win32InputThread::ThreadPort::PlaysItself(Watch watch) const {
  return On([&](IInputPort& p) { return p.PlaysItself(watch); });
}
bool Win32InputThread::ThreadPort::PlayItself(IPlaybackSource* source) {
  return On([&](IInputPort& p) { return p.PlayItself(source); });
}
void Win32InputThread::ThreadPort::StopPlaying(IPlaybackSource* source) {
  On([&](IInputPort& p) { p.StopPlaying(source); });
}

// ---- The journal hooks with the low-level port beside them

bool Win32InputThread::JournalWithLowLevel::Observe(IInputSink* sink, Watch what) {
  if (what == Watch::None) {
    if (sink == nullptr || sink == keysSink_) keysSink_ = nullptr, keysWatch_ = Watch::None;
    if (sink == nullptr || sink == played_) played_ = nullptr;
    // Each lets go of it when it is the one it watches for.
    const bool journal = journal_.Observe(sink, Watch::None);
    return lowLevel_.Observe(sink, Watch::None) && journal;
  }
  if (what == Watch::All) {
    // A recording: the system's record journal.
    lowLevel_.Observe(nullptr, Watch::None);
    keysSink_ = nullptr;
    return journal_.Observe(sink, what);
  }
  keysSink_ = sink;
  keysWatch_ = what;
  if (sink == played_) return journal_.Observe(sink, what);
  journal_.Observe(nullptr, Watch::None);
  return lowLevel_.Observe(sink, what);
}

bool Win32InputThread::JournalWithLowLevel::PlayItself(IPlaybackSource* source) {
  if (source == nullptr) {
    played_ = nullptr;
    playedSource_ = nullptr;
    return journal_.PlayItself(nullptr);
  }
  // The playback asked to watch its keys just before: the journal's message
  // hook watches them while the journal plays it.
  IInputSink* sink = keysSink_;
  if (sink != nullptr && sink != played_) {
    lowLevel_.Observe(sink, Watch::None);
    if (!journal_.Observe(sink, keysWatch_)) return false;
  }
  played_ = sink;
  playedSource_ = source;
  return journal_.PlayItself(source);
}

void Win32InputThread::JournalWithLowLevel::StopPlaying(IPlaybackSource* source) {
  journal_.StopPlaying(source);
  if (source == nullptr || source != playedSource_) return;  // ended late: not the one playing
  // Its keys go back to the low-level port at its next watch (a pause).
  played_ = nullptr;
  playedSource_ = nullptr;
}

void Win32InputThread::JournalWithLowLevel::ArmTimer(std::int64_t due) {
  // The journal's clock is the precise clock's low 32 bits carried on: the
  // two differ by a whole number of 2^32 ms.
  constexpr std::int64_t kWrap = std::int64_t{1} << 32;
  const std::int64_t apart = lowLevel_.Now() - journal_.Now();
  lowLevel_.ArmTimer(due + (apart + kWrap / 2) / kWrap * kWrap);
}

// The services' hotkeys: the window that holds them is the input thread's.

bool Win32InputThread::ThreadHotkeys::Register(THotkeyAction action, const THotkey& hotkey) {
  bool taken = false;
  owner_.Call([&] { taken = owner_.realHotkeys_->Register(action, hotkey); });
  return taken;
}
void Win32InputThread::ThreadHotkeys::UnregisterAll() {
  owner_.Call([&] { owner_.realHotkeys_->UnregisterAll(); });
}

}  // namespace kestrow::win32
