// The standard dialogs on Linux, and the file association dialog.
#pragma once

#include <QWidget>

#include "ui/dialogs.h"

namespace kestrow::qt {

// Implements the IDialogs interface for the Qt build, so callers that hold an IDialogs can ask a
// question without touching Qt. The outcome comes back as a bool or a TModalResult, and what was
// typed or chosen travels through the non-const reference arguments. The only state is `owner`,
// which starts out null.
class QtDialogs : public IDialogs {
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

  QWidget* owner = nullptr;  // the main window once it is shown
};

}  // namespace kestrow::qt
