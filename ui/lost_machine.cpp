#include "ui/lost_machine.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/journal.h"

namespace kestrow {

void EndWithLostMachine(const char* why, const std::vector<TEventMsg>& unread) {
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

void SaveRecordingAtExit() {
  if (JournalState().Session != JournalSession::Recording) return;
  EndWithLostMachine("the program is ending during a recording (the display or the session went away)", {});
}

}  // namespace kestrow
