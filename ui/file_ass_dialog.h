// TfmFileAss: the dialog that offers to bind macro files to the program.
// Its view shows it modally and forwards what the person does; the model
// decides whether the dialog may close and applies the choice.
#pragma once

#include <functional>
#include <string>

#include "ui/modal_result.h"

namespace kestrow {

class TfmFileAss {
 public:
  static constexpr const char* kCaption = "Set file associations (shell integration)";

  struct TButton {
    bool Enabled = true;
  };
  struct TCheckBox {
    bool Checked = false;
  };

  TButton btOk, btCancel;
  TCheckBox cbMCR;
  // The window menu's Close command (and with it the close box).
  bool CloseCommand = true;
  TModalResult ModalResult = TModalResult::None;
  // The application's standard error box, for an error while the choice is
  // applied.
  std::function<void(const std::string&)> ShowError;

  void FormActivate();
  void FormCloseQuery(bool& CanClose);
  void LoadAssociations();
  void ApplyAssociations();

  // What the person does. Each returns true when the dialog closes.
  bool ClickOk() { return TryClose(TModalResult::Ok); }
  bool ClickCancel() { return btCancel.Enabled && TryClose(TModalResult::Cancel); }
  bool PressEscape() { return ClickCancel(); }  // the cancel button answers Escape
  bool ClickCloseBox() { return CloseCommand && TryClose(TModalResult::Cancel); }

 private:
  // The modal loop's close: sets the result and asks FormCloseQuery; an error
  // goes to the error box, the result goes back to none and the dialog stays.
  bool TryClose(TModalResult result);
};

}  // namespace kestrow
