// A playlist entry's macro edited from the window: opened as text in the
// person's own editor and taken back each time the text is saved, or tidied
// (long pauses cut, pointer moves thinned). The macro file keeps its name;
// the version before the edit is kept beside it as "NAME.mcr.bak".
//
// No operating-system or toolkit header may be included here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/macro_event.h"
#include "engine/macro_edit.h"

namespace kestrow {

// The backup of a macro file: its name with ".bak" after it.
std::string BackupName(const std::string& macroFile);

// Replaces a macro file with `events`, whole or not at all. What the file
// held goes to its backup first when `keepBackup` (and the file exists).
void ReplaceMacroFile(const std::string& macroFile, const std::vector<TEventMsg>& events, bool keepBackup);

// What a tidy did.
struct TTidyResult {
  std::size_t eventsBefore = 0, eventsAfter = 0;
  std::uint32_t lengthBefore = 0, lengthAfter = 0;  // ms, the time of the last event
  bool changed = false;  // false: the macro was tidy already; nothing written
};

// Applies the edits to a macro file in place, keeping the version before in
// its backup. A macro the edits do not change is not written.
TTidyResult TidyMacroFile(const std::string& macroFile, const TMacroEdits& edits);

class TMacroTextEditor {
 public:
  // How often a text being edited is looked at.
  static constexpr std::uint32_t kPollMs = 500;

  TMacroTextEditor() = default;
  // Removes the text files it wrote (and the folder it made for them).
  ~TMacroTextEditor();
  TMacroTextEditor(const TMacroTextEditor&) = delete;
  TMacroTextEditor& operator=(const TMacroTextEditor&) = delete;

  // The view's way to open a text file in the person's editor; throws an
  // Exception when it cannot.
  std::function<void(const std::string& textFile)> OpenInEditor;
  // Where the texts are written; empty: a folder of its own, made in the
  // system's temporary folder when first needed, that only this user can
  // enter.
  std::string Folder;

  // Writes the macro as text into a file named after it (a macro that does
  // not exist yet is an empty text, to write by hand), opens it in the
  // editor, and watches it from then on. Editing a macro again writes its
  // text afresh.
  void Edit(const std::string& macroFile);

  // Looks at every text being edited. A text saved since it was last looked
  // at is compiled; when it describes other records than the macro file
  // holds, it replaces the file, keeping the version before the editing in
  // the backup, and says so. Where the macro file has changed since the
  // text was made from it (a new recording into it, say), the person is
  // asked first; replaced, that version is the one the backup keeps. A text
  // that does not compile is told with its line, and changes nothing; the
  // text stays watched, to be mended.
  void Poll();

  bool Watching() const { return !sessions_.empty(); }
  // The text file of a macro being edited; empty when it is not.
  std::string TextFileOf(const std::string& macroFile) const;

 private:
  struct Stamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  struct Session {
    std::string macroFile;
    std::string textFile;
    std::optional<Stamp> seen;  // the text as last looked at
    std::string seenText;
    // The bytes this session last wrote into the macro file: the file
    // holding anything else (the version before the editing, or a new
    // recording meanwhile) is kept in the backup before it is replaced.
    std::optional<std::string> written;
    // The macro file's bytes the text stands on: as they were when the text
    // was written from them, or as this session last wrote them (nothing:
    // there was no file). The file holding anything else has changed under
    // the editor.
    std::optional<std::string> based;
  };
  // By index: a message lets the view run, which may add sessions.
  void PollOne(std::size_t index);
  std::string NewTextFile(const std::string& macroFile) const;
  const std::string& TextFolder();

  std::vector<Session> sessions_;
  bool madeFolder_ = false;
  bool polling_ = false;
};

}  // namespace kestrow
