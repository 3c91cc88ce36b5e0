// The session's window on Linux (platform/session_window.h), in the
// session's runtime folder: $XDG_RUNTIME_DIR where it is the person's own
// and no one else may enter it, else a folder of the person's own in /tmp,
// made so when the window or a run is to put something there (none, and so
// no meeting, where neither is safe). Each display has its own files, named
// after it:
//
//   kestrow-<display>.lock    the window holds a write lock on it for as long
//                             as it lives; the system lets go of it when the
//                             window's process ends, however it ends
//   kestrow-<display>.socket  where the window takes messages: readable and
//                             writable by the person alone, and each peer's
//                             user checked
//   kestrow-<display>.status  the window's process and what it published
//   kestrow-<display>.runs    each run from the command line holds a read
//                             lock on it while it lasts
#pragma once

#include <string>

#include "platform/session_window.h"

namespace kestrow::posix {

class PosixSessionWindow : public ISessionWindow {
 public:
  // `display`: the session's ($WAYLAND_DISPLAY, else $DISPLAY) where empty;
  // `runtimeFolder`: where the files go (empty: the session's).
  explicit PosixSessionWindow(std::string display = {}, std::string runtimeFolder = {});
  ~PosixSessionWindow() override;
  PosixSessionWindow(const PosixSessionWindow&) = delete;
  PosixSessionWindow& operator=(const PosixSessionWindow&) = delete;

  bool Claim() override;
  void Publish(const std::string& status) override;
  bool CommandLineRunGoesOn() override;
  std::optional<TOpenWindow> Find() override;
  bool Send(const std::string& message) override;
  void MarkCommandLineRun() override;

  // The window's socket, for the toolkit's loop to watch (-1: none); when
  // it is readable, Accept() takes every message waiting and hands each
  // to OnMessage.
  int ListeningDescriptor() const { return listening_; }
  void Accept();

  // The folder the files are in (it may not be there yet); empty once it
  // was found not to be safe.
  const std::string& Folder() const { return folder_; }

 private:
  // Whether the folder is the person's alone, made first where `make`.
  bool Usable(bool make);
  std::string Path(const char* suffix) const;
  // Whether some process holds a lock on the file that conflicts with
  // `type` (F_WRLCK: any lock at all).
  bool Locked(const std::string& file, short type) const;

  std::string folder_, name_;
  bool claimed_ = false;
  int lock_ = -1, listening_ = -1, runs_ = -1;
};

}  // namespace kestrow::posix
