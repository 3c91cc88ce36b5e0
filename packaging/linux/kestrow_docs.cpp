// Makes the manual page and the bash completion from the table the
// program's --help is made of (ui/command_line_options.h), so that they
// cannot tell another story than the program does.
//
//   kestrow_docs man SUMMARY DESCRIPTION OUT   the manual page kestrow(1), in roff
//   kestrow_docs bash-completion OUT           the completion for bash
//
// SUMMARY and DESCRIPTION are what the package says of the program: its one
// line, and its paragraph.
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

std::string RoffLine(const std::string& text) {
  const std::string line = Roff(text);
  return !line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" + line : line;
}

// A command line's words set as a synopsis does: the program and its
// options in bold, what the reader puts in (FILE, IN.mcr, WxH) in italics.
std::string SynopsisWords(const std::string& text) {
  static const std::regex word(R"((kestrow|--?[a-z0-9-]*)|([A-Z][A-Za-z0-9]*(?:\.mcr)?)|[^A-Za-z-]+|[a-z0-9.]+)");
  std::string out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const char* font = m[1].matched ? "\\fB" : m[2].matched ? "\\fI" : nullptr;
    if (font) out += font;
    out += Roff(m.str());
    if (font) out += "\\fR";
  }
  return out;
}

std::string ManPage(const std::string& summary, const std::string& description) {
  const TCommandLineHelp& help = CommandLineHelp();
  std::ostringstream page;
  page << ".TH KESTROW 1 \"\" \"" << kVersionText << "\" \"User Commands\"\n"
       << ".SH NAME\nkestrow \\- " << Roff(summary) << "\n"
       << ".SH SYNOPSIS\n";
  for (std::size_t i = 0; i < help.synopsis.size(); ++i) {
    if (i > 0) page << ".br\n";
    page << SynopsisWords(help.synopsis[i]) << "\n";
  }
  page << ".SH DESCRIPTION\n"
       << RoffLine(description)
       << "\n.PP\n"
       << RoffLine(help.description) << "\n"
       << ".SH OPTIONS\n";
  for (const TCommandLineOption& option : help.options) {
    page << ".TP\n" << SynopsisWords(option.label) << "\n" << RoffLine(option.text) << "\n";
  }
  page << ".SH MACRO TEXT AND EDITS\n"
       << ".nf\n";
  std::istringstream usage(MacroTextUsage());
  for (std::string line; std::getline(usage, line);) page << RoffLine(line) << "\n";
  page << ".fi\n"
       << ".SH HOTKEYS\n"
       << RoffLine(help.hotkeys) << "\n"
       << ".SH ENVIRONMENT\n"
       << ".TP\n\\fBDISPLAY\\fR\n"
       << RoffLine("An X11 session: the window opens there, and recording and playing go through X11.") << "\n"
       << ".TP\n\\fBWAYLAND_DISPLAY\\fR\n"
       << RoffLine("A Wayland session: the window opens there, and recording and playing go through the kernel's "
                   "input devices, which needs read access to /dev/input and write access to /dev/uinput (the "
                   "package gives /dev/uinput to the person at the seat).")
       << "\n"
       << ".SH FILES\n"
       << ".TP\n\\fI$XDG_CONFIG_HOME/kestrow/kestrow.ini\\fR (\\fI~/.config/kestrow/kestrow.ini\\fR)\n"
       << RoffLine(std::string("The settings: the number of starts, the speed, hands off, the hotkeys and the input "
                               "system. ") +
                   TSettings::kPrecedence + " kestrow --doctor shows which file each value comes from.")
       << "\n"
       << ".SH SEE ALSO\n"
       << "\\fBxdg\\-open\\fR(1)\n";
  return page.str();
}

// Words for compgen -W, in single quotes (no word has a quote or a space).
std::string Words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::string BashCompletion() {
  const TCommandLineHelp& help = CommandLineHelp();
  std::vector<std::string> options, valued;
  std::ostringstream choices, files;
  for (const TCommandLineOption& option : help.options) {
    options.push_back(option.Name());
    if (option.takesValue) {
      valued.push_back(option.Name());
      choices << "    " << option.Name() << ") COMPREPLY=($(compgen -W '" << Words(option.choices)
              << "' -- \"$cur\")); return ;;\n";
    }
    if (option.files != "*.mcr")
      files << "    " << option.Name() << ") pattern='" << option.files << "' ;;\n";
  }
  // The edits of --edit, as its own usage names them.
  std::set<std::string> edits;
  static const std::regex edit(R"(\[(--[a-z-]+))");
  const std::string editUsage = MacroTextUsage();
  for (auto it = std::sregex_iterator(editUsage.begin(), editUsage.end(), edit); it != std::sregex_iterator(); ++it)
    edits.insert((*it)[1].str());
  edits.insert("--help");

  std::ostringstream script;
  script << "# bash completion for kestrow; made from the program's own option table.\n"
         << "_kestrow() {\n"
         << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} mode=${COMP_WORDS[1]} "
            "word pattern='*.mcr'\n"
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

bool Write(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::cerr << "kestrow_docs: cannot write " << file << "\n";
  return static_cast<bool>(out);
}

}  // namespace
}  // namespace kestrow

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "man" && argc == 5) return kestrow::Write(argv[4], kestrow::ManPage(argv[2], argv[3])) ? 0 : 1;
  if (mode == "bash-completion" && argc == 3) return kestrow::Write(argv[2], kestrow::BashCompletion()) ? 0 : 1;
  std::cerr << "usage: kestrow_docs man SUMMARY DESCRIPTION OUT | bash-completion OUT\n";
  return 2;
}
