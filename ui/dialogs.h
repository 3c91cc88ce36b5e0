// The dialogs the main window's logic shows. Each view implements them with
// its toolkit and installs them before the window is created.
//
// No operating-system or toolkit header may be included here.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/hotkeys.h"

#include "ui/file_ass_dialog.h"
#include "ui/modal_result.h"

namespace kestrow {

enum class TMsgDlgType { Warning, Error, Information, Confirmation };

// What an open-file dialog is asked for.
struct TOpenDialogOptions {
  bool allowMultiSelect = false;  // several files may be chosen
  bool pathMustExist = false;
  bool fileMustExist = false;
  std::string filterName = "Macro";  // one filter entry: name and pattern
  std::string filterPattern = "*.mcr";
  std::string defaultExt = "*.mcr";
  // The folder the dialog starts in; empty: the toolkit's choice.
  std::string initialDir;
};

// What the Tidy dialog asks: a cap on the pauses and the thinning of the
// pointer moves, each ticked or not, with its milliseconds as typed.
struct TTidyChoices {
  bool capPauses = true;
  std::string maxPause = "1000";
  bool thinMoves = true;
  std::string thinInterval = "20";
};

class IDialogs {
 public:
  virtual ~IDialogs() = default;

  // The standard message dialog with a single "OK" button; the caption
  // follows the type ("Warning" for a warning).
  virtual void ShowMessageOk(const std::string& text, TMsgDlgType type) = 0;

  // A warning with a "Don't show this again" check box; true when the
  // person checked it.
  virtual bool ShowWarningOnce(const std::string& text) = 0;

  // The application's standard error box, showing an error's message.
  virtual void ShowError(const std::string& message) = 0;

  // The input box: caption, prompt, one text field starting with `value`,
  // OK and Cancel. True when OK was pressed; `value` then holds the text.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;

  // A warning message box with the buttons Yes and No; returns the button
  // that closed it (other results are possible, e.g. a closed box).
  virtual TModalResult AskYesNo(const std::string& text) = 0;

  // The playback speed: a small dialog that offers `choices` and takes a
  // value typed as well, starting with `text`. True when OK was pressed;
  // `text` then holds what was chosen or typed.
  virtual bool ChooseSpeed(const std::vector<std::string>& choices, std::string& text) = 0;

  // The hotkeys: one text field for each action (Record/Stop, Play/Stop,
  // Pause/Resume, in the order of THotkeyAction), labelled with the
  // action's name, starting with `texts`. True when OK was pressed; `texts`
  // then holds what was typed.
  virtual bool EditHotkeys(std::array<std::string, kHotkeyActionCount>& texts) = 0;

  // The open-file dialog. True when files were chosen; `files` then holds
  // their full paths in the order the dialog lists them.
  virtual bool OpenFiles(const TOpenDialogOptions& options, std::vector<std::string>& files) = 0;

  // The Tidy dialog for the macro `macroName`: a check box and a number
  // field for each edit, starting with `choices`. True when OK was pressed;
  // `choices` then holds what was ticked and typed.
  virtual bool ChooseTidy(const std::string& macroName, TTidyChoices& choices) = 0;
  // The save-file dialog for a macro, titled `title`, starting at `file`.
  // True when a name was chosen; `file` then holds its full path.
  virtual bool SaveFile(const std::string& title, std::string& file) = 0;

  // Shows the file association dialog modally: FormActivate when it opens,
  // then what the person does, until a close the form accepts. Returns the
  // modal result it closed with.
  virtual TModalResult ShowModal(TfmFileAss& form) = 0;
};

namespace ui {
// Installs the view's dialogs; pass nullptr to remove them.
void InstallDialogs(IDialogs* dialogs);
// The installed dialogs; throws std::logic_error when there are none.
IDialogs& Dialogs();
}  // namespace ui

// Shows the file association dialog modally; true when it closed with OK.
// Cancel, Escape and the close box leave it and change nothing; Enter
// presses OK, the default button.
bool ShowAssociationDialog();

}  // namespace kestrow
