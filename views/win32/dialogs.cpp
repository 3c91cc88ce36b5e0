/*
 * Puts the program's questions to the person, through the system's message boxes and file dialogs
 * and through small windows built here. Those windows share one window class and one procedure,
 * InputBoxProc, which collects fields and check boxes into an InputBoxState when the person
 * answers. Each method creates its window, adds controls under the ids the procedure looks for,
 * shows it and calls RunInputBox, which returns once `done` is set and has then destroyed the
 * window. Only then does the method copy the state into the caller's arguments, and only on OK, so
 * a cancelled dialog leaves them as they were.
 */
#include "views/win32/dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <array>
#include <cwchar>

#include "ui/hotkeys.h"
#include "views/win32/modal.h"

namespace kestrow::win32 {

// ---- Dialogs

namespace {

// Message boxes take the text as wide text: names keep every character.
int MessageBoxUtf8(HWND owner, const std::string& text, const char* caption, UINT type) {
  // The temporary wide strings live until MessageBoxW returns, so their pointers hold for as long
  // as the box is open.
  return MessageBoxW(owner, Widen(ForDisplay(text)).c_str(), Widen(caption).c_str(), type);
}

// A window's text in UTF-8, however long.
std::string WindowText(HWND hwnd) {
  // The length leaves out the terminating zero, which GetWindowTextW also writes, hence the one
  // more.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  const int n = GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  // Cut to the characters really copied, so the terminator does not end up in the result; an empty
  // window gives an empty string.
  return Narrow(std::wstring_view(text.data(), n > 0 ? static_cast<std::size_t>(n) : 0));
}

}  // namespace

void Win32Dialogs::ShowMessageOk(const std::string& text, TMsgDlgType type) {
  const char* caption = "Information";
  UINT icon = MB_ICONINFORMATION;
  // Information keeps the caption and icon set above.
  switch (type) {
    case TMsgDlgType::Warning: caption = "Warning"; icon = MB_ICONWARNING; break;
    case TMsgDlgType::Error: caption = "Error"; icon = MB_ICONERROR; break;
    case TMsgDlgType::Confirmation: caption = "Confirm"; icon = MB_ICONQUESTION; break;
    case TMsgDlgType::Information: break;
  }
  MessageBoxUtf8(owner, text, caption, MB_OK | icon);
}

bool Win32Dialogs::ShowWarningOnce(const std::string& text) {
  ShowMessageOk(text, TMsgDlgType::Warning);
  return false;  // a plain message box has no check box; shown each time
}

void Win32Dialogs::ShowError(const std::string& message) {
  MessageBoxUtf8(owner, message, kApplicationTitle, MB_OK | MB_ICONERROR);
}

// None stands for a box that gave neither answer, as when MessageBoxW fails and returns 0; callers
// must not take it for No.
TModalResult Win32Dialogs::AskYesNo(const std::string& text) {
  switch (MessageBoxUtf8(owner, text, "Warning", MB_YESNO | MB_ICONWARNING)) {
    case IDYES: return TModalResult::Yes;
    case IDNO: return TModalResult::No;
    default: return TModalResult::None;
  }
}

bool Win32Dialogs::OpenFiles(const TOpenDialogOptions& options, std::vector<std::string>& files) {
  // The filter is a list of zero-terminated pairs that ends with one more zero: name, 0, pattern,
  // 0, 0. The zeros are added as characters, because a literal L"\0" would count as an empty
  // string and add nothing.
  std::wstring filter = Widen(options.filterName) + L'\0' + Widen(options.filterPattern) + L'\0' + L'\0';
  // Room for many names at once when several files may be selected. Being all zeros, it also
  // starts the dialog with an empty name field.
  std::wstring buffer(65536, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  // Where the dialog starts the first time; later the system starts it
  // where the person last chose a file.
  const std::wstring initialDir = Widen(options.initialDir);
  if (!initialDir.empty()) ofn.lpstrInitialDir = initialDir.c_str();
  // A name typed without extension gets ".mcr".
  const std::wstring defaultExt = Widen(options.defaultExt.substr(options.defaultExt.rfind('.') + 1));
  // The dialog wants the extension without its dot: ".mcr" becomes "mcr". Without a dot rfind
  // gives npos, and npos + 1 wraps to 0, so the whole text is kept.
  ofn.lpstrDefExt = defaultExt.c_str();
  // OFN_EXPLORER matters to the parsing below: with it a multiple selection comes back separated
  // by zeros, not by spaces.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | (options.allowMultiSelect ? OFN_ALLOWMULTISELECT : 0) |
              (options.pathMustExist ? OFN_PATHMUSTEXIST : 0) | (options.fileMustExist ? OFN_FILEMUSTEXIST : 0);
  // Cancelled or failed: `files` is not touched.
  if (!GetOpenFileNameW(&ofn)) return false;

  // One file: its full path. Several: the directory, then each name.
  std::vector<std::string> parts;
  // Each step skips one name and its zero; an empty name marks the end. "C:\m", "a.mcr" and
  // "b.mcr" in the buffer give three parts, and from them "C:\m\a.mcr" and "C:\m\b.mcr".
  for (const wchar_t* p = buffer.c_str(); *p != L'\0'; p += std::wcslen(p) + 1) parts.push_back(Narrow(p));
  files.clear();
  if (parts.size() <= 1) {
    files = parts;
  } else {
    std::string dir = parts[0];
    // The root of a drive already ends in a backslash, other folders do not.
    if (dir.back() != '\\') dir += '\\';
    for (std::size_t i = 1; i < parts.size(); ++i) files.push_back(dir + parts[i]);
  }
  return !files.empty();
}

bool Win32Dialogs::SaveFile(const std::string& title, std::string& file) {
  // The literal's own terminator is the second zero that ends the list.
  const wchar_t filter[] = L"Macro\0*.mcr\0";
  // The name alone in the name field, its folder as where the dialog
  // starts: a folder that is missing keeps the dialog from opening as a
  // name, and is passed over as a start.
  const std::size_t slash = file.find_last_of("\\/");
  // "C:\m\a.mcr" splits into the name "a.mcr" and the folder "C:\m". Without a slash the whole
  // text is the name and no folder is passed.
  const std::wstring name = Widen(slash == std::string::npos ? file : file.substr(slash + 1));
  const std::wstring folder = Widen(slash == std::string::npos ? std::string() : file.substr(0, slash));
  std::wstring buffer(65536, L'\0');
  // Both lengths are held to the same maximum, so the buffer keeps its size, which nMaxFile
  // reports, and its last character stays zero.
  buffer.replace(0, std::min(name.size(), buffer.size() - 1), name.substr(0, buffer.size() - 1));
  const std::wstring caption = Widen(title);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  if (!folder.empty()) ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = caption.c_str();
  ofn.lpstrDefExt = L"mcr";
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameW(&ofn)) return false;
  file = Narrow(buffer.c_str());
  return !file.empty();
}

TModalResult Win32Dialogs::ShowModal(TfmFileAss& form) { return ShowAssociationWindow(form, owner); }

// ---- The input box

namespace {
// Fields and boxes are numbered upwards from their first id, so row i is kIdEdit + i and kIdCheck
// + i. Fields may use 101 to 119 before they run into the boxes at 120.
constexpr int kIdPrompt = 100, kIdEdit = 101, kIdCheck = 120;

// What a dialog leaves behind when its window is gone. It belongs to the method that shows the
// dialog and has to outlive the window, which keeps a bare pointer to it.
struct InputBoxState {
  bool done = false;
  bool ok = false;
  std::string text;
  std::array<std::string, kHotkeyActionCount> texts;  // the hotkeys dialog's fields, from kIdEdit on
  std::array<bool, 2> checks{};                        // the Tidy dialog's boxes, from kIdCheck on
};

LRESULT CALLBACK InputBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that come before WM_NCCREATE has stored the pointer.
  auto* state = reinterpret_cast<InputBoxState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_COMMAND:
      if (state != nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // Cancel collects the fields too; `ok` alone tells whether they count.
        state->ok = LOWORD(wParam) == IDOK;
        state->text = WindowText(GetDlgItem(hwnd, kIdEdit));
        for (std::size_t i = 0; i < state->texts.size(); ++i) {
          // One procedure serves every box here, so a field may not exist: its text is then empty,
          // and a missing check box reads as unchecked.
          HWND field = GetDlgItem(hwnd, kIdEdit + static_cast<int>(i));
          state->texts[i] = field != nullptr ? WindowText(field) : std::string();
        }
        for (std::size_t i = 0; i < state->checks.size(); ++i)
          state->checks[i] = IsDlgButtonChecked(hwnd, kIdCheck + static_cast<int>(i)) == BST_CHECKED;
        // Last, after everything is collected: it ends the modal loop. The controls are still
        // alive here and can be read; after RunInputBox they are gone.
        state->done = true;
        return 0;
      }
      // A box of the Tidy dialog turns its field on or off.
      if (LOWORD(wParam) >= kIdCheck && LOWORD(wParam) < kIdCheck + 2 && HIWORD(wParam) == BN_CLICKED) {
        const int i = LOWORD(wParam) - kIdCheck;
        // BS_AUTOCHECKBOX has already switched the box when the click is reported, so this reads
        // the new state. Box 121 gives i = 1 and governs field 102.
        EnableWindow(GetDlgItem(hwnd, kIdEdit + i), IsDlgButtonChecked(hwnd, kIdCheck + i) == BST_CHECKED);
        return 0;
      }
      break;
    case WM_CLOSE:
      // `ok` stays false, so closing counts as Cancel. The window is left standing for RunInputBox
      // to destroy.
      if (state != nullptr) state->done = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Enter and Escape take the same path as the buttons, so the fields are collected the same way.
// SendMessageW returns only after that, with `done` already set.
bool InputBoxKey(HWND dialog, const MSG& msg) {
  if (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) {
    SendMessageW(dialog, WM_COMMAND, msg.wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
    return true;
  }
  return false;
}
}  // namespace

bool Win32Dialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return InputBox(caption, prompt, value, nullptr);
}

// The text comes back as typed; the range is only told in the prompt, not checked here.
bool Win32Dialogs::ChooseSpeed(const std::vector<std::string>& choices, std::string& text) {
  return InputBox("Playback speed", "Times as fast as recorded (0.1 to 10):", text, &choices);
}

namespace {

// A class name can be registered once in a process; later calls return at once. The name has to
// match the one CreateInputBox uses.
void RegisterInputBoxClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = InputBoxProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"KestrowInputBox";
  RegisterClassW(&wc);
  registered = true;
}

// A modal input box window with a client area of w x h, centred on the
// screen; `state` is where its window procedure keeps what was typed.
HWND CreateInputBox(const std::string& caption, int w, int h, HWND owner, InputBoxState& state) {
  RegisterInputBoxClass();
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  const SIZE size = WindowSizeForClient(w, h, style, exStyle, false);
  // A window 360 wide on a screen of 1920 starts at (1920 - 360) / 2 = 780.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2;
  // The last argument reaches InputBoxProc in WM_NCCREATE, which is how the window gets hold of
  // `state`.
  return CreateWindowExW(exStyle, L"KestrowInputBox", Widen(caption).c_str(), style, x, y, size.cx, size.cy, owner,
                         nullptr, GetModuleHandleW(nullptr), &state);
}

// OK and Cancel side by side, OK's left edge at x.
void OkCancelButtons(HWND dialog, int x, int top, HFONT font) {
  Control(dialog, "BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, x, top, 75, 25, IDOK, font);
  // Cancel ends 161 to the right of x. That lines it up with the fields: 176 + 161 = 337 = 100 +
  // 237 for the hotkeys, and 104 + 161 = 265 = 8 + 257 in the input box.
  Control(dialog, "BUTTON", "Cancel", WS_TABSTOP, x + 86, top, 75, 25, IDCANCEL, font);
}

// Runs a shown input box until it is answered; then it and its font go.
void RunInputBox(HWND dialog, HWND owner, InputBoxState& state, HFONT font) {
  RunModal(dialog, owner, state.done, InputBoxKey);
  // The font goes after the window, as the controls draw with it until they are destroyed.
  DestroyWindow(dialog);
  DeleteObject(font);
}

}  // namespace

// Three labelled fields, one for each action.
bool Win32Dialogs::EditHotkeys(std::array<std::string, kHotkeyActionCount>& texts) {
  InputBoxState state;
  HWND dialog = CreateInputBox("Hotkeys", 345, 200, owner, state);
  HFONT font = DialogFont(11);
  Control(dialog, "STATIC", kHotkeysPrompt, 0, 8, 8, 329, 54, kIdPrompt, font);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Rows start at 67, 95 and 123. The last field ends at 144, above the buttons at 165; a fourth
    // row would run into them.
    const int top = 67 + static_cast<int>(i) * 28;
    Control(dialog, "STATIC", std::string(HotkeyActionName(static_cast<THotkeyAction>(i))) + ":", 0, 8, top + 4, 90, 13,
            0, font);
    // The id ties field i to state.texts[i], which InputBoxProc fills.
    Control(dialog, "EDIT", texts[i], WS_TABSTOP | ES_AUTOHSCROLL, 100, top, 237, 21, kIdEdit + static_cast<int>(i),
            font, WS_EX_CLIENTEDGE);
  }
  OkCancelButtons(dialog, 176, 165, font);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(GetDlgItem(dialog, kIdEdit));
  RunInputBox(dialog, owner, state, font);
  // Copied as typed, without a check of the hotkeys.
  if (state.ok) texts = state.texts;
  return state.ok;
}

