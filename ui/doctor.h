// kestrow --doctor: what Kestrow can do on this desktop, in plain words,
// and for each thing it cannot, why, and the exact fix.
//
// The machine tells its facts (platform/desktop_facts.h, filled by each
// platform's probe); this adds what the settings say (the hotkeys and
// whether another program holds them, the settings file's place, the
// binding of .mcr files) and decides what it all means.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop_facts.h"
#include "platform/hotkeys.h"
#include "ui/command_line_options.h"
#include "ui/settings.h"

namespace kestrow {

struct TDoctorFacts {
  TDesktopFacts desktop;

  // Each action's chord as the settings give it, and whether it could be
  // taken (meaningful where desktop.hotkeys is Grabbed).
  struct Hotkey {
    THotkeyAction action = THotkeyAction::RecordStop;
    THotkey chord;
    bool taken = false;  // taken by Kestrow just now: no other program holds it
    // Not taken: the process of Kestrow's window that holds it (0: another
    // program does).
    std::uint32_t kestrowWindow = 0;
  };
  std::vector<Hotkey> hotkeys;
  std::string duplicateHotkeys;  // DropDuplicateHotkeys' message, empty: none

  // The settings file: the places looked in, in order; the first that has
  // a file (empty: none has one yet); whether the program is installed
  // (else portable); every value the files give, with the file it comes
  // from.
  std::vector<std::string> settingsPlaces;
  std::string settingsFile;
  bool installed = false;
  std::vector<TSettings::TValue> settingValues;

  // Windows: the class .mcr files name and the command that opens them.
  enum class Binding { NotAsked, None, ThisProgram, OtherProgram };
  Binding binding = Binding::NotAsked;
  std::string bindingCommand;
  std::string programFile;
};

// Adds to the machine's facts what the installed services tell: the
// settings' hotkeys (each taken for a moment where chords are grabbed, then
// let go), the settings file, the binding where there is a registry.
TDoctorFacts GatherDoctorFacts(const TDesktopFacts& desktop);

// Whether recording and playing work here.
bool DoctorCanRecord(const TDoctorFacts& facts);
bool DoctorCanPlay(const TDoctorFacts& facts);

// The report, ending with whether recording and playing work.
std::string DoctorReport(const TDoctorFacts& facts);

// 0 when recording and playing both work, 1 otherwise.
int DoctorExitCode(const TDoctorFacts& facts);

// Gathers, writes the report on `out` and returns the exit code.
int RunDoctor(const TDesktopFacts& desktop, const TWriteText& out);

}  // namespace kestrow
