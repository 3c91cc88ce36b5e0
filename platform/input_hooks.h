// What the journal engine asks of the machine: input hooks, the tick count,
// the asynchronous key state, the beep.
//
// The shape follows the Windows hook services, because that is the protocol
// the engine is written against: a real backend either passes the calls
// straight to the system (Win32 journal hooks) or provides the same protocol
// itself (low-level hooks + SendInput, X RECORD + XTEST). The simulated system
// in platform/sim plays the same part for tests.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>

namespace kestrow {

// Hook codes passed to hook procedures.
namespace hc {
inline constexpr int Action = 0;       // HC_ACTION
inline constexpr int GetNext = 1;      // HC_GETNEXT
inline constexpr int Skip = 2;         // HC_SKIP
inline constexpr int NoRemove = 3;     // HC_NOREMOVE
inline constexpr int SysModalOn = 4;   // HC_SYSMODALON
inline constexpr int SysModalOff = 5;  // HC_SYSMODALOFF
}  // namespace hc

// Window message numbers the program sees or records.
namespace wm {
inline constexpr std::uint32_t CancelJournal = 0x004B;
inline constexpr std::uint32_t KeyDown = 0x0100;
inline constexpr std::uint32_t KeyUp = 0x0101;
inline constexpr std::uint32_t SysKeyDown = 0x0104;
inline constexpr std::uint32_t SysKeyUp = 0x0105;
inline constexpr std::uint32_t MouseMove = 0x0200;
inline constexpr std::uint32_t LButtonDown = 0x0201;
inline constexpr std::uint32_t LButtonUp = 0x0202;
inline constexpr std::uint32_t RButtonDown = 0x0204;
inline constexpr std::uint32_t RButtonUp = 0x0205;
inline constexpr std::uint32_t MButtonDown = 0x0207;
inline constexpr std::uint32_t MButtonUp = 0x0208;
inline constexpr std::uint32_t MouseWheel = 0x020A;
inline constexpr std::uint32_t XButtonDown = 0x020B;
inline constexpr std::uint32_t XButtonUp = 0x020C;
inline constexpr std::uint32_t MouseHWheel = 0x020E;
}  // namespace wm

// Virtual-key codes the program itself looks at.
namespace vk {
inline constexpr int Cancel = 0x03;  // Ctrl+Break
inline constexpr int Return = 0x0D;
inline constexpr int Escape = 0x1B;
inline constexpr int Delete = 0x2E;
}  // namespace vk

enum class HookType {
  JournalRecord,    // WH_JOURNALRECORD, all threads
  JournalPlayback,  // WH_JOURNALPLAYBACK, all threads
  GetMessage,       // WH_GETMESSAGE, one thread
};

// A hook procedure: code, wParam, lParam as the system passes them; the
// result goes back to the system. For the journal hooks lParam points to a
// TEventMsg, for the message hook to a TMsg.
using HookProc = std::intptr_t (*)(int code, std::uintptr_t wParam, std::intptr_t lParam);

// Opaque hook handle; 0 means "no hook".
using HookHandle = std::uintptr_t;

// A retrieved message, as the message hook sees it. Only the fields the
// program looks at.
struct TMsg {
  std::uintptr_t hwnd = 0;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

class IInputHooks {
 public:
  virtual ~IInputHooks() = default;

  // SetWindowsHookEx: returns 0 when the system refuses the hook. threadId 0
  // means all threads.
  virtual HookHandle SetWindowsHookEx(HookType type, HookProc proc, std::uint32_t threadId) = 0;
  virtual std::intptr_t CallNextHookEx(HookHandle hook, int code, std::uintptr_t wParam,
                                       std::intptr_t lParam) = 0;
  // Returns false for a handle that is not (or no longer) installed.
  virtual bool UnhookWindowsHookEx(HookHandle hook) = 0;

  virtual std::uint32_t GetTickCount() = 0;
  virtual std::uint32_t GetCurrentThreadId() = 0;
  // Bit 15: the key is down now; bit 0: pressed since the previous query
  // (the query resets it).
  virtual std::int16_t GetAsyncKeyState(int virtualKey) = 0;
  virtual void MessageBeep(unsigned type) = 0;
};

}  // namespace kestrow
