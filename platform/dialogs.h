// Modal dialogs the logic shows through the platform.
//
// No operating-system header may be included here.
#pragma once

#include <string>

namespace kestrow {

enum class TMsgDlgType { Warning, Error, Information, Confirmation };

enum class TModalResult { None = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };

class IMessageDialogs {
 public:
  virtual ~IMessageDialogs() = default;

  // The standard message dialog with a single "OK" button. The caption
  // follows the type ("Warning" for TMsgDlgType::Warning). Modal: returns when
  // the user has closed it.
  virtual void ShowMessageOk(const std::string& text, TMsgDlgType type) = 0;

  // The application's standard error box, showing an error's message.
  virtual void ShowError(const std::string& message) = 0;
};

}  // namespace kestrow
