/*
 * Loads the check box when the dialog opens and, on an OK close, registers the macro file type
 * before the dialog may go; an exception there keeps it open.
 */
#include "ui/file_ass_dialog.h"

#include <exception>

#include "fileass/file_registration.h"

namespace kestrow {

void TfmFileAss::FormActivate() { LoadAssociations(); }

void TfmFileAss::FormCloseQuery(bool& CanClose) {
  (void)CanClose;  // stays true
  // Cancel and the close box come through here too, and apply nothing.
  if (ModalResult == TModalResult::Ok) ApplyAssociations();
}

void TfmFileAss::LoadAssociations() { cbMCR.Checked = true; }

void TfmFileAss::ApplyAssociations() { RegisterMacroFileType(cbMCR.Checked); }

bool TfmFileAss::TryClose(TModalResult result) {
  ModalResult = result;
  bool canClose = true;
  try {
    FormCloseQuery(canClose);
  } catch (const std::exception& e) {
    ModalResult = TModalResult::None;
    if (ShowError) ShowError(e.what());
    return false;
  }
  if (!canClose) ModalResult = TModalResult::None;
  return canClose;
}

}  // namespace kestrow
