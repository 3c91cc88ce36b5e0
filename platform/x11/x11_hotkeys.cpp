#include "platform/x11/x11_hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <utility>

#include "platform/x11/keymap.h"

namespace kestrow::x11 {
namespace {

constexpr unsigned kChordModifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

// A grab another client holds comes back as BadAccess; the X library
// reports it to one process-wide handler, set only around the grab.
bool grabRefused = false;
int OnGrabError(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) grabRefused = true;
  return 0;
}

}  // namespace

X11Hotkeys::X11Hotkeys(Display* display) : display_(display) {
  // The modifier Num Lock sets, by the keyboard map (Mod2 on most).
  numLock_ = XkbKeysymToModifiers(display_, XK_Num_Lock);
  if (numLock_ == 0) numLock_ = Mod2Mask;
  // A held chord repeats as presses alone, which are told from new ones.
  XkbSetDetectableAutoRepeat(display_, True, nullptr);
}

X11Hotkeys::~X11Hotkeys() { UnregisterAll(); }

void X11Hotkeys::UngrabRequests(const Grab& grab) {
  const Window root = DefaultRootWindow(display_);
  for (unsigned locks : {0u, static_cast<unsigned>(LockMask), numLock_, LockMask | numLock_})
    XUngrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers | locks, root);
}

bool X11Hotkeys::GrabRequests(const Grab& grab) {
  const Window root = DefaultRootWindow(display_);
  XSync(display_, False);
  grabRefused = false;
  XErrorHandler previous = XSetErrorHandler(OnGrabError);
  for (unsigned locks : {0u, static_cast<unsigned>(LockMask), numLock_, LockMask | numLock_})
    XGrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
  XSync(display_, False);
  XSetErrorHandler(previous);
  return !grabRefused;
}

void X11Hotkeys::Ungrab(Grab& grab) {
  if (grab.keycode == 0) return;
  UngrabRequests(grab);
  XFlush(display_);
  grab = {};
}

bool X11Hotkeys::Grabs(unsigned keycode) const {
  return keycode != 0 &&
         std::any_of(grabs_.begin(), grabs_.end(), [&](const Grab& grab) { return grab.keycode == keycode; });
}

// The server carries out a connection's requests in order, XTEST's fake
// input at once: a press sent between the two reaches the window with the
// focus, as the key without a grab would.
void X11Hotkeys::LetGo(unsigned keycode) {
  for (const Grab& grab : grabs_)
    if (grab.keycode != 0 && grab.keycode == keycode) UngrabRequests(grab);
}

void X11Hotkeys::TakeAgain(unsigned keycode) {
  for (Grab& grab : grabs_) {
    if (grab.keycode == 0 || grab.keycode != keycode) continue;
    // Taken by another client in that moment: the hotkey is gone.
    if (!GrabRequests(grab)) Ungrab(grab);
  }
}

bool X11Hotkeys::Register(THotkeyAction action, const THotkey& hotkey) {
  Grab& grab = grabs_[static_cast<std::size_t>(action)];
  Ungrab(grab);
  if (hotkey.Off()) return true;
  const KeyCode keycode = XKeysymToKeycode(display_, KeysymOfVirtualKey(hotkey.key));
  if (keycode == 0) return false;
  Grab wanted;
  wanted.keycode = keycode;
  wanted.modifiers = (hotkey.ctrl ? ControlMask : 0u) | (hotkey.shift ? ShiftMask : 0u) | (hotkey.alt ? Mod1Mask : 0u) |
                     (hotkey.win ? Mod4Mask : 0u);
  grab = wanted;
  if (GrabRequests(grab)) return true;
  Ungrab(grab);  // the variants that were granted
  return false;
}

void X11Hotkeys::UnregisterAll() {
  for (Grab& grab : grabs_) Ungrab(grab);
  pending_ = -1;
}

bool X11Hotkeys::ChordHeld(unsigned keycode) const {
  char keys[32];
  XQueryKeymap(display_, keys);
  auto down = [&](unsigned code) { return code != 0 && code < 256 && (keys[code / 8] & (1 << (code % 8))) != 0; };
  if (down(keycode)) return true;
  for (KeySym sym : {XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R, XK_Shift_L, XK_Shift_R, XK_Super_L, XK_Super_R,
                     XK_Meta_L, XK_Meta_R})
    if (down(XKeysymToKeycode(display_, sym))) return true;
  return false;
}

bool X11Hotkeys::Handle(const XEvent& event) {
  const bool mine = Take(event);
  if (pending_ >= 0 && !ChordHeld(pendingKey_)) {
    const auto action = static_cast<THotkeyAction>(std::exchange(pending_, -1));
    if (OnHotkey) OnHotkey(action);
  }
  return mine;
}

bool X11Hotkeys::Take(const XEvent& event) {
  if (event.type != KeyPress && event.type != KeyRelease) return false;
  const XKeyEvent& key = event.xkey;
  for (std::size_t i = 0; i < grabs_.size(); ++i) {
    Grab& grab = grabs_[i];
    if (grab.keycode == 0 || key.keycode != grab.keycode) continue;
    if (event.type == KeyRelease) {
      grab.down = false;
      return true;
    }
    if ((key.state & kChordModifiers) != grab.modifiers) continue;
    if (grab.down) return true;  // auto-repeat
    grab.down = true;
    pending_ = static_cast<int>(i);
    pendingKey_ = grab.keycode;
    return true;
  }
  return false;
}

}  // namespace kestrow::x11
