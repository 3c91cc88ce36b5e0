/* Where a player's time goes, for bench/timing/breakdown.sh: preloaded into
 * a player (LD_PRELOAD), it notes with CLOCK_MONOTONIC, the clock the X
 * server stamps its events with, when the player arms its timer and for
 * when (timerfd_settime, clock_nanosleep), when its main thread wakes from
 * waiting (poll, clock_nanosleep) and when it writes to the X connection
 * (writev, sendmsg), and writes the notes to $WAKE_TRACE_OUT at exit.
 * Notes: "nanoseconds kind value", kinds A (armed: deadline), P (woke),
 * W (written: bytes * 1000 + descriptor). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

enum { kCapacity = 1 << 21 };
static struct {
  long long time, value;
  char kind;
} notes[kCapacity];
static int count;

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void Note(long long time, char kind, long long value) {
  const int i = __atomic_fetch_add(&count, 1, __ATOMIC_RELAXED);
  if (i >= kCapacity) return;
  notes[i].time = time;
  notes[i].kind = kind;
  notes[i].value = value;
}

static void* Real(const char* name) { return dlsym(RTLD_NEXT, name); }

int timerfd_settime(int fd, int flags, const struct itimerspec* value, struct itimerspec* old) {
  static int (*real)(int, int, const struct itimerspec*, struct itimerspec*);
  if (real == NULL) real = Real("timerfd_settime");
  const long long now = Now();
  const long long v = value->it_value.tv_sec * 1000000000LL + value->it_value.tv_nsec;
  Note(now, 'A', (flags & TFD_TIMER_ABSTIME) ? v : v != 0 ? now + v : 0);
  return real(fd, flags, value, old);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remain) {
  static int (*real)(clockid_t, int, const struct timespec*, struct timespec*);
  if (real == NULL) real = Real("clock_nanosleep");
  const long long now = Now();
  const long long v = request->tv_sec * 1000000000LL + request->tv_nsec;
  Note(now, 'A', (flags & TIMER_ABSTIME) ? v : now + v);
  const int result = real(clock, flags, request, remain);
  if (gettid() == getpid()) Note(Now(), 'P', result);
  return result;
}

int poll(struct pollfd* fds, nfds_t n, int timeout) {
  static int (*real)(struct pollfd*, nfds_t, int);
  if (real == NULL) real = Real("poll");
  const int result = real(fds, n, timeout);
  if (gettid() == getpid()) Note(Now(), 'P', result);
  return result;
}

ssize_t writev(int fd, const struct iovec* iov, int n) {
  static ssize_t (*real)(int, const struct iovec*, int);
  if (real == NULL) real = Real("writev");
  long long bytes = 0;
  for (int i = 0; i < n; ++i) bytes += (long long)iov[i].iov_len;
  Note(Now(), 'W', bytes * 1000 + fd);
  return real(fd, iov, n);
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags) {
  static ssize_t (*real)(int, const struct msghdr*, int);
  if (real == NULL) real = Real("sendmsg");
  long long bytes = 0;
  for (size_t i = 0; i < message->msg_iovlen; ++i) bytes += (long long)message->msg_iov[i].iov_len;
  Note(Now(), 'W', bytes * 1000 + fd);
  return real(fd, message, flags);
}

__attribute__((destructor)) static void Save(void) {
  const char* path = getenv("WAKE_TRACE_OUT");
  FILE* out = path != NULL ? fopen(path, "w") : NULL;
  if (out == NULL) return;
  for (int i = 0; i < count && i < kCapacity; ++i) fprintf(out, "%lld %c %lld\n", notes[i].time, notes[i].kind, notes[i].value);
  fclose(out);
}
