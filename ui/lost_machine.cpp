/*
 * Writes the registered recording when the machine is lost, then ends the program.
 * EndWithLostMachine tries the recording's own file first and, if that throws, a recovery file in
 * the settings folder or the current one. Each step adds to one message, printed on standard error
 * just before the end. The registered pointer is atomic, as the thread that ends the program need
 * not be the one that set it, and it does not own the recording.
 */
#include "ui/lost_machine.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

#include "base/errors.h"
#include "base/local_time.h"
#include "base/shown_text.h"
#include "engine/journal.h"
#include "engine/macro_file.h"
#include "llib/long_path.h"
#include "platform/platform.h"

namespace kestrow {
namespace {

std::atomic<TRecording*> recordingToSave{nullptr};

std::string LocalStamp() {
  const std::tm local = LocalTimeNow();
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

void SetRecordingToSave(TRecording* recording) { recordingToSave = recording; }
TRecording* RecordingToSave() { return recordingToSave; }

std::string FirstLine(const std::string& message) { return message.substr(0, message.find_first_of("\r\n")); }

std::string RecoveryFileName(const std::string& folder, const std::string& macroFile) {
  const PathStyle style = platform::Current().pathStyle;
  // Without a delimiter find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the
  // name. A path that ends in a delimiter leaves it empty, hence "recording" below.
  std::string base = macroFile.substr(macroFile.find_last_of(DirectoryDelimiters(style)) + 1);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".mcr") == 0) base.resize(base.size() - 4);
  if (base.empty()) base = "recording";
  // Within the longest name a folder takes, with the stamp, a number up to
  // 999 and the extension: the name of a recording that could not be
  // written may itself have been too long.
  const std::string stamp = "-recovered-" + LocalStamp();
  // The stamp takes 26 characters ("-recovered-" 11, date and time 15) and "-999.mcr" 8, so the
  // base gets what is left after 34.
  base = CutName(base, kLongestFileName - stamp.size() - std::string("-999.mcr").size());
  const std::string stem = AddTrailingSeparator(folder, style) + base + stamp;
  std::string name = stem + ".mcr";
  for (int n = 2; platform::Files().FileExists(name) && n < 1000; ++n) name = stem + "-" + std::to_string(n) + ".mcr";
  return name;
}

std::string SaveToRecoveryFile(const std::string& macroFile, const std::function<void(const std::string&)>& saveAs) {
  std::vector<std::string> folders;
  const std::string userFolder = platform::Environment().UserSettingsFolder();
  // A settings folder that is unknown or cannot be made is passed over, which leaves the current
  // folder alone.
  if (!userFolder.empty() && platform::Files().CreateFolder(userFolder)) folders.push_back(userFolder);
  folders.push_back(platform::Environment().CurrentDirectory());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const std::string name = RecoveryFileName(folders[i], macroFile);
    try {
      saveAs(name);
      return name;
    } catch (const Exception&) {
      // A failure in an earlier folder only moves on to the next; the last one reaches the caller.
      if (i + 1 == folders.size()) throw;
    }
  }
  throw Exception("There is no place for a recovery file.");  // not reached: the current folder is always tried
}

void EndWithLostMachine(const char* why, const std::vector<TEventMsg>& unread) {
  std::string message = std::string("kestrow: ") + why;
  TRecording* recording = RecordingToSave();
  if (recording == nullptr) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::_Exit(1);
  }
  const std::string file = recording->MacroFile();
  try {
    const std::int32_t saved = recording->SaveOfLostMachine(unread);
    // A negative result adds nothing, so the message then gives only the reason for the end.
    if (saved >= 0 && recording->EmptyKeptFile())
      message += "; nothing was recorded, and " + ShownText(file) + " is kept as it was";
    else if (saved >= 0)
      message += "; the " + std::to_string(saved) + " events recorded so far were saved to " + ShownText(file);
  } catch (const std::exception& e) {
    // Kept: its own file cannot be written.
    const std::int32_t count = recording->EventsRecorded();
    message += "; " + FirstLine(e.what());
    try {
      const std::string recovery =
          SaveToRecoveryFile(file, [recording](const std::string& name) { recording->SaveAs(name); });
      message += "; the " + std::to_string(count) + " events recorded so far were saved to the recovery file " +
                 ShownText(recovery);
    } catch (const std::exception& failure) {
      message += "; the recording could not be saved anywhere: " + FirstLine(failure.what());
    }
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  // Ends at once, without exit handlers or static destructors.
  std::_Exit(1);
}

void SaveRecordingAtExit() {
  TRecording* recording = RecordingToSave();
  // A recording already written is not saved a second time.
  if (recording == nullptr || recording->Written()) return;
  EndWithLostMachine("the program is ending during a recording (the display or the session went away)", {});
}

}  // namespace kestrow
