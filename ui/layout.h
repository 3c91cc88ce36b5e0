// Where everything stands in the program's windows, in client pixels, and
// what it says: one table for every view.
#pragma once

namespace kestrow::layout {

struct Rect {
  int left, top, width, height;
};

struct ControlSpec {
  Rect rect;
  const char* caption;
  const char* tooltip;  // nullptr: none
};

// The main window: a single fixed border, client area 606 x 129.
inline constexpr int kMainLeft = 237, kMainTop = 253, kMainClientWidth = 606, kMainClientHeight = 129;
inline constexpr const char* kMainFontName = "MS Sans Serif";
inline constexpr int kMainFontHeight = 10;

inline constexpr ControlSpec kRecordButton{{531, 0, 74, 21}, "&Record", nullptr};
inline constexpr ControlSpec kStopButton{{530, 20, 75, 23}, "&Stop", nullptr};
inline constexpr ControlSpec kPlayButton{{530, 42, 75, 21}, "&Play", nullptr};
inline constexpr ControlSpec kAddButton{{530, 62, 75, 23}, "&Add", "Add file to playlist"};
inline constexpr ControlSpec kClearButton{{530, 84, 75, 23}, "&Clear", nullptr};
inline constexpr ControlSpec kStringGrid{{2, 0, 529, 127}, "", nullptr};
inline constexpr ControlSpec kSpinEdit{{530, 106, 75, 22}, "", "Loop"};

inline constexpr int kGridColumnWidths[4] = {17, 411, 46, 34};
inline constexpr int kGridRowHeight = 14;

// Menu captions; "&" marks the access key, here and on the buttons.
inline constexpr const char* kFileMenu = "&File";
inline constexpr const char* kNewItem = "&New";
inline constexpr const char* kOpenItem = "&Open";
inline constexpr const char* kExitItem = "&Exit";
inline constexpr const char* kViewMenu = "&View";
inline constexpr const char* kPlaylistItem = "&Playlist";
inline constexpr const char* kSpeedItem = "&Speed";
inline constexpr const char* kStopOnInputItem = "Stop on my &input";
inline constexpr const char* kFollowWindowsItem = "&Follow windows";
// The File menu's shortcuts, as ui/hotkeys.h reads a chord.
inline constexpr const char* kNewShortcut = "Ctrl+N";
inline constexpr const char* kOpenShortcut = "Ctrl+O";
inline constexpr const char* kExitShortcut = "Ctrl+Q";

// The file association dialog: client area 349 x 138, centred.
inline constexpr int kAssocClientWidth = 349, kAssocClientHeight = 138;
inline constexpr int kAssocFontHeight = 11;
inline constexpr Rect kAssocBevel{8, 12, 199, 119};
inline constexpr ControlSpec kAssocLabel2{{80, 30, 49, 13}, "Macro File", nullptr};
inline constexpr ControlSpec kAssocLabel1{{12, 6, 48, 13}, "File Types", nullptr};
inline constexpr ControlSpec kAssocOk{{218, 78, 122, 24}, "OK", nullptr};
inline constexpr ControlSpec kAssocCancel{{218, 107, 122, 24}, "Cancel", nullptr};
inline constexpr ControlSpec kAssocCheck{{16, 28, 43, 17}, "MCR", nullptr};

}  // namespace kestrow::layout
