// Windows' journal and message hooks in terms of the engine's procedures:
// each hook code becomes a call, and the code decides whether the system's
// call goes on to the next hook in the chain. The trampolines of the Windows
// backend use these; they build and are tested on any host.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>

#include "platform/win32/journal_hooks.h"

namespace kestrow::win32 {

// Hook codes.
namespace hc {
inline constexpr int Action = 0;       // HC_ACTION
inline constexpr int GetNext = 1;      // HC_GETNEXT
inline constexpr int Skip = 2;         // HC_SKIP
inline constexpr int NoRemove = 3;     // HC_NOREMOVE
inline constexpr int SysModalOn = 4;   // HC_SYSMODALON
inline constexpr int SysModalOff = 5;  // HC_SYSMODALOFF
}  // namespace hc

// The journal record hook. `next()` passes the call on and returns the next
// hook's result.
template <typename Next>
std::intptr_t JournalRecordHook(IJournalProcs& procs, int code, const TEventMsg* event, Next&& next) {
  switch (code) {
    case hc::Action:
      if (event != nullptr) procs.Record(*event);
      return 0;
    case hc::SysModalOn:
      return procs.SysModal(true) ? next() : 0;
    case hc::SysModalOff:
      procs.SysModal(false);
      return 0;
    default:
      return next();
  }
}

// The journal playback hook. On HC_GETNEXT `event` is the system's record
// to fill; the result is the wait.
template <typename Next>
std::intptr_t JournalPlaybackHook(IJournalProcs& procs, int code, TEventMsg* event, Next&& next) {
  switch (code) {
    case hc::GetNext:
      return event != nullptr ? static_cast<std::intptr_t>(procs.GetNext(*event)) : 0;
    case hc::Skip:
      procs.Skip();
      return 0;
    case hc::SysModalOn:
      procs.SysModal(true);
      return next();
    case hc::SysModalOff: {
      // Passed on before the playback ends, as the pause's end cancels it.
      const std::intptr_t result = next();
      procs.SysModal(false);
      return result;
    }
    default:
      return next();
  }
}

// The message hook on the program's thread; its result is always 0.
template <typename Next>
std::intptr_t MessageHook(IJournalProcs& procs, int code, const TMsg* msg, Next&& next) {
  if (code != hc::Action || msg == nullptr || !procs.Watch(*msg)) next();
  return 0;
}

}  // namespace kestrow::win32
