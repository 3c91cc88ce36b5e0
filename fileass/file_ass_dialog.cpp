/*
 * Closing with Ok registers or unregisters the macro file type by the check box; another result
 * changes nothing. An error while doing so keeps the dialog open.
 */
#include "fileass/file_ass_dialog.h"

#include <exception>

#include "platform/platform.h"

namespace kestrow {

void TfmFileAss::FormActivate() { LoadAssociations(); }

void TfmFileAss::FormCloseQuery(bool& CanClose) {
  (void)CanClose;  // stays true
  if (ModalResult == TModalResult::Ok) ApplyAssociations();
}

// Ticked on each activation without looking at what is registered now.
void TfmFileAss::LoadAssociations() { cbMCR.Checked = true; }

void TfmFileAss::ApplyAssociations() { RegisterMacroFileType(cbMCR.Checked); }

void RegisterMacroFileType(bool Register) {
  platform::FileTypes().RegisterFileType(Register, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
}

bool TfmFileAss::TryClose(TModalResult result) {
  // Set before the query, which reads it to decide whether to apply.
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
