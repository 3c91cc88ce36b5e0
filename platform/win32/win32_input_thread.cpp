#include "platform/win32/win32_input_thread.h"

#include "platform/win32/message_loop.h"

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
  // Whatever the engine holds is gone by now; what a playback holds
  // pressed is let go on the way out (Win32InputHooks' own end).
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
  input_ = std::make_unique<Win32InputHooks>(path);
  input_->ForwardCancelFrom(programThread_);
  realHotkeys_ = std::make_unique<Win32Hotkeys>();
  // The chord is called on the program's thread, as the person's action.
  realHotkeys_->OnHotkey = [this](THotkeyAction action) {
    ToWindow([this, action] {
      if (hotkeys_.OnHotkey) hotkeys_.OnHotkey(action);
    });
  };
  input_->onSentKey = [this](unsigned key, bool down, bool playing) { realHotkeys_->SentKey(key, down, playing); };
  SetEvent(started);

  while (!stop_) {
    HANDLE handles[2] = {input_->WaitHandle(), callEvent_};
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
  realHotkeys_.reset();
  input_.reset();  // lets go of what a playback holds, and of the hooks
}

void Win32InputThread::Serve() {
  // Between two playbacks of a run (or after a recording) the program's
  // thread has the end's notification still to run, which may start the
  // next one: what the person does meanwhile (a Ctrl+Esc, a Ctrl+Break)
  // waits for it, and so does the journal's own turn, which would stop
  // watching the keys. A running playback or recording never waits.
  if (!input_->Running() && forWindowPending_ > 0) return;
  // What the hooks saw goes first: a cancel wins over an event falling due.
  Guarded([&] { return input_->DrainObserved(), 0; }, 0);
  if (std::exchange(timerFired_, false) && !halted_) Guarded([&] { return input_->OnWaitHandleSignalled(), 0; }, 0);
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
    input_->Halt();
  });
}

// The services' hooks: every call on the input thread.

template <typename F>
auto Win32InputThread::ThreadHooks::On(F&& f) -> decltype(f(std::declval<Win32InputHooks&>())) {
  using Result = decltype(f(std::declval<Win32InputHooks&>()));
  if constexpr (std::is_void_v<Result>) {
    owner_.Call([&] { f(*owner_.input_); });
  } else {
    Result result{};
    owner_.Call([&] { result = f(*owner_.input_); });
    return result;
  }
}

HookHandle Win32InputThread::ThreadHooks::InstallJournal(JournalKind kind, IJournalProcs& procs) {
  return On([&](Win32InputHooks& h) { return h.InstallJournal(kind, procs); });
}
HookHandle Win32InputThread::ThreadHooks::InstallWatcher(IJournalProcs& procs) {
  return On([&](Win32InputHooks& h) { return h.InstallWatcher(procs); });
}
bool Win32InputThread::ThreadHooks::Remove(HookHandle hook) {
  return On([&](Win32InputHooks& h) { return h.Remove(hook); });
}
std::uint32_t Win32InputThread::ThreadHooks::GetTickCount() {
  return On([](Win32InputHooks& h) { return h.GetTickCount(); });
}
std::int16_t Win32InputThread::ThreadHooks::CancelKeyState() {
  return On([](Win32InputHooks& h) { return h.CancelKeyState(); });
}
void Win32InputThread::ThreadHooks::FlushInput() {
  On([](Win32InputHooks& h) { h.FlushInput(); });
}
void Win32InputThread::ThreadHooks::SetStopOnInput(bool on) {
  On([&](Win32InputHooks& h) { h.SetStopOnInput(on); });
}
void Win32InputThread::ThreadHooks::SetHotkeyChords(const std::vector<THotkey>& chords) {
  On([&](Win32InputHooks& h) { h.SetHotkeyChords(chords); });
}
void Win32InputThread::ThreadHooks::WatchCancelWhilePaused(bool on) {
  On([&](Win32InputHooks& h) { h.WatchCancelWhilePaused(on); });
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
