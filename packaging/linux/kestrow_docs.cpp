// Makes the manual page and the bash completion from the table the
// program's --help is made of (ui/command_line_options.h), so that they
// cannot tell another story than the program does.
//
//   kestrow_docs man SUMMARY DESCRIPTION DATE OUT   the manual page kestrow(1), in roff
//   kestrow_docs bash-completion OUT                the completion for bash
//
// SUMMARY and DESCRIPTION are what the package says of the program: its one
// line, and its paragraph; DATE the release's (YYYY-MM-DD, the changelog's
// latest entry), so that the same source makes the same page.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ui/command_line_options.h"
#include "ui/macro_text_commands.h"
#include "ui/settings.h"

namespace kestrow {
namespace {

// Text as roff prints it: backslashes and hyphens escaped, and no line
// starting with a control character.
std::string Roff(const std::string& text) {
  std::string out;
  // Goes through the text once, character by character, so the backslashes put into the output are
  // not escaped again. "a-b" becomes "a\-b". Finished roff such as "\fB" must not be passed
  // through here, or it would print as letters.
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// Roff for text that starts an output line. roff reads a line that begins with "." or "'" as a
// request, so "\&", which prints nothing, goes in front: ".bak" becomes "\&.bak". The first
// character alone is looked at, so text of several lines has to be passed line by line, as ManPage
// does with the usage. Empty text stays empty, and the test for it comes before line[0] is read.
std::string RoffLine(const std::string& text) {
  const std::string line = Roff(text);
  return !line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" + line : line;
}

// A command line's words set as a synopsis does: the program and its
// options in bold, what the reader puts in (FILE, IN.mcr, WxH) in italics.
std::string SynopsisWords(const std::string& text) {
  // The first alternative that fits wins, so "kestrow" must stand before the plain lower-case
  // words. Together the alternatives take every character (hyphens in the first, capitals in the
  // second, other lower-case letters in the last, the rest in the third), so nothing of the text
  // is dropped between matches. A new alternative must keep that.
  static const std::regex word(R"((kestrow|--?[a-z0-9-]*)|([A-Z][A-Za-z0-9]*(?:\.mcr)?)|[^A-Za-z-]+|[a-z0-9.]+)");
  std::string out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    // Group 1 is bold, group 2 italics, and the two groupless alternatives stay plain. "--play
    // IN.mcr" gives "--play" in bold, a plain space, then "IN.mcr" in italics.
    const char* font = m[1].matched ? "\\fB" : m[2].matched ? "\\fI" : nullptr;
    if (font) out += font;
    // The font codes are added around the escaped word and not passed to Roff, which would turn
    // their backslashes into printed ones.
    out += Roff(m.str());
    if (font) out += "\\fR";
  }
  return out;
}

// A tagged paragraph: a term in bold or italics and what it is.
std::string Tagged(const std::string& term, const std::string& text) {
  // .TP takes the next input line as the term and what follows as the indented text, so the term
  // has to be a single line. It goes in as it is: callers write its font codes and escaped hyphens
  // themselves, while the text is plain and gets escaped here.
  return ".TP\n" + term + "\n" + RoffLine(text) + "\n";
}

// Puts the page together from top to bottom as one string. Plain text goes through Roff or
// RoffLine, and command words through SynopsisWords. Each request, such as .SH, has to start a
// line of its own, which is why the pieces before one end in a newline.
std::string ManPage(const std::string& summary, const std::string& description, const std::string& date) {
  const TCommandLineHelp& help = CommandLineHelp();
  std::ostringstream page;
  page << ".TH KESTROW 1 \"" << date << "\" \"" << kVersionText << "\" \"User Commands\"\n"
       << ".SH NAME\nkestrow \\- " << Roff(summary) << "\n"
       << ".SH SYNOPSIS\n";
  for (std::size_t i = 0; i < help.synopsis.size(); ++i) {
    // roff would run the synopsis forms together into one paragraph; .br breaks between them, with
    // none before the first.
    if (i > 0) page << ".br\n";
    page << SynopsisWords(help.synopsis[i]) << "\n";
  }
  page << ".SH DESCRIPTION\n"
       << RoffLine(description)
       << "\n.PP\n"
       << RoffLine(help.description) << "\n"
       << ".SH OPTIONS\n";
  for (const TCommandLineOption& option : help.options) {
    // The same shape as Tagged, but the label is plain text from the table and gets its fonts
    // here, so an option looks the same as in the synopsis.
    page << ".TP\n" << SynopsisWords(option.label) << "\n" << RoffLine(option.text) << "\n";
  }
  page << ".SH MACRO TEXT AND EDITS\n"
       << ".nf\n";
  // .nf above keeps the usage's own line breaks. Each line is escaped separately, because a "." or
  // "'" at the start of any of them would be read as a request. getline drops the newline and it
  // is put back, so the last line ends in one even where the usage does not.
  std::istringstream usage(MacroTextUsage());
  for (std::string line; std::getline(usage, line);) page << RoffLine(line) << "\n";
  // .fi ends the unfilled text; without it the sections below would not be wrapped. From here on
  // the text is written out in this function, apart from help.hotkeys and TSettings::kPrecedence,
  // so a change to an exit status, an environment variable or a file's place has to be made here
  // as well.
  page << ".fi\n"
       << ".SH HOTKEYS\n"
       << RoffLine(help.hotkeys) << "\n"
       << ".SH EXIT STATUS\n"
       << Tagged("\\fB0\\fR", "Done: the macros played to their end, the recording or the file was written, the "
                                 "text was shown; for --doctor, recording and playing both work.")
       << Tagged("\\fB1\\fR", "An error, said on standard error (a file that cannot be read or written, wrong "
                                 "arguments, standard output that cannot be written); for --record also nothing "
                                 "recorded, the file of that name kept as it was; for --doctor, recording or "
                                 "playing does not work.")
       << Tagged("\\fB2\\fR", "--play: the playback was cancelled (Ctrl+Break, Ctrl+Esc, the Play/Stop hotkey, "
                                 "your own input with --stop-on-input, a signal).")
       << Tagged("\\fB3\\fR", "--play --follow-windows: a window the macro clicks into did not appear in time.")
       << ".SH ENVIRONMENT\n"
       << Tagged("\\fBDISPLAY\\fR", "An X11 session: the window opens there, and recording and playing go "
                                      "through X11.")
       << Tagged("\\fBWAYLAND_DISPLAY\\fR",
                 "A Wayland session: the window opens there, and recording and playing go through the kernel's "
                 "input devices, which needs read access to /dev/input and write access to /dev/uinput (the "
                 "package gives /dev/uinput to the person at the seat).")
       << Tagged("\\fBXDG_SESSION_TYPE\\fR",
                 "\"wayland\" makes a session a Wayland one even where DISPLAY is set too (Xwayland): the input "
                 "system is then the kernel's devices. --backend or the settings' [Input] Backend choose otherwise.")
       << Tagged("\\fBXDG_CONFIG_HOME\\fR",
                 "Where the settings folder is: $XDG_CONFIG_HOME/kestrow, by default ~/.config/kestrow; also where "
                 "mimeapps.list names the program for macro files.")
       << Tagged("\\fBXDG_DATA_HOME\\fR, \\fBXDG_DATA_DIRS\\fR",
                 "Where the binding of macro files is written for the user (by default ~/.local/share), and where "
                 "the installed package's type and desktop entry are looked for (by default /usr/local/share and "
                 "/usr/share).")
       << Tagged("\\fBXDG_RUNTIME_DIR\\fR",
                 "Where a recording holds its file's name against a second recording into it.")
       << ".SH FILES\n"
       << Tagged("\\fI$XDG_CONFIG_HOME/kestrow/kestrow.ini\\fR (\\fI~/.config/kestrow/kestrow.ini\\fR)",
                 std::string("The settings: the number of starts, the speed, hands off, the hotkeys and the input "
                             "system. ") +
                     TSettings::kPrecedence + " kestrow --doctor shows which file each value comes from.")
       << Tagged("\\fI~/.config/kestrow/NAME\\-recovered\\-DATE\\-TIME.mcr\\fR",
                 "A recording whose own file could not be written (a folder gone, a full disk), or that was "
                 "running when the display or the session went away; in the current folder where the settings "
                 "folder cannot be written. Standard error or the window names it.")
       << Tagged("\\fINAME.mcr.bak\\fR",
                 "The version of a macro before the window's Edit as Text or Tidy changed it.")
       << Tagged("\\fINAME.mcr.kestrow\\-XXXXXXXX.tmp\\fR",
                 "A macro being written, which then takes the macro's name; one left by a write that was cut off "
                 "goes with the next write of that macro.")
       << Tagged("\\fI~/.config/mimeapps.list\\fR",
                 "Names the program as the user's default for macro files, once the first start's offer was "
                 "taken.")
       << Tagged("\\fI~/.local/share/applications/kestrow\\-mcrFile_Velmor.desktop\\fR",
                 "The user's own desktop entry for macro files, where the package is not installed (a build of "
                 "its own); with the package, its kestrow.desktop serves instead.")
       << Tagged("\\fI~/.local/share/mime/packages/kestrow\\-mcrFile_Velmor.xml\\fR",
                 "The user's own MIME type for *.mcr, where the package is not installed.")
       << Tagged("\\fI~/.local/share/kestrow/mcr.UndoClass_Quor\\fR",
                 "The default for macro files that the binding replaced, which --unregister gives back.")
       << Tagged("\\fI/usr/lib/udev/rules.d/70\\-kestrow\\-uinput.rules\\fR",
                 "The package's udev rule: the person at the seat may write to /dev/uinput, to play in a Wayland "
                 "session.")
       << ".SH SEE ALSO\n"
       << "\\fBxdg\\-open\\fR(1), \\fBxdg\\-mime\\fR(1), \\fBupdate\\-mime\\-database\\fR(1), "
          "\\fBlibinput\\fR(1), \\fBudev\\fR(7), \\fBudevadm\\fR(8)\n";
  return page.str();
}

// Words for compgen -W, in single quotes (no word has a quote or a space).
std::string Words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    // A space goes before each word but the first. An empty list gives an empty string, for which
    // compgen offers nothing.
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// A file pattern that takes its extension in any letter case ("*.mcr" as
// "*.[mM][cC][rR]"): LOGIN.MCR from a Windows machine is a macro too.
std::string AnyCase(const std::string& pattern) {
  // The last dot counts, so what precedes it keeps its case. A pattern without a dot comes back
  // unchanged, the empty one included.
  const auto dot = pattern.rfind('.');
  if (dot == std::string::npos) return pattern;
  std::string out = pattern.substr(0, dot + 1);
  for (const char c : pattern.substr(dot + 1)) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Digits and other signs have no second case and stay as they are: "*.mp3" would become
    // "*.[mM][pP]3".
    if (!letter) {
      out += c;
      continue;
    }
    // Brought to lower case first, so "R" and "r" both give "[rR]".
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    // The sum of characters is an int; the cast makes it a character again, which a string can
    // take.
    out += std::string("[") + lower + static_cast<char>(lower - 'a' + 'A') + "]";
  }
  return out;
}

// Collects the table's parts first, then writes them into a fixed script. In that script the word
// before the cursor picks an option's values, and the command's first word picks the edits or the
// file pattern. What is put between single quotes there must hold no single quote itself.
std::string BashCompletion() {
  const TCommandLineHelp& help = CommandLineHelp();
  std::vector<std::string> options, valued;
  std::ostringstream choices, files;
  for (const TCommandLineOption& option : help.options) {
    options.push_back(option.Name());
    if (option.takesValue) {
      valued.push_back(option.Name());
      // The branch returns even where the option has no listed choices, so the place of a value is
      // not filled with options or file names.
      choices << "    " << option.Name() << ") COMPREPLY=($(compgen -W '" << Words(option.choices)
              << "' -- \"$cur\")); return ;;\n";
    }
    // The script starts with the *.mcr pattern, so only options that differ get a branch. One with
    // an empty pattern sets it empty, and the script then returns before it looks for files.
    if (option.files != "*.mcr")
      files << "    " << option.Name() << ") pattern='" << AnyCase(option.files) << "' ;;\n";
  }
  // The edits of --edit, as its own usage names them.
  std::set<std::string> edits;
  // Finds an option that directly follows an opening bracket: "[--name" gives "--name", since the
  // group leaves the bracket out. An edit that the usage shows without the bracket would not be
  // offered.
  static const std::regex edit(R"(\[(--[a-z-]+))");
  // Kept in a variable because the matches point into this string, and both iterators must come
  // from the same one.
  const std::string editUsage = MacroTextUsage();
  for (auto it = std::sregex_iterator(editUsage.begin(), editUsage.end(), edit); it != std::sregex_iterator(); ++it)
    edits.insert((*it)[1].str());
  // Added by hand, as the search relies on brackets; the set keeps it single if the usage has it
  // too.
  edits.insert("--help");

  std::ostringstream script;
  // The order inside the script matters. Values are tried before options, so a value's place wins
  // over a leading hyphen. The edits need COMP_CWORD above 1, because while the first word is
  // being typed it is itself the mode. IFS is narrowed to a newline only after the word lists,
  // which compgen splits at spaces. Folders come from compgen -d, so the loop drops them from the
  // file list, or a folder named like a macro would show twice.
  script << "# bash completion for kestrow; made from the program's own option table.\n"
         << "_kestrow() {\n"
         << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} mode=${COMP_WORDS[1]} "
            "word pattern='" << AnyCase("*.mcr") << "'\n"
         << "  COMPREPLY=()\n"
         << "  # Options stand before the files, and \"--\" ends them.\n"
         << "  local options=1 i\n"
         << "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         << "    word=${COMP_WORDS[i]}\n"
         << "    [[ $word == -- ]] && options=0\n"
         << "  done\n"
         << "  if ((options)); then\n"
         << "    case $prev in\n"
         << choices.str()
         << "    esac\n"
         << "    if [[ $cur == -* ]]; then\n"
         << "      if [[ $mode == --edit && COMP_CWORD -gt 1 ]]; then\n"
         << "        COMPREPLY=($(compgen -W '" << Words({edits.begin(), edits.end()}) << "' -- \"$cur\"))\n"
         << "      else\n"
         << "        COMPREPLY=($(compgen -W '" << Words(options) << "' -- \"$cur\"))\n"
         << "      fi\n"
         << "      return\n"
         << "    fi\n"
         << "  fi\n"
         << "  case $mode in\n"
         << files.str()
         << "  esac\n"
         << "  [[ -n $pattern ]] || return\n"
         << "  # Macro files, and folders to find them in.\n"
         << "  compopt -o filenames 2>/dev/null\n"
         << "  local IFS=$'\\n'  # names may hold spaces\n"
         << "  COMPREPLY=($(compgen -d -- \"$cur\"; compgen -f -X \"!$pattern\" -- \"$cur\" | "
            "while read -r word; do [[ -d $word ]] || printf '%s\\n' \"$word\"; done))\n"
         << "}\n"
         << "complete -F _kestrow kestrow\n";
  return script.str();
}

// Replaces the file's contents and tells whether that worked. Binary mode keeps the newlines as
// they are on each platform.
bool Write(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  // Closed before the test, since buffered text may reach the disk only now and a full disk shows
  // up here. A file that could not be opened fails the same test.
  out.close();
  if (!out) std::cerr << "kestrow_docs: cannot write " << file << "\n";
  return static_cast<bool>(out);
}

}  // namespace
}  // namespace kestrow

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // argc counts the program's name and the mode too, so 6 means four further arguments; another
  // count falls through to the usage. The page is complete before Write opens the file.
  if (mode == "man" && argc == 6) return kestrow::Write(argv[5], kestrow::ManPage(argv[2], argv[3], argv[4])) ? 0 : 1;
  if (mode == "bash-completion" && argc == 3) return kestrow::Write(argv[2], kestrow::BashCompletion()) ? 0 : 1;
  std::cerr << "usage: kestrow_docs man SUMMARY DESCRIPTION DATE OUT | bash-completion OUT\n";
  // 2 stands for wrong arguments, apart from the 1 of a failed write, so a build can tell them
  // apart.
  return 2;
}
