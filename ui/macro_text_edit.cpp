/*
 * Lets a macro be edited as text in an outside editor, and tidied in place with a backup. Edit
 * dumps the macro into a text file and records a session; Poll later compares each text with what
 * the session last saw, compiles a changed one and replaces the macro through ReplaceMacroFile.
 * The session's copies of the text and of the macro's bytes are what tell a save from the editor
 * apart from a change made elsewhere. Dialogs can run other code in the middle of a poll, so
 * references into sessions_ do not outlive them.
 */
#include "ui/macro_text_edit.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <system_error>

#include "base/errors.h"
#include "base/shown_text.h"
#include "engine/macro_file.h"
#include "engine/macro_text.h"
#include "platform/platform.h"
#include "ui/dialogs.h"
#include "ui/macro_text_commands.h"

namespace kestrow {
namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kLargestText = std::uintmax_t{1} << 30;

// Splits at either slash on every platform: "a/b.mcr" and "a\b.mcr" both give "b.mcr".
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

IFileSystem& Files() { return platform::FilesOrMachine(); }

// The bytes of a file, or nothing when there is no such file.
std::optional<std::string> ReadIfThere(const std::string& name) {
  // No file and an empty file stay distinct results, which PollOne needs when it compares the
  // present bytes with `based`.
  if (!Files().FileExists(name)) return std::nullopt;
  return ReadMacroBytes(Files(), name);
}

// A text file's name for a macro: its name without ".mcr", spelt only with
// letters, digits, blanks and . - _ (every other character becomes "_"), so
// that the editor's own launcher sees a plain file name.
std::string TextBaseName(const std::string& macroFile) {
  std::string base = BaseName(macroFile);
  // The size test keeps a file called just ".mcr" from becoming an empty name; the leading dot
  // then makes it "macro .mcr".
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".mcr") == 0) base.resize(base.size() - 4);
  for (char& c : base) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are kept, so accented letters
    // survive whole. "a&b" becomes "a_b".
    const bool plain = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == ' ' || c == '.' || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  // A leading dash could be read as an option and a leading dot hides a file on many systems, so
  // "-x" becomes "macro -x".
  if (base.empty() || base.front() == '.' || base.front() == '-' || base.front() == ' ') base.insert(0, "macro ");
  return base;
}

// The text as the person's editor shows it best: CR LF lines on Windows.
std::string ForEditor(const std::string& text) {
#ifdef _WIN32
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

}  // namespace

std::string BackupName(const std::string& macroFile) { return macroFile + ".bak"; }

void ReplaceMacroFile(const std::string& macroFile, const std::vector<TEventMsg>& events, bool keepBackup) {
  // Checked before the backup is made, so a refused list leaves both files as they were.
  if (events.size() > kMaxMacroEvents) throw Exception("A macro holds at most 100,000 events");
  // The backup is written first: if that throws, the macro file has not been touched. An earlier
  // backup is overwritten.
  if (keepBackup)
    if (const auto before = ReadIfThere(macroFile)) WriteFileWhole(Files(), BackupName(macroFile), *before);
  WriteFileWhole(Files(), macroFile, MacroBytes(events));
}

TTidyResult TidyMacroFile(const std::string& macroFile, const TMacroEdits& edits) {
  const std::vector<TEventMsg> before = ReadMacroRecords(macroFile);
  const std::vector<TEventMsg> after = ApplyEdits(before, edits);
  TTidyResult result;
  result.eventsBefore = before.size();
  result.eventsAfter = after.size();
  result.lengthBefore = before.empty() ? 0 : before.back().time;
  result.lengthAfter = after.empty() ? 0 : after.back().time;
  // Compares the records themselves, so an edit with no effect neither rewrites the macro nor
  // replaces an older backup.
  result.changed = after != before;
  if (result.changed) ReplaceMacroFile(macroFile, after, true);
  return result;
}

// ---- The person's editor

TMacroTextEditor::~TMacroTextEditor() {
  // The error_code overloads keep a file that cannot be removed from throwing out of the
  // destructor.
  std::error_code ignored;
  for (const Session& s : sessions_) fs::remove(SystemPath(s.textFile), ignored);
  // A folder set by the caller is left in place; just the one made by TextFolder is removed with
  // its contents.
  if (madeFolder_) fs::remove_all(SystemPath(Folder), ignored);
}

const std::string& TMacroTextEditor::TextFolder() {
  if (!Folder.empty()) return Folder;
  std::error_code ec;
  const fs::path temporary = fs::temp_directory_path(ec);
  if (ec) throw Exception("No folder for the macro's text: " + ec.message());
  std::random_device random;
  // create_directory returns false when the name is already there, and the next attempt draws
  // another number.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "kestrow-texts-%08x", static_cast<unsigned>(random()));
    const fs::path folder = temporary / name;
    // Made here, not found: no one else's folder (or link) is taken.
    if (fs::create_directory(folder, ec) && !ec) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      // Folder holds UTF-8 in a plain string, while u8string yields char8_t, hence the copy by
      // iterators.
      const std::u8string utf8 = folder.u8string();
      Folder.assign(utf8.begin(), utf8.end());
      madeFolder_ = true;
      return Folder;
    }
  }
  throw Exception("Cannot make a folder for the macro's text in " + temporary.string());
}

// Edit calls TextFolder first, so Folder is already set here.
std::string TMacroTextEditor::NewTextFile(const std::string& macroFile) const {
  const std::string base = TextBaseName(macroFile);
  std::string folder = Folder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += static_cast<char>(fs::path::preferred_separator);
  // Two macros named run.mcr in different folders get "run.txt" and "run-2.txt". The loop ends
  // because the sessions are finite.
  for (int n = 1;; ++n) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a
    // literal plus a temporary string.
    std::string name = folder + base;
    if (n > 1) name += '-' + std::to_string(n);
    name += ".txt";
    const bool taken =
        std::any_of(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.textFile == name; });
    if (!taken) return name;
  }
}

