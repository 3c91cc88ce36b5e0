// The program's one window in the person's desktop session, as the
// program's other copies meet it: a start with files hands them to it, a
// run from the command line lets it know it goes on beside it, and any copy
// may read which hotkeys it holds.
//
// Only the person's own processes of the same session reach it (Linux: a
// socket and lock files in the session's runtime folder, which only its
// owner may enter; Windows: named objects of the session, named after the
// person's account, and a message to the window). What comes through is a
// message of text for the logic above to check; the machine gives it no
// meaning.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrow {

class ISessionWindow {
 public:
  virtual ~ISessionWindow() = default;

  // The longest message a copy hands over.
  static constexpr std::size_t kMaxMessage = 1 << 20;

  // ---- The window's side

  // Makes this process the session's window, for as long as it lives.
  // False while a window of another process holds the place; a place left
  // by a copy that ended without letting go (it crashed) is taken over.
  // Where the session offers no place (no private runtime folder), true:
  // there is nothing to hand over to.
  virtual bool Claim() = 0;
  // What the window tells the copies that look for it (the hotkeys it
  // holds), in place of what it told before.
  virtual void Publish(const std::string& status) = 0;
  // Called on the program's thread with each message a copy sent (the view
  // hands it on from the toolkit's loop).
  std::function<void(const std::string& message)> OnMessage;
  // Whether a run from the command line goes on beside the window, in
  // another process.
  virtual bool CommandLineRunGoesOn() = 0;

  // ---- Another copy's side

  struct TOpenWindow {
    std::uint32_t process = 0;
    std::string status;  // what it published; empty before it did
  };
  // The window open in this session, if there is one.
  virtual std::optional<TOpenWindow> Find() = 0;
  // Hands a message (at most kMaxMessage bytes) to the window open in this
  // session, which may then come forward; false when no window took it.
  virtual bool Send(const std::string& message) = 0;
  // Tells the window, for as long as this process lives, that a run from
  // the command line goes on beside it.
  virtual void MarkCommandLineRun() = 0;
};

}  // namespace kestrow