// A check box and a field of milliseconds for each edit.
bool Win32Dialogs::ChooseTidy(const std::string& macroName, TTidyChoices& choices) {
  InputBoxState state;
  HWND dialog = CreateInputBox("Tidy", 345, 150, owner, state);
  HFONT font = DialogFont(11);
  // SS_NOPREFIX shows an & in the macro's name as it is, instead of underlining the next letter.
  Control(dialog, "STATIC", "Tidy " + macroName + ":", SS_NOPREFIX, 8, 8, 329, 13, kIdPrompt, font);
  // The order of the rows is the order of checks[] and texts[] when the answer is read back below.
  // `ms` refers to the strings in `choices`, which are not changed while the dialog is open.
  const struct {
    const char* what;
    bool checked;
    const std::string& ms;
  } rows[] = {{"Shorten every pause longer than", choices.capPauses, choices.maxPause},
              {"Thin pointer moves to one every", choices.thinMoves, choices.thinInterval}};
  for (int i = 0; i < 2; ++i) {
    const int top = 30 + i * 26;
    HWND box = Control(dialog, "BUTTON", rows[i].what, WS_TABSTOP | BS_AUTOCHECKBOX, 8, top + 2, 262, 17, kIdCheck + i,
                       font);
    SendMessageA(box, BM_SETCHECK, rows[i].checked ? BST_CHECKED : BST_UNCHECKED, 0);
    HWND field = Control(dialog, "EDIT", rows[i].ms, WS_TABSTOP | ES_AUTOHSCROLL, 274, top, 45, 21, kIdEdit + i, font,
                         WS_EX_CLIENTEDGE);
    // The starting state; from here on InputBoxProc switches the field with each click on its box.
    EnableWindow(field, rows[i].checked);
    Control(dialog, "STATIC", "ms", 0, 323, top + 4, 18, 13, 0, font);
  }
  Control(dialog, "STATIC", "The last move before a click stays. The version before is kept as " + macroName + ".bak.",
          SS_NOPREFIX, 8, 84, 329, 28, 0, font);
  OkCancelButtons(dialog, 176, 117, font);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(GetDlgItem(dialog, kIdCheck));
  RunInputBox(dialog, owner, state, font);
  if (!state.ok) return false;
  // The text of a field that is turned off is read as well, so an unchecked row keeps its number
  // for the next time.
  choices.capPauses = state.checks[0];
  choices.maxPause = state.texts[0];
  choices.thinMoves = state.checks[1];
  choices.thinInterval = state.texts[1];
  return true;
}

