#include "views/win32/dialogs.h"

#include <commdlg.h>

#include <array>
#include <cstring>

#include "ui/hotkeys.h"
#include "views/win32/modal.h"

namespace kestrow::win32 {

// ---- Dialogs

void Win32Dialogs::ShowMessageOk(const std::string& text, TMsgDlgType type) {
  const char* caption = "Information";
  UINT icon = MB_ICONINFORMATION;
  switch (type) {
    case TMsgDlgType::Warning: caption = "Warning"; icon = MB_ICONWARNING; break;
    case TMsgDlgType::Error: caption = "Error"; icon = MB_ICONERROR; break;
    case TMsgDlgType::Confirmation: caption = "Confirm"; icon = MB_ICONQUESTION; break;
    case TMsgDlgType::Information: break;
  }
  MessageBoxA(owner, ForDisplay(text).c_str(), caption, MB_OK | icon);
}

bool Win32Dialogs::ShowWarningOnce(const std::string& text) {
  ShowMessageOk(text, TMsgDlgType::Warning);
  return false;  // a plain message box has no check box; shown each time
}

void Win32Dialogs::ShowError(const std::string& message) {
  MessageBoxA(owner, ForDisplay(message).c_str(), kApplicationTitle, MB_OK | MB_ICONERROR);
}

TModalResult Win32Dialogs::AskYesNo(const std::string& text) {
  switch (MessageBoxA(owner, ForDisplay(text).c_str(), "Warning", MB_YESNO | MB_ICONWARNING)) {
    case IDYES: return TModalResult::Yes;
    case IDNO: return TModalResult::No;
    default: return TModalResult::None;
  }
}

bool Win32Dialogs::OpenFiles(const TOpenDialogOptions& options, std::vector<std::string>& files) {
  std::string filter = options.filterName + '\0' + options.filterPattern + '\0' + '\0';
  std::string buffer(65536, '\0');
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  // A name typed without extension gets ".mcr".
  const std::string defaultExt = options.defaultExt.substr(options.defaultExt.rfind('.') + 1);
  ofn.lpstrDefExt = defaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | (options.allowMultiSelect ? OFN_ALLOWMULTISELECT : 0) |
              (options.pathMustExist ? OFN_PATHMUSTEXIST : 0) | (options.fileMustExist ? OFN_FILEMUSTEXIST : 0);
  if (!GetOpenFileNameA(&ofn)) return false;

  // One file: its full path. Several: the directory, then each name.
  std::vector<std::string> parts;
  for (const char* p = buffer.c_str(); *p != '\0'; p += std::strlen(p) + 1) parts.emplace_back(p);
  files.clear();
  if (parts.size() <= 1) {
    files = parts;
  } else {
    std::string dir = parts[0];
    if (dir.back() != '\\') dir += '\\';
    for (std::size_t i = 1; i < parts.size(); ++i) files.push_back(dir + parts[i]);
  }
  return !files.empty();
}

TModalResult Win32Dialogs::ShowModal(TfmFileAss& form) { return ShowAssociationWindow(form, owner); }

// ---- The input box

namespace {
constexpr int kIdPrompt = 100, kIdEdit = 101, kIdCheck = 120;

struct InputBoxState {
  bool done = false;
  bool ok = false;
  std::string text;
  std::array<std::string, kHotkeyActionCount> texts;  // the hotkeys dialog's fields, from kIdEdit on
  std::array<bool, 2> checks{};                        // the Tidy dialog's boxes, from kIdCheck on
};

LRESULT CALLBACK InputBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<InputBoxState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
      break;
    case WM_COMMAND:
      if (state != nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        state->ok = LOWORD(wParam) == IDOK;
        char buffer[1024];
        GetDlgItemTextA(hwnd, kIdEdit, buffer, sizeof buffer);
        state->text = buffer;
        for (std::size_t i = 0; i < state->texts.size(); ++i) {
          buffer[0] = '\0';
          GetDlgItemTextA(hwnd, kIdEdit + static_cast<int>(i), buffer, sizeof buffer);
          state->texts[i] = buffer;
        }
        for (std::size_t i = 0; i < state->checks.size(); ++i)
          state->checks[i] = IsDlgButtonChecked(hwnd, kIdCheck + static_cast<int>(i)) == BST_CHECKED;
        state->done = true;
        return 0;
      }
      // A box of the Tidy dialog turns its field on or off.
      if (LOWORD(wParam) >= kIdCheck && LOWORD(wParam) < kIdCheck + 2 && HIWORD(wParam) == BN_CLICKED) {
        const int i = LOWORD(wParam) - kIdCheck;
        EnableWindow(GetDlgItem(hwnd, kIdEdit + i), IsDlgButtonChecked(hwnd, kIdCheck + i) == BST_CHECKED);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (state != nullptr) state->done = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool InputBoxKey(HWND dialog, const MSG& msg) {
  if (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) {
    SendMessageA(dialog, WM_COMMAND, msg.wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
    return true;
  }
  return false;
}
}  // namespace

bool Win32Dialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return InputBox(caption, prompt, value, nullptr);
}

bool Win32Dialogs::ChooseSpeed(const std::vector<std::string>& choices, std::string& text) {
  return InputBox("Playback speed", "Times as fast as recorded (0.1 to 10):", text, &choices);
}

namespace {

void RegisterInputBoxClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = InputBoxProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "KestrowInputBox";
  RegisterClassA(&wc);
  registered = true;
}

// A modal input box window with a client area of w x h, centred on the
// screen; `state` is where its window procedure keeps what was typed.
HWND CreateInputBox(const std::string& caption, int w, int h, HWND owner, InputBoxState& state) {
  RegisterInputBoxClass();
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  const SIZE size = WindowSizeForClient(w, h, style, exStyle, false);
  const int x = (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2;
  return CreateWindowExA(exStyle, "KestrowInputBox", caption.c_str(), style, x, y, size.cx, size.cy, owner, nullptr,
                         GetModuleHandleA(nullptr), &state);
}

}  // namespace

// Three labelled fields, one for each action.
bool Win32Dialogs::EditHotkeys(std::array<std::string, kHotkeyActionCount>& texts) {
  InputBoxState state;
  HWND dialog = CreateInputBox("Hotkeys", 345, 175, owner, state);
  HFONT font = DialogFont(11);
  Control(dialog, "STATIC", "Chords that work anywhere on the desktop, such as Ctrl+Alt+Shift+R; Off turns one off.", 0,
          8, 8, 329, 28, kIdPrompt, font);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int top = 42 + static_cast<int>(i) * 28;
    Control(dialog, "STATIC", std::string(HotkeyActionName(static_cast<THotkeyAction>(i))) + ":", 0, 8, top + 4, 90, 13,
            0, font);
    Control(dialog, "EDIT", texts[i], WS_TABSTOP | ES_AUTOHSCROLL, 100, top, 237, 21, kIdEdit + static_cast<int>(i),
            font, WS_EX_CLIENTEDGE);
  }
  Control(dialog, "BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 176, 140, 75, 25, IDOK, font);
  Control(dialog, "BUTTON", "Cancel", WS_TABSTOP, 262, 140, 75, 25, IDCANCEL, font);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(GetDlgItem(dialog, kIdEdit));
  RunModal(dialog, owner, state.done, InputBoxKey);
  DestroyWindow(dialog);
  DeleteObject(font);
  if (state.ok) texts = state.texts;
  return state.ok;
}

// A check box and a field of milliseconds for each edit.
bool Win32Dialogs::ChooseTidy(const std::string& macroName, TTidyChoices& choices) {
  InputBoxState state;
  HWND dialog = CreateInputBox("Tidy", 345, 150, owner, state);
  HFONT font = DialogFont(11);
  Control(dialog, "STATIC", "Tidy " + macroName + ":", SS_NOPREFIX, 8, 8, 329, 13, kIdPrompt, font);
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
    EnableWindow(field, rows[i].checked);
    Control(dialog, "STATIC", "ms", 0, 323, top + 4, 18, 13, 0, font);
  }
  Control(dialog, "STATIC", "The last move before a click stays. The version before is kept as " + macroName + ".bak.",
          SS_NOPREFIX, 8, 84, 329, 28, 0, font);
  Control(dialog, "BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 176, 117, 75, 25, IDOK, font);
  Control(dialog, "BUTTON", "Cancel", WS_TABSTOP, 262, 117, 75, 25, IDCANCEL, font);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(GetDlgItem(dialog, kIdCheck));
  RunModal(dialog, owner, state.done, InputBoxKey);
  DestroyWindow(dialog);
  DeleteObject(font);
  if (!state.ok) return false;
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
  HWND edit = choices == nullptr
                  ? Control(dialog, "EDIT", value, WS_TABSTOP | ES_AUTOHSCROLL, 8, 26, 257, 21, kIdEdit, font,
                            WS_EX_CLIENTEDGE)
                  : Control(dialog, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 8, 26,
                            257, 160, kIdEdit, font);
  if (choices != nullptr) {
    for (const std::string& choice : *choices) SendMessageA(edit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.c_str()));
    SetWindowTextA(edit, value.c_str());
  }
  Control(dialog, "BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 104, 62, 75, 25, IDOK, font);
  Control(dialog, "BUTTON", "Cancel", WS_TABSTOP, 190, 62, 75, 25, IDCANCEL, font);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(edit);
  if (choices == nullptr)
    SendMessageA(edit, EM_SETSEL, 0, -1);
  else
    SendMessageA(edit, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  RunModal(dialog, owner, state.done, InputBoxKey);
  DestroyWindow(dialog);
  DeleteObject(font);
  if (state.ok) value = state.text;
  return state.ok;
}

}  // namespace kestrow::win32
