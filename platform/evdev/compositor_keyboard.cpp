/*
 * Learns how the compositor repeats held keys over a short connection of its own. It takes three
 * round trips, each needing the answer of the one before: the registry names a seat, the seat
 * tells whether it has a keyboard, and the keyboard sends its repeat timing and keymap. The
 * listeners run only while Roundtrip dispatches events, and leave what they hear in one Session on
 * the caller's stack. A result is built only when all three trips succeeded; the teardown follows
 * either way.
 */
#include "platform/evdev/compositor_keyboard.h"

#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace kestrow::evdev {
namespace {

// Filled by the listeners, which get it as their data pointer, so it has to outlive the
// connection's last dispatch. The two Known flags tell an answer of zero from no answer: a rate of
// 0 is a valid reply.
struct Session {
  wl_seat* seat = nullptr;
  bool capabilitiesKnown = false;
  std::uint32_t capabilities = 0;
  wl_keyboard* keyboard = nullptr;
  bool repeatKnown = false;
  std::int32_t rate = 0, delay = 0;
  std::string keymap;
  int synced = 0;
};

// Monotonic, so a change of the wall clock neither stretches nor cuts the deadline.
std::int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* s = static_cast<Session*>(data);
  // Only the first seat announced is taken; later ones are passed over.
  if (s->seat != nullptr || std::strcmp(interface, wl_seat_interface.name) != 0) return;
  // At most version 5, and never above what the compositor offers: one at 7 is bound at 5, one at
  // 3 stays at 3 and is turned down later. The keyboard inherits this version, and kKeyboard has a
  // handler for each event it can then send.
  s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  auto* s = static_cast<Session*>(data);
  s->capabilities = capabilities;
  s->capabilitiesKnown = true;
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat = {Capabilities, SeatName};

void Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  auto* s = static_cast<Session*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      const char* text = static_cast<const char*>(map);
      // The size sent counts the closing NUL, so the text ends there, or at the size should the
      // NUL be absent.
      s->keymap.assign(text, strnlen(text, size));
      munmap(map, size);
    }
  }
  // The descriptor belongs to the receiver, so it is closed also for an unknown format or a failed
  // mapping.
  close(fd);
}
// Empty but needed: libwayland aborts the program on an event whose listener entry is null.
void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void Key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void RepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  auto* s = static_cast<Session*>(data);
  s->rate = rate;
  s->delay = delay;
  s->repeatKnown = true;
}
const wl_keyboard_listener kKeyboard = {Keymap, Enter, Leave, Key, Modifiers, RepeatInfo};

void Done(void* data, wl_callback* callback, std::uint32_t) {
  ++static_cast<Session*>(data)->synced;
  wl_callback_destroy(callback);
}
const wl_callback_listener kSync = {Done};

// Every request so far answered, by `deadline`; false when the compositor
// is too slow or goes away.
bool Roundtrip(wl_display* display, Session& s, std::int64_t deadline) {
  // The compositor answers in order, so once this sync's callback has run, the events caused by
  // earlier requests have been dispatched too.
  const int want = s.synced + 1;
  wl_callback_add_listener(wl_display_sync(display), &kSync, &s);
  while (s.synced < want) {
    // Reading can't be prepared while events wait in the queue, so these are dispatched first.
    // Once prepared, each way out must read or cancel.
    while (wl_display_prepare_read(display) != 0)
      if (wl_display_dispatch_pending(display) < 0) return false;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    const std::int64_t left = deadline - Now();
    // The time left is tested before the call because poll takes a negative timeout as no limit.
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
      wl_display_cancel_read(display);
      return false;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return false;
  }
  return true;
}

}  // namespace

std::optional<KeyRepeat> CompositorKeyRepeat(int timeoutMs) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return std::nullopt;  // wl_display_connect would try wayland-0
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return std::nullopt;
  // One deadline for all three trips: with 1000 ms, a first trip of 400 leaves 600 for the other
  // two.
  const std::int64_t deadline = Now() + timeoutMs;
  Session s;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &s);
  bool answered = Roundtrip(display, s, deadline) && s.seat != nullptr;
  if (answered) {
    wl_seat_add_listener(s.seat, &kSeat, &s);
    // The capability is tested before the keyboard is requested, since asking a seat that never
    // had one is a protocol error.
    answered = Roundtrip(display, s, deadline) && s.capabilitiesKnown &&
               (s.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && wl_seat_get_version(s.seat) >= 4;
  }
  if (answered) {
    s.keyboard = wl_seat_get_keyboard(s.seat);
    wl_keyboard_add_listener(s.keyboard, &kKeyboard, &s);
    answered = Roundtrip(display, s, deadline) && s.repeatKnown;
  }
  std::optional<KeyRepeat> repeat;
  if (answered) {
    repeat = KeyRepeat{};
    repeat->delayMs = std::max(s.delay, 0);
    repeat->rate = std::max(s.rate, 0);
    // The keys the keymap repeats; without a keymap, every key but the
    // modifiers and locks, as the usual keymaps have it.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    // An empty keymap, or one that xkbcommon can't compile, ends as null and so takes the fallback
    // by key code.
    xkb_keymap* keymap = context == nullptr || s.keymap.empty()
                             ? nullptr
                             : xkb_keymap_new_from_string(context, s.keymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                          XKB_KEYMAP_COMPILE_NO_FLAGS);
    // XKB numbers keys 8 above evdev: KEY_A is 30 here and 38 in the keymap. Code 0 is reserved
    // and stays unset.
    for (unsigned code = 1; code < repeat->keys.size(); ++code)
      repeat->keys.set(code, keymap != nullptr ? xkb_keymap_key_repeats(keymap, code + 8) != 0 : !IsModifierCode(code));
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (context != nullptr) xkb_context_unref(context);
  }
  // Proxies go before the display they belong to; those never obtained are still null.
  if (s.keyboard != nullptr) wl_keyboard_destroy(s.keyboard);
  if (s.seat != nullptr) wl_seat_destroy(s.seat);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return repeat;
}

}  // namespace kestrow::evdev
