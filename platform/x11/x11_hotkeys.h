// Global hotkeys on X11: a passive key grab on the root window for each
// chord, taken also with Num Lock, Caps Lock and both, so that the chord
// works whatever those locks are. The grabs live on the input system's
// control connection; its loop hands each event read there to Handle().
#pragma once

#include <array>

#include "platform/hotkeys.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace kestrow::x11 {

class X11Hotkeys : public IGlobalHotkeys {
 public:
  explicit X11Hotkeys(Display* display);
  ~X11Hotkeys() override;
  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  // False also when the keyboard has no key for the chord.
  bool Register(THotkeyAction action, const THotkey& hotkey) override;
  void UnregisterAll() override;

  // An event read from the connection: true when it was a press or release
  // of a grabbed chord (then it is the hotkeys' own). A press calls
  // OnHotkey once the chord's keys are all up (the raw key events the
  // connection also reads tell when to look); auto-repeat does not.
  bool Handle(const XEvent& event);

  // Whether a press of `keycode` may set off a grab: the playback then sends
  // it through ReleasedFor(), so that it reaches the window with the focus
  // as the macro meant and no hotkey acts on it.
  bool Grabs(unsigned keycode) const;
  // Lets go of the grabs of `keycode`, calls `send` (which must carry the
  // press out on the same connection) and takes the grabs again: outside
  // that moment the person's chord is a hotkey as before.
  template <typename Send>
  void ReleasedFor(unsigned keycode, Send send) {
    LetGo(keycode);
    try {
      send();
    } catch (...) {
      TakeAgain(keycode);
      throw;
    }
    TakeAgain(keycode);
  }

 private:
  struct Grab {
    unsigned keycode = 0;  // 0: none
    unsigned modifiers = 0;
    bool down = false;
  };
  void Ungrab(Grab& grab);
  // The grab's requests, with and without the lock modifiers; a grab
  // refused (another client took it) comes back false.
  void UngrabRequests(const Grab& grab);
  bool GrabRequests(const Grab& grab);
  void LetGo(unsigned keycode);
  void TakeAgain(unsigned keycode);
  bool ChordHeld(unsigned keycode) const;
  bool Take(const XEvent& event);  // a grabbed chord's own event

  int pending_ = -1;  // the action pressed and not called yet
  unsigned pendingKey_ = 0;

  Display* display_;
  unsigned numLock_;
  std::array<Grab, kHotkeyActionCount> grabs_{};
};

}  // namespace kestrow::x11