std::string TMacroTextEditor::TextFileOf(const std::string& macroFile) const {
  for (const Session& s : sessions_)
    if (s.macroFile == macroFile) return s.textFile;
  return {};
}

void TMacroTextEditor::Edit(const std::string& macroFile) {
  // Read once, so the text shown and the bytes stored in `based` come from the same state of the
  // file.
  const std::optional<std::string> bytes = ReadIfThere(macroFile);
  const std::vector<TEventMsg> events = bytes ? MacroRecords(*bytes) : std::vector<TEventMsg>{};
  TextFolder();
  auto session = std::find_if(sessions_.begin(), sessions_.end(),
                              [&](const Session& s) { return s.macroFile == macroFile; });
  if (session == sessions_.end()) {
    Session fresh;
    fresh.macroFile = macroFile;
    fresh.textFile = NewTextFile(macroFile);
    sessions_.push_back(fresh);
    // push_back may move the vector's storage, so the iterator is taken afresh.
    session = sessions_.end() - 1;
  }
  const std::string text = ForEditor(DumpMacro(events));
  WriteFileWhole(Files(), session->textFile, text);
  // Remembers the text just written, so that Poll does not mistake it for a save by the editor.
  // `written` is left alone, so editing again does not forget what this session last put into the
  // macro.
  session->seenText = text;
  session->based = bytes;
  const fs::path path = SystemPath(session->textFile);
  std::error_code ec;
  session->seen = Stamp{fs::last_write_time(path, ec), fs::file_size(path, ec)};
  // Opened last, when the session is complete and its stamp taken.
  if (OpenInEditor) OpenInEditor(session->textFile);
}

void TMacroTextEditor::Poll() {
  if (polling_) return;  // a message of the last look is still open
  polling_ = true;
  try {
    // By index: a session's message lets the view run, which may start
    // another session.
    for (std::size_t i = 0; i < sessions_.size(); ++i) PollOne(i);
  } catch (...) {
    // Without this reset an exception would leave the flag set, and later polls would return at
    // once.
    polling_ = false;
    throw;
  }
  polling_ = false;
}

void TMacroTextEditor::PollOne(std::size_t index) {
  Session& s = sessions_[index];
  const fs::path path = SystemPath(s.textFile);
  std::error_code ec;
  // Braced initialisers run left to right, so a failed time query is seen before file_size could
  // clear ec.
  const Stamp now{fs::last_write_time(path, ec), ec ? 0 : fs::file_size(path, ec)};
  if (ec || (s.seen && *s.seen == now)) return;  // not there now (an editor may save by renaming), or unchanged
  s.seen = now;
  std::string text;
  try {
    text = ReadFileWhole(Files(), s.textFile, kLargestText, "is too large for a macro text");
  } catch (const Exception&) {
    return;  // gone again, or not readable now: looked at the next time
  }
  if (text == s.seenText) return;
  // Stored before compiling, so a faulty text is reported once and not at each poll.
  s.seenText = text;
  // Copies: the messages below let the view run, which may add sessions.
  const std::string macroFile = s.macroFile, textName = ShownName(BaseName(s.textFile)),
                    macroName = ShownName(BaseName(s.macroFile));
  std::vector<TEventMsg> events;
  try {
    events = CompileMacroToWrite(text);
  } catch (const EMacroText& e) {
    ui::Dialogs().ShowMessageOk("The text was not taken: " + textName + ", " + e.what() + ".\r" + macroName +
                                    " is unchanged. Mend the text and save it again.",
                                TMsgDlgType::Error);
    return;
  }
  const std::optional<std::string> current = ReadIfThere(macroFile);
  // Records are compared, not bytes; `based` then takes the present bytes so that they do not
  // count as a foreign change later.
  if (current && MacroRecords(*current) == events) {
    sessions_[index].based = current;
    return;  // the same macro, written another way
  }
  // Changed under the editor: a recording into it, another program.
  const bool changed = current != sessions_[index].based;
  if (changed && ui::Dialogs().AskYesNo(macroName + " has changed since its text was opened (a new recording into it, say).\r"
                                        "Replace it with the saved text? What it holds now is then kept as " +
                                        ShownName(BaseName(BackupName(macroFile))) + ".\rNo leaves it as it is: Edit as Text "
                                        "again to edit what it holds now.") != TModalResult::Yes)
    return;
  // Looked up again because a dialog may have added sessions and moved the storage; the index
  // still fits, as sessions are never removed.
  Session& session = sessions_[index];
  // On the first save `written` is empty, so the original goes to the backup. On a second save the
  // file still equals `written`, no backup is made, and the original stays there.
  const bool keepBackup = current && (changed || !session.written || *current != *session.written);
  ReplaceMacroFile(macroFile, events, keepBackup);
  // Set after the replacement succeeded, so a failed write leaves the session's record of the file
  // unchanged.
  session.written = session.based = MacroBytes(events);
  const std::size_t n = events.size();
  ui::Dialogs().ShowMessageOk(macroName + " now holds the saved text: " + std::to_string(n) +
                                  (n == 1 ? " event." : " events.") +
                                  (!current  ? std::string()
                                   : changed ? "\rWhat it held is kept as " + ShownName(BaseName(BackupName(macroFile))) + "."
                                             : "\rThe version before the edit is kept as " +
                                                   ShownName(BaseName(BackupName(macroFile))) + "."),
                              TMsgDlgType::Information);
}

}  // namespace kestrow
