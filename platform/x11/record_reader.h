// The RECORD extension's data connection, read on a thread of its own for
// as long as a context is enabled on it.
//
// The server writes a recording client the device events it reports, often
// one or two at a time, so the connection's socket fills within a few hundred
// events that are not read. Then the server holds the rest back, and the X
// server drops whatever of it the context had buffered when it next flushes
// that client (its flush callback writes the context's buffer into the very
// output it is flushing): whole blocks of events are lost without a word. A
// program's loop may be busy for longer than that takes in a burst (a repaint,
// a dialog, the engine, another program sending input as fast as XTEST takes
// it), so the connection is read here, at once, and nothing else is done
// here: the events wait in memory until the loop takes them.
//
// The loop is told that there are events through `notifyFd` (an eventfd it
// watches); Take() hands them over, decoded but not yet translated (that
// needs the keyboard map, on the loop's own connection).
#pragma once

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/x11/input_translation.h"

typedef struct _XDisplay Display;

namespace kestrow::x11 {

class RecordReader {
 public:
  // Enables `context` on `data`, a connection that carries nothing else,
  // and starts reading it. Enabled() tells whether the server took it.
  RecordReader(Display* data, unsigned long context, int notifyFd);
  // Stops reading; the connection stays open (held by the reading thread,
  // where it was lost).
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  bool Enabled() const { return thread_.joinable(); }

  // The events read and not taken yet, in the server's order.
  std::vector<DeviceEvent> Take();

  // Returns once everything the server had written to the connection when
  // it was called has been read (or after a second, or at the end).
  void Drain();

  // Waits until the context's end (after the context was disabled) has come
  // through, at most `limit`; whether it came.
  bool AwaitEnd(std::chrono::milliseconds limit);

  // The connection failed on the reading thread (its events until then can
  // still be taken).
  bool Lost() const;

  // For the X library's handler of a lost connection: the reader whose
  // thread calls it, if any. Lose() tells the loop and never returns (the
  // X library ends the program when its handler returns); the loop's
  // thread takes it from there.
  static RecordReader* OnThisThread();
  [[noreturn]] void Lose();

  // For the RECORD callback, on the reading thread: one protocol element
  // (its category as RECORD numbers them, and its bytes).
  void Intercepted(int category, const unsigned char* bytes, std::size_t size);

 private:
  void Run();
  void Wake();
  void Notify();

  Display* data_;
  int notifyFd_;
  int wakeFd_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<DeviceEvent> events_;  // read, not taken
  std::uint64_t drainsAsked_ = 0, drainsDone_ = 0;
  bool stop_ = false, ended_ = false, lost_ = false;
  bool finished_ = false;  // the reading thread has returned

  // The reading thread's own, filled inside the X library's calls.
  std::vector<DeviceEvent> batch_;
  bool endSeen_ = false;
};

}  // namespace kestrow::x11
