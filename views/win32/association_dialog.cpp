/*
 * Shows the form model TfmFileAss as a modal Win32 window and returns the model's ModalResult.
 * ShowAssociationWindow builds the window and its controls, then hands the `done` flag of a
 * DialogState to RunModal. DialogProc finds the same DialogState through the window's user data,
 * copies the check box into the model before each click handler, and lets the handler's answer
 * decide whether the dialog ends. The state lives on the stack of ShowAssociationWindow, so the
 * window has to be destroyed before that function returns.
 */
#include <algorithm>
#include <cstring>

#include "ui/file_ass_dialog.h"
#include "views/win32/modal.h"
#include "ui/layout.h"
#include "views/win32/dialogs.h"

namespace kestrow::win32 {
namespace {

constexpr const char* kClassName = "TfmFileAss";
constexpr int kIdCheck = 10, kIdLabel1 = 11, kIdLabel2 = 12, kIdBevel = 13;

// Shared by DialogProc and ShowAssociationWindow for one showing. `check` also works as a gate:
// while it is null, DialogProc leaves messages to the system.
struct DialogState {
  TfmFileAss* form;
  bool done = false;
  bool activated = false;
  HWND check = nullptr;
};

// Control to model. It has to run before a click handler, which would otherwise see the check box
// as it was at activation.
void PullCheckBox(DialogState& s) {
  s.form->cbMCR.Checked = SendMessageA(s.check, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages arrive while the window and its controls are still being made; the form is not to be
  // told of them before the controls exist.
  if (s == nullptr || s->check == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !s->activated) {
        // Set before the call, so that an activation arriving while FormActivate runs does not
        // start it again.
        s->activated = true;
        s->form->FormActivate();
        // Model to control, after FormActivate, which may have changed Checked.
        SendMessageA(s->check, BM_SETCHECK, s->form->cbMCR.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        PullCheckBox(*s);
        // False keeps the dialog open: the form may refuse to end.
        s->done = s->form->ClickOk();
        return 0;
      }
      if (LOWORD(wParam) == IDCANCEL) {  // the Cancel button or Escape
        PullCheckBox(*s);
        s->done = s->form->ClickCancel();
        return 0;
      }
      break;
    case WM_CLOSE:
      PullCheckBox(*s);
      s->done = s->form->ClickCloseBox();
      // Not passed on to DefWindowProcA, which would destroy the window while the modal loop still
      // uses it.
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

TModalResult ShowAssociationWindow(TfmFileAss& form, HWND owner) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DialogProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
    registered = true;
  }
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  const SIZE size = WindowSizeForClient(layout::kAssocClientWidth, layout::kAssocClientHeight, style, exStyle, false);
  // Centred over the main window; on the screen while there is none.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner != nullptr && IsWindowVisible(owner)) GetWindowRect(owner, &area);
  // For an owner from 100 to 900 and a dialog 300 wide: 100 + (800 - 300) / 2 = 350.
  const int x = area.left + (area.right - area.left - size.cx) / 2;
  const int y = area.top + (area.bottom - area.top - size.cy) / 2;

  DialogState state{&form};
  HWND dialog = CreateWindowExA(exStyle, kClassName, TfmFileAss::kCaption, style, x, y, size.cx, size.cy, owner,
                                nullptr, GetModuleHandleA(nullptr), &state);
  HFONT font = DialogFont(layout::kAssocFontHeight);
  const auto& b = layout::kAssocBevel;
  Control(dialog, "STATIC", "", SS_ETCHEDFRAME, b.left, b.top, b.width, b.height, kIdBevel, font);
  // Labels and the check box size themselves to their text, as they would
  // with the font they were laid out for.
  HDC dc = GetDC(dialog);
  // Text is measured in the font of the DC, so the dialog's font is selected for the measuring and
  // the old one put back before the DC is released.
  HGDIOBJ old = SelectObject(dc, font);
  // textRoom: how much wider than its text a self-sizing control is; -1
  // keeps the laid-out width.
  auto place = [&](const layout::ControlSpec& c, const char* cls, DWORD st, int id, int textRoom) {
    SIZE text{};
    GetTextExtentPoint32A(dc, c.caption, static_cast<int>(std::strlen(c.caption)), &text);
    // Never narrower than laid out: a width of 100 with a text of 130 and textRoom 20 gives 150,
    // with a text of 60 it stays 100.
    const int width = textRoom < 0 ? c.rect.width : std::max(c.rect.width, static_cast<int>(text.cx) + textRoom);
    return Control(dialog, cls, c.caption, st, c.rect.left, c.rect.top, width, c.rect.height, id, font);
  };
  place(layout::kAssocLabel1, "STATIC", 0, kIdLabel1, 0);
  place(layout::kAssocLabel2, "STATIC", 0, kIdLabel2, 0);
  HWND check = place(layout::kAssocCheck, "BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, kIdCheck, 20);
  HWND ok = place(layout::kAssocOk, "BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, -1);  // Enter
  HWND cancel = place(layout::kAssocCancel, "BUTTON", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, -1);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  EnableWindow(ok, form.btOk.Enabled);
  EnableWindow(cancel, form.btCancel.Enabled);
  if (!form.CloseCommand) {
    if (HMENU system = GetSystemMenu(dialog, FALSE)) DeleteMenu(system, SC_CLOSE, MF_BYCOMMAND);
  }
  // Opens the gate in DialogProc. It has to come before ShowWindow, whose WM_ACTIVATE runs
  // FormActivate.
  state.check = check;

  // The focus shows from the start, not only once the keyboard moved it.
  SendMessageA(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  SetFocus(check);
  RunModal(dialog, owner, state.done);
  // The window goes first, as its controls still use the font.
  DestroyWindow(dialog);
  DeleteObject(font);
  return form.ModalResult;
}

}  // namespace kestrow::win32
