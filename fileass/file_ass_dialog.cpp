#include "fileass/file_ass_dialog.h"

#include <exception>

#include "fileass/file_registration.h"
#include "platform/platform.h"

namespace kestrow {

void TfmFileAss::FormActivate() { LoadAssociations(); }

void TfmFileAss::FormCloseQuery(bool& CanClose) {
  (void)CanClose;  // stays true
  if (ModalResult == TModalResult::Ok) ApplyAssociations();
}

void TfmFileAss::LoadAssociations() { cbMCR.Checked = true; }

void TfmFileAss::ApplyAssociations() {
  if (IFileTypeBinding* binding = platform::Current().fileTypes)
    binding->RegisterFileType(cbMCR.Checked, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  else
    RegisterFileType(cbMCR.Checked, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
}

bool TfmFileAss::TryClose(TModalResult result) {
  ModalResult = result;
  bool canClose = true;
  try {
    FormCloseQuery(canClose);
  } catch (const std::exception& e) {
    ModalResult = TModalResult::None;
    platform::Dialogs().ShowError(e.what());
    return false;
  }
  if (!canClose) ModalResult = TModalResult::None;
  return canClose;
}

bool ShowAssociationDialog() {
  TfmFileAss form;
  form.btCancel.Enabled = false;
  form.CloseCommand = false;
  return platform::Dialogs().ShowModal(form) == TModalResult::Ok;
}

}  // namespace kestrow