// A text field, or with `choices` a drop-down list that takes typing too.
bool Win32Dialogs::InputBox(const std::string& caption, const std::string& prompt, std::string& value,
                            const std::vector<std::string>* choices) {
  InputBoxState state;
  HWND dialog = CreateInputBox(caption, 273, 97, owner, state);
  HFONT font = DialogFont(11);
  Control(dialog, "STATIC", prompt, 0, 8, 8, 257, 13, kIdPrompt, font);
  // For the drop-down list the height of 160 includes the opened list, not just the field. Both
  // kinds carry kIdEdit, so InputBoxProc reads either by its window text.
  HWND edit = choices == nullptr
                  ? Control(dialog, "EDIT", value, WS_TABSTOP | ES_AUTOHSCROLL, 8, 26, 257, 21, kIdEdit, font,
                            WS_EX_CLIENTEDGE)
                  : Control(dialog, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 8, 26,
                            257, 160, kIdEdit, font);
  if (choices != nullptr) {
    for (const std::string& choice : *choices)
      SendMessageW(edit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(choice).c_str()));
    // Set as text rather than as a selection, since the value need not be one of the choices.
    SetWindowTextW(edit, Widen(value).c_str());
  }
  OkCancelButtons(dialog, 104, 62, font);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(edit);
  // Everything is selected, so typing replaces the old value. A combo box has its own message for
  // this, with start and end packed into one parameter.
  if (choices == nullptr)
    SendMessageW(edit, EM_SETSEL, 0, -1);
  else
    SendMessageW(edit, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  RunInputBox(dialog, owner, state, font);
  if (state.ok) value = state.text;
  return state.ok;
}

}  // namespace kestrow::win32
