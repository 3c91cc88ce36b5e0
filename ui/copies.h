// Copies of Kestrow that meet in one desktop session, over the session's
// window of the machine (platform/session_window.h):
//
// - One window per session. A start of the window while one is open hands
//   its files to that one, as full names, and ends; the open window adds
//   them to its playlist as it adds its own command line's and comes
//   forward (during a run or a recording they wait for its end, so that
//   nothing takes the run's keys). A start without files brings it forward.
//   What comes through is only file names for the playlist: it never
//   starts a run or a command.
// - The window tells which hotkeys it holds, so that another copy tells
//   "held by Kestrow's window (process N)" from "held by another program".
// - A run from the command line (--play, --record) marks itself for as
//   long as it lasts; the window's hotkeys then start nothing, so that
//   they never start a second run into it.
//
// --play, --record, --doctor and the text commands never hand over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/path_style.h"
#include "platform/session_window.h"
#include "ui/hotkeys.h"

namespace kestrow {

enum class TWindowStart {
  OwnWindow,   // this start is the session's window (or no window takes its files)
  HandedOver,  // the open window took the files: this start ends
};

// A start of the window with the files named on its command line:
// claims the session's window, or hands the files to the one open.
// `currentDirectory` is the start's own, for names that are not full.
TWindowStart StartWindow(ISessionWindow& session, const std::vector<std::string>& files,
                         const std::string& currentDirectory, PathStyle style);

// The message a start hands over: its files as full names, names without
// a folder (or with a relative one) taken from `currentDirectory`.
std::string OpenMessage(const std::vector<std::string>& files, const std::string& currentDirectory, PathStyle style);
// The files of such a message, each a full name, in order; nothing when it
// is no such message (or longer than a message may be). A name that is not
// full is passed over: the window's current folder is not the sender's.
std::optional<std::vector<std::string>> FilesOfOpenMessage(const std::string& message, PathStyle style);

// Whether a name names its folder from a root: "/x" on Linux; "C:\x" or
// "\\server\share\x" on Windows.
bool IsFullName(const std::string& name, PathStyle style);

// The window open in this session and the chords it holds, as it tells
// them; nothing when there is none.
struct TKestrowWindow {
  std::uint32_t process = 0;
  THotkeys hotkeys{};
};
std::optional<TKestrowWindow> OpenKestrowWindow();
// The process of that window when it holds `chord`; 0 when it does not
// (or there is none).
std::uint32_t WindowHolding(const std::optional<TKestrowWindow>& window, const THotkey& chord);

// The window tells the other copies which chords it holds.
void PublishWindowHotkeys(const THotkeys& held);

// A run from the command line marks itself, for as long as it lasts.
void MarkCommandLineRun();
// The window asks whether such a run goes on beside it.
bool CommandLineRunBesideWindow();

}  // namespace kestrow
