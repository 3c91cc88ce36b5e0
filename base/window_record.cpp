#include "base/window_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/shown_text.h"

namespace kestrow {

std::uint32_t WindowIdentity(std::string_view program, std::string_view className) {
  std::uint32_t hash = 2166136261u;
  auto add = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  for (char c : program) add(static_cast<unsigned char>(c));
  add(0);
  for (char c : className) add(static_cast<unsigned char>(c));
  return hash;
}

namespace {

// Cuts UTF-8 text to at most `bytes`, never inside a character.
std::string Cut(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

// The names as the name records carry them: the role only where it fits
// whole.
std::string NameText(const TWindowRecord& window) {
  const std::string names = Cut(window.program + "\n" + window.className, kMaxWindowNameBytes);
  if (!window.role || names.size() + 1 + window.role->size() > kMaxWindowNameBytes) return names;
  return names + "\n" + *window.role;
}

std::vector<TEventMsg> WindowRecords(const TWindowRecord& window) {
  std::vector<TEventMsg> records;
  TEventMsg head;
  head.message = wm::Window;
  head.paramL = window.identity;
  head.paramH = static_cast<std::uint32_t>(window.x);
  head.hwnd = static_cast<std::uint32_t>(window.y);
  head.time = window.time;
  records.push_back(head);
  if (window.shape) {
    TEventMsg shape;
    shape.message = wm::WindowShape;
    shape.paramL = window.shape->kind;
    shape.paramH = static_cast<std::uint32_t>(window.shape->width);
    shape.hwnd = static_cast<std::uint32_t>(window.shape->height);
    shape.time = window.time;
    records.push_back(shape);
  }
  if (window.program.empty() && window.className.empty() && !window.role) return records;
  // The class is the part a person recognises least; the program keeps its
  // place first, and both are cut together.
  const std::string text = NameText(window);
  for (std::size_t at = 0; at < text.size(); at += kWindowNameBytesPerRecord) {
    char chunk[kWindowNameBytesPerRecord] = {};
    std::memcpy(chunk, text.data() + at, std::min(kWindowNameBytesPerRecord, text.size() - at));
    TEventMsg name;
    name.message = wm::WindowName;
    std::memcpy(&name.paramL, chunk, 4);
    std::memcpy(&name.paramH, chunk + 4, 4);
    std::memcpy(&name.hwnd, chunk + 8, 4);
    name.time = window.time;
    records.push_back(name);
  }
  return records;
}

TEventMsg DesktopRecord(std::uint32_t time) {
  TEventMsg record;
  record.message = wm::Desktop;
  record.time = time;
  return record;
}

TWindowRecord ReadWindowRecord(const TEventMsg* events, std::size_t count, std::size_t i, std::size_t& next) {
  const TEventMsg& head = events[i];
  TWindowRecord window;
  window.identity = head.paramL;
  window.x = static_cast<std::int32_t>(head.paramH);
  window.y = static_cast<std::int32_t>(head.hwnd);
  window.time = head.time;
  next = i + 1;
  if (next < count && events[next].message == wm::WindowShape) {
    window.shape = TWindowShape{events[next].paramL, static_cast<std::int32_t>(events[next].paramH),
                                static_cast<std::int32_t>(events[next].hwnd)};
    ++next;
  }
  std::string text;
  for (; next < count && events[next].message == wm::WindowName; ++next) {
    char chunk[kWindowNameBytesPerRecord];
    std::memcpy(chunk, &events[next].paramL, 4);
    std::memcpy(chunk + 4, &events[next].paramH, 4);
    std::memcpy(chunk + 8, &events[next].hwnd, 4);
    text.append(chunk, kWindowNameBytesPerRecord);
  }
  text = text.substr(0, text.find('\0'));
  const std::size_t newline = text.find('\n');
  if (newline == std::string::npos) {
    window.program = text;
    return window;
  }
  window.program = text.substr(0, newline);
  const std::size_t second = text.find('\n', newline + 1);
  if (second == std::string::npos) {
    window.className = text.substr(newline + 1);
  } else {
    window.className = text.substr(newline + 1, second - newline - 1);
    window.role = text.substr(second + 1);
  }
  return window;
}

std::string WindowDescription(const TWindowRecord& window) {
  if (window.program.empty() && window.className.empty()) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(window.identity));
    return std::string("the window ") + hex;
  }
  // The names come from whatever program made the window.
  std::string text = "program \"" + ShownName(window.program) + "\", class \"" + ShownName(window.className) + "\"";
  if (window.shape && window.shape->Dialog()) text += ", a dialog";
  return text;
}

}  // namespace kestrow
