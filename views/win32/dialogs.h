// The standard dialogs on Windows: message boxes, the open-file dialog, a
// small input box, and the file association dialog the main window draws.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/dialogs.h"

namespace kestrow::win32 {

class Win32Dialogs : public IDialogs {
 public:
  static constexpr const char* kApplicationTitle = "Kestrow";

  void ShowMessageOk(const std::string& text, TMsgDlgType type) override;
  void ShowError(const std::string& message) override;
  bool ShowWarningOnce(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  TModalResult AskYesNo(const std::string& text) override;
  bool ChooseSpeed(const std::vector<std::string>& choices, std::string& text) override;
  bool EditHotkeys(std::array<std::string, kHotkeyActionCount>& texts) override;
  bool OpenFiles(const TOpenDialogOptions& options, std::vector<std::string>& files) override;
  bool ChooseTidy(const std::string& macroName, TTidyChoices& choices) override;
  bool SaveFile(const std::string& title, std::string& file) override;
  TModalResult ShowModal(TfmFileAss& form) override;

  HWND owner = nullptr;  // the main window once it is shown

 private:
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value,
                const std::vector<std::string>* choices);
};

// The file association dialog, modal, as the form model asks.
TModalResult ShowAssociationWindow(TfmFileAss& form, HWND owner);

}  // namespace kestrow::win32
