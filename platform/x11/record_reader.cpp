#include "platform/x11/record_reader.h"

#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace kestrow::x11 {
namespace {

thread_local RecordReader* readingHere = nullptr;

void OnIntercepted(XPointer closure, XRecordInterceptData* data) {
  reinterpret_cast<RecordReader*>(closure)->Intercepted(data->category, data->data, data->data_len * 4u);
  XRecordFreeData(data);
}

}  // namespace

RecordReader::RecordReader(Display* data, unsigned long context, int notifyFd) : data_(data), notifyFd_(notifyFd) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) return;
  if (!XRecordEnableContextAsync(data_, context, OnIntercepted, reinterpret_cast<XPointer>(this))) return;
  XFlush(data_);
  thread_ = std::thread([this] { Run(); });
}

RecordReader::~RecordReader() {
  if (thread_.joinable()) {
    std::unique_lock lock(mutex_);
    stop_ = true;
    Wake();
    changed_.wait(lock, [&] { return finished_ || lost_; });
    lock.unlock();
    // A reader that lost the connection stays where it stopped, inside the
    // X library, until the program ends.
    if (lost_)
      thread_.detach();
    else
      thread_.join();
  }
  if (wakeFd_ >= 0 && !lost_) close(wakeFd_);
}

RecordReader* RecordReader::OnThisThread() { return readingHere; }

void RecordReader::Intercepted(int category, const unsigned char* bytes, std::size_t size) {
  if (category == XRecordFromServer) {
    if (const std::optional<DeviceEvent> event = ParseWireEvent(bytes, size)) batch_.push_back(*event);
  } else if (category == XRecordEndOfData) {
    endSeen_ = true;
  }
}

void RecordReader::Run() {
  readingHere = this;
  struct Finished {
    RecordReader& reader;
    ~Finished() {
      const std::lock_guard lock(reader.mutex_);
      reader.finished_ = true;
      reader.changed_.notify_all();
    }
  } finished{*this};
  // Ahead of the programs beside it where the system grants it (an
  // ordinary user needs a real-time limit for it): on a busy machine a
  // reader that waits a few milliseconds for a processor is behind a burst.
  sched_param priority{};
  priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);  // refused: it reads as any thread
  pollfd fds[2] = {{ConnectionNumber(data_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  for (;;) {
    std::uint64_t asked = 0;
    {
      const std::lock_guard lock(mutex_);
      if (stop_) return;
      asked = drainsAsked_;
    }
    // Everything the connection holds now, and whatever the server writes
    // meanwhile.
    XRecordProcessReplies(data_);
    bool got = false;
    {
      const std::lock_guard lock(mutex_);
      got = !batch_.empty();
      if (events_.empty())
        events_.swap(batch_);
      else
        events_.insert(events_.end(), batch_.begin(), batch_.end());
      batch_.clear();
      drainsDone_ = asked;
      ended_ = endSeen_;
    }
    changed_.notify_all();
    if (got) Notify();
    if (endSeen_) return;  // the connection carries nothing more of this context
    while (poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t n = 0;
      [[maybe_unused]] auto taken = read(wakeFd_, &n, sizeof n);
    }
  }
}

void RecordReader::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
}

void RecordReader::Notify() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(notifyFd_, &one, sizeof one);
}

std::vector<DeviceEvent> RecordReader::Take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

void RecordReader::Drain() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  const std::uint64_t wanted = ++drainsAsked_;
  Wake();
  changed_.wait_for(lock, std::chrono::seconds(1), [&] { return drainsDone_ >= wanted || ended_ || lost_; });
}

bool RecordReader::AwaitEnd(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return ended_ || lost_; }) && ended_;
}

bool RecordReader::Lost() const {
  const std::lock_guard lock(mutex_);
  return lost_;
}

void RecordReader::Lose() {
  Notify();
  {
    // Once it is seen, the reader may go: nothing here is touched after.
    const std::lock_guard lock(mutex_);
    lost_ = true;
    changed_.notify_all();
  }
  for (;;) pause();
}

}  // namespace kestrow::x11
