/*
 * Holds a plain pointer to the view's dialogs, never deleted here, and shows the file association
 * form through it, sending the form's errors there too.
 */
#include "ui/dialogs.h"

#include <stdexcept>

namespace kestrow {
namespace {
IDialogs* installed = nullptr;
}

void ui::InstallDialogs(IDialogs* dialogs) { installed = dialogs; }

IDialogs& ui::Dialogs() {
  if (installed == nullptr) throw std::logic_error("no dialogs installed");
  return *installed;
}

bool ShowAssociationDialog() {
  TfmFileAss form;
  form.ShowError = [](const std::string& message) { ui::Dialogs().ShowError(message); };
  return ui::Dialogs().ShowModal(form) == TModalResult::Ok;
}

}  // namespace kestrow
