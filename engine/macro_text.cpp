#include "engine/macro_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/key_names.h"
#include "base/wide_text.h"
#include "base/keys.h"
#include "base/window_record.h"

namespace kestrow {
namespace {

constexpr std::uint32_t kRepeatMask = 0x7FFF;  // paramH below the extended flag

// ---- Writing

std::string Hex(std::uint32_t value, int digits = 1) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string Signed(std::uint32_t value) { return std::to_string(static_cast<std::int32_t>(value)); }

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal
// plus a temporary string.
std::string Position(const TEventMsg& e) {
  std::string text = " ";
  text += Signed(e.paramL);
  text += ' ';
  text += Signed(e.paramH);
  return text;
}

const char* ButtonName(std::uint32_t message, std::uint32_t extra) {
  if (message == wm::LButtonDblClk) return "left";
  bool down = false;
  switch (MouseButtonOf(message, extra, down)) {
    case 1: return "left";
    case 2: return "middle";
    case 3: return "right";
    case 4: return "x1";
    default: return "x2";
  }
}

// The window field a button's words imply: the extra buttons keep their
// number there.
std::uint32_t ImpliedExtra(std::string_view button) { return button == "x1" ? 1 : button == "x2" ? 2 : 0; }

std::string KeyText(const TEventMsg& e) {
  const bool down = IsKeyDownMessage(e.message);
  const bool sys = e.message == wm::SysKeyDown || e.message == wm::SysKeyUp;
  const std::uint8_t key = VirtualKeyOfRecord(e.paramL), scan = ScanCodeOfRecord(e.paramL);
  const bool extended = (e.paramH & kExtendedKeyFlag) != 0;
  const TKeyName* name = KeyNameOf(key, scan, extended);
  std::string text = std::string(sys ? "syskey " : "key ") + (down ? "down " : "up ") + (name ? name->name : Hex(key, 2));
  if ((e.paramL >> 16) != 0)
    text += " l=" + Hex(e.paramL);
  else if (scan != (name ? name->scanCode : 0))
    text += " sc=" + Hex(scan, 2);
  if ((e.paramH >> 16) != 0) {
    text += " h=" + Hex(e.paramH);
  } else {
    if (extended != (name ? name->extended : false)) text += extended ? " ext" : " ext=0";
    if ((e.paramH & kRepeatMask) != 1) text += " rep=" + std::to_string(e.paramH & kRepeatMask);
  }
  return text;
}

// A window's name in quotes. The dump stays plain ASCII, whatever the
// console's code page or the editor's idea of the text: a quote, a
// backslash and a newline are written \" \\ \n, any other byte outside
// printable ASCII \xNN.
std::string Quoted(std::string_view name) {
  std::string text = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (c == '\n') {
      text += "\\n";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text + "\"";
}

// The window record at events[i] as its line, with the shape record and
// the name records after it that are the very ones the recorder writes:
// as many as make such a window, the rest stay records of their own,
// written by number. `next` is set to the record after the line's.
std::string WindowText(const TEventMsg* events, std::size_t count, std::size_t i, std::size_t& next) {
  // No more name records than the longest names fill.
  constexpr std::size_t kMostNames = (kMaxWindowNameBytes + kWindowNameBytesPerRecord - 1) / kWindowNameBytesPerRecord;
  TWindowRecord window;
  std::size_t shapes = i + 1 < count && events[i + 1].message == wm::WindowShape ? 1 : 0, names = 0;
  for (;; --shapes) {
    std::size_t most = 0;
    while (most < kMostNames && i + 1 + shapes + most < count && events[i + 1 + shapes + most].message == wm::WindowName)
      ++most;
    bool found = false;
    for (names = most + 1; names-- > 0;) {
      std::size_t end = 0;
      window = ReadWindowRecord(events, i + 1 + shapes + names, i, end);
      const std::vector<TEventMsg> again = WindowRecords(window);
      if (again.size() == 1 + shapes + names && std::equal(again.begin(), again.end(), events + i)) {
        found = true;
        break;
      }
    }
    if (found || shapes == 0) break;
  }
  const bool named = names > 0;
  next = i + 1 + shapes + names;
  std::string text = "window";
  if (named) {
    text += ' ';
    text += Quoted(window.program);
    text += ' ';
    text += Quoted(window.className);
  }
  text += ' ';
  text += std::to_string(window.x);
  text += ' ';
  text += std::to_string(window.y);
  if (window.shape) {
    text += " width=" + std::to_string(window.shape->width) + " height=" + std::to_string(window.shape->height);
    if (window.shape->kind == kWindowIsDialog)
      text += " dialog";
    else if (window.shape->kind != 0)
      text += " kind=" + Hex(window.shape->kind);
  }
  if (window.role) text += " role " + Quoted(*window.role);
  if (!named || window.identity != WindowIdentity(window.program, window.className)) {
    text += " id=";
    text += Hex(window.identity, 8);
  }
  return text;
}

// ---- Reading

using Tokens = std::vector<std::string_view>;

// A part of the text as a message shows it: quoted, what no terminal shows
// (a NUL, a control character, bytes that are no UTF-8) as \xNN, and no more
// than 40 characters of it.
std::string Shown(std::string_view text) {
  constexpr std::size_t kLongest = 40;
  std::string shown = "\"";
  std::size_t characters = 0, i = 0;
  for (; i < text.size() && characters < kLongest; ++characters) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The length of a well-formed UTF-8 sequence starting here, 0 if none.
    std::size_t length = c >= 0x20 && c < 0x7F ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4                            ? 4
                                                                             : 0;
    for (std::size_t k = 1; k < length; ++k)
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 0;
    if (length == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
      ++i;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
  }
  shown += "\"";
  if (i < text.size()) shown += "\xE2\x80\xA6 (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words of a line, up to a # outside quotes. A word that starts with a
// quote runs to the closing quote (a backslash takes the byte after it
// along), blanks and # included; the quotes stay part of the word.
Tokens Split(std::string_view line) {
  Tokens tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i)
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
      if (i < line.size()) ++i;
    }
    while (i < line.size() && !IsBlank(line[i]) && line[i] != '#') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
    if (i < line.size() && line[i] == '#') break;
  }
  return tokens;
}

// Whether the text is written as a whole number (decimal or 0x
// hexadecimal, with an optional minus), whatever its size.
bool WrittenAsNumber(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  if (text.empty()) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))))) return false;
  return true;
}

bool IsHex(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// A whole number, decimal or 0x hexadecimal, with an optional minus; none
// beyond 32 bits.
std::optional<std::int64_t> Number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFFull) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

class LineReader {
 public:
  LineReader(int line, Tokens tokens) : line_(line), tokens_(std::move(tokens)) {}

  [[noreturn]] void Fail(const std::string& what) const { throw EMacroText(line_, what); }

  bool More() const { return next_ < tokens_.size(); }
  std::string_view Peek() const { return More() ? tokens_[next_] : std::string_view(); }

  std::string_view Word(const char* what) {
    if (!More()) Fail("missing " + std::string(what));
    return tokens_[next_++];
  }

  // A 32-bit field value: unsigned, or negative in two's complement.
  std::uint32_t Value(const char* what) { return ValueOf(Word(what), what); }
  // A signed 32-bit value (a position, a distance), as the dump writes it:
  // in decimal from -2147483648 to 2147483647; in hexadecimal any 32 bits.
  std::uint32_t SignedValue(const char* what) {
    const std::string_view text = Word(what);
    const std::optional<std::int64_t> n = Number(text);
    if (!n && !WrittenAsNumber(text)) Fail(std::string(what) + " must be a number, not " + Shown(text));
    if (!n || *n < INT32_MIN || (*n > INT32_MAX && !IsHex(text)))
      OutOfRange(what, text, "from -2147483648 to 2147483647");
    return static_cast<std::uint32_t>(*n);
  }

  // A name in quotes, with the escapes Quoted writes; any other byte is
  // taken as it is.
  std::string Name(const char* what) {
    const std::string_view word = Word(what);
    const std::string the = std::string("the ") + what;
    if (word.front() != '"') Fail(the + " is written in quotes, not " + Shown(word));
    std::string name;
    std::size_t i = 1;
    for (; i < word.size() && word[i] != '"'; ++i) {
      if (word[i] != '\\') {
        name += word[i];
        continue;
      }
      const std::string_view escape = word.substr(i, 2);
      const char escaped = i + 1 < word.size() ? word[++i] : '\0';
      if (escaped == '"' || escaped == '\\') {
        name += escaped;
      } else if (escaped == 'n') {
        name += '\n';
      } else if (escaped == 'x') {
        const std::optional<std::int64_t> byte =
            i + 2 < word.size() ? Number("0x" + std::string(word.substr(i + 1, 2))) : std::nullopt;
        if (!byte) Fail("\\x takes two hex digits, in " + the + " " + Shown(word.substr(1)));
        name += static_cast<char>(*byte);
        i += 2;
      } else {
        Fail("unknown escape " + Shown(escape) + " in " + the + " (\\\" \\\\ \\n or \\xNN)");
      }
    }
    if (i >= word.size()) Fail(the + " has no closing quote");
    if (i + 1 != word.size())
      Fail("a blank goes after the closing quote of " + the + ", not " + Shown(word.substr(i + 1)));
    if (name.find('\0') != std::string::npos) Fail(the + " holds a zero byte");
    return name;
  }

  std::uint32_t ValueOf(std::string_view text, const std::string& what) const {
    const std::optional<std::int64_t> n = Number(text);
    if (!n && WrittenAsNumber(text)) OutOfRange(what, text, "32 bits: from -2147483648 to 4294967295");
    if (!n) Fail(what + " must be a number, not " + Shown(text));
    if (*n < INT32_MIN) OutOfRange(what, text, "32 bits: from -2147483648 to 4294967295");
    return static_cast<std::uint32_t>(*n);
  }

  [[noreturn]] void OutOfRange(const std::string& what, std::string_view text, const char* range) const {
    Fail(what + " is out of range: " + Shown(text) + " (" + range + ")");
  }

 private:
  int line_;
  Tokens tokens_;
  std::size_t next_ = 0;
};

std::uint32_t Time(LineReader& in, std::uint32_t previous) {
  std::string_view text = in.Word("time");
  const bool relative = text.front() == '+';
  if (relative) text.remove_prefix(1);
  const std::optional<std::int64_t> n = text.empty() || text.front() == '-' ? std::nullopt : Number(text);
  if (!n && !text.empty() && text.front() != '-' && WrittenAsNumber(text)) in.Fail("the time is past 4294967295 ms");
  if (!n)
    in.Fail("a line starts with its time in ms (or +ms after the line before), not " +
            Shown(std::string(relative ? "+" : "") + std::string(text)));
  const std::int64_t time = relative ? previous + *n : *n;
  if (time > 0xFFFFFFFFll) in.Fail("the time is past 4294967295 ms");
  return static_cast<std::uint32_t>(time);
}

std::uint32_t KeyMessage(LineReader& in, bool sys) {
  const std::string_view state = in.Word("down or up");
  if (state == "down") return sys ? wm::SysKeyDown : wm::KeyDown;
  if (state == "up") return sys ? wm::SysKeyUp : wm::KeyUp;
  in.Fail("a key goes down or up, not " + Shown(state));
}

void ReadKey(LineReader& in, TEventMsg& e) {
  const std::string_view name = in.Word("key name");
  const TKeyName* key = FindKeyName(name);
  if (key != nullptr) {
    e.paramL = key->key | static_cast<std::uint32_t>(key->scanCode) << 8;
    e.paramH = 1 | (key->extended ? kExtendedKeyFlag : 0);
    return;
  }
  const std::optional<std::int64_t> code = name.size() > 2 && name[0] == '0' ? Number(name) : std::nullopt;
  if (!code || *code < 0 || *code > 0xFF) in.Fail("unknown key name " + Shown(name));
  e.paramL = static_cast<std::uint32_t>(*code);
  e.paramH = 1;
}

std::uint32_t ButtonMessage(LineReader& in, std::string_view& button) {
  const std::string_view state = in.Word("down, up or double");
  button = in.Word("button (left, right, middle, x1 or x2)");
  struct Button {
    const char* name;
    std::uint32_t down, up, dbl;
  };
  constexpr Button kButtons[] = {{"left", wm::LButtonDown, wm::LButtonUp, wm::LButtonDblClk},
                                 {"right", wm::RButtonDown, wm::RButtonUp, 0},
                                 {"middle", wm::MButtonDown, wm::MButtonUp, 0},
                                 {"x1", wm::XButtonDown, wm::XButtonUp, 0},
                                 {"x2", wm::XButtonDown, wm::XButtonUp, 0}};
  for (const Button& b : kButtons) {
    if (button != b.name) continue;
    if (state == "down") return b.down;
    if (state == "up") return b.up;
    if (state == "double" && b.dbl != 0) return b.dbl;
    if (state == "double") in.Fail("only the left button has a double-click record");
    in.Fail("a button goes down or up, not " + Shown(state));
  }
  in.Fail("unknown button " + Shown(button) + " (left, right, middle, x1 or x2)");
}

void ReadPosition(LineReader& in, TEventMsg& e) {
  e.paramL = in.SignedValue("x");
  e.paramH = in.SignedValue("y");
}

// The fields after the words, in the order written.
void ReadFields(LineReader& in, TEventMsg& e, bool isKey) {
  std::vector<std::string_view> given;
  while (in.More()) {
    const std::string_view field = in.Word("field");
    const std::size_t eq = field.find('=');
    const std::string_view name = field.substr(0, eq);
    // The last one would win without a word.
    if (std::find(given.begin(), given.end(), name) != given.end()) in.Fail(std::string(name) + " is given twice");
    given.push_back(name);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : field.substr(eq + 1);
    const bool keyField = name == "sc" || name == "ext" || name == "rep";
    if (keyField && !isKey) in.Fail(std::string(name) + " is for keys");
    if (name == "ext" && eq == std::string_view::npos) {
      e.paramH |= kExtendedKeyFlag;
      continue;
    }
    if (eq == std::string_view::npos) {
      in.Fail("unexpected " + Shown(field) + " (fields are written name=value; a comment starts with #)");
    }
    const std::uint32_t n = in.ValueOf(value, std::string(name));
    if (name == "sc") {
      if (n > 0xFF) in.Fail("sc is a scan code from 0 to 0xFF");
      e.paramL = (e.paramL & ~0xFF00u) | n << 8;
    } else if (name == "ext") {
      if (n > 1) in.Fail("ext is 0 or 1");
      e.paramH = n != 0 ? e.paramH | kExtendedKeyFlag : e.paramH & ~kExtendedKeyFlag;
    } else if (name == "rep") {
      if (n > kRepeatMask) in.Fail("rep is a repeat count from 0 to 32767");
      e.paramH = (e.paramH & ~kRepeatMask) | n;
    } else if (name == "l") {
      e.paramL = n;
    } else if (name == "h") {
      e.paramH = n;
    } else if (name == "hwnd") {
      e.hwnd = n;
    } else {
      in.Fail("unknown field " + Shown(name) + " (sc, ext, rep, l, h or hwnd)");
    }
  }
}

// window ["PROGRAM" "CLASS"] X Y [width=W height=H [dialog | kind=N]]
// [role "ROLE"] [id=N]: a window record, its shape record and its name
// records. The names imply the identity; without them it is given.
std::vector<TEventMsg> ReadWindow(LineReader& in, std::uint32_t time) {
  TWindowRecord window;
  window.time = time;
  const bool named = !in.Peek().empty() && in.Peek().front() == '"';
  if (named) {
    window.program = in.Name("program name");
    window.className = in.Name("class name");
  }
  window.x = static_cast<std::int32_t>(in.SignedValue("x"));
  window.y = static_cast<std::int32_t>(in.SignedValue("y"));
  std::optional<std::uint32_t> identity, width, height, kind;
  auto once = [&](std::optional<std::uint32_t>& field, std::string_view value, const char* what) {
    if (field) in.Fail(std::string(what) + " is given twice");
    field = in.ValueOf(value, what);
  };
  while (in.More()) {
    const std::string_view field = in.Word("field");
    if (field.substr(0, 3) == "id=") {
      once(identity, field.substr(3), "id");
    } else if (field.substr(0, 6) == "width=") {
      once(width, field.substr(6), "width");
    } else if (field.substr(0, 7) == "height=") {
      once(height, field.substr(7), "height");
    } else if (field == "dialog") {
      if (kind) in.Fail("the kind is given twice");
      kind = kWindowIsDialog;
    } else if (field.substr(0, 5) == "kind=") {
      once(kind, field.substr(5), "kind");
    } else if (field == "role") {
      if (window.role) in.Fail("role is given twice");
      window.role = in.Name("role");
    } else {
      in.Fail("unexpected " + Shown(field) +
              " (a window line is window \"PROGRAM\" \"CLASS\" X Y, then width=W height=H with dialog for a "
              "dialog, role \"ROLE\", and id=N for an identity the names do not give)");
    }
  }
  if (width.has_value() != height.has_value()) in.Fail("a window's size needs both width=W and height=H");
  if (kind && !width) in.Fail("a window's kind goes with its size: width=W height=H");
  if (width) window.shape = TWindowShape{kind.value_or(0), static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height)};
  if (!identity && !named) in.Fail("a window without names needs its identity: id=N");
  if (window.role && !named) in.Fail("a role goes with the window's names");
  window.identity = identity ? *identity : WindowIdentity(window.program, window.className);
  return WindowRecords(window);
}

// The records of the line after its time: one, or a window's.
std::vector<TEventMsg> ReadEvents(LineReader& in, std::uint32_t time) {
  if (in.Peek() == "window") {
    in.Word("event");
    return ReadWindow(in, time);
  }
  if (in.Peek() == "desktop") {
    in.Word("event");
    if (in.More()) in.Fail("a desktop line holds nothing more, not " + Shown(in.Peek()));
    return {DesktopRecord(time)};
  }
  TEventMsg e;
  const std::string_view word = in.Word("event");
  bool isKey = false;
  if (word == "key" || word == "syskey") {
    e.message = KeyMessage(in, word == "syskey");
    ReadKey(in, e);
    isKey = true;
  } else if (word == "move") {
    e.message = wm::MouseMove;
    ReadPosition(in, e);
  } else if (word == "button") {
    std::string_view button;
    e.message = ButtonMessage(in, button);
    e.hwnd = ImpliedExtra(button);
    ReadPosition(in, e);
  } else if (word == "wheel" || word == "hwheel") {
    e.message = word == "wheel" ? wm::MouseWheel : wm::MouseHWheel;
    e.hwnd = in.SignedValue("distance");
    ReadPosition(in, e);
  } else if (word == "message") {
    e.message = in.Value("message number");
  } else {
    in.Fail("unknown event " + Shown(word) + " (key, syskey, move, button, wheel, hwheel, window, desktop or message)");
  }
  ReadFields(in, e, isKey);
  e.time = time;
  return {e};
}

}  // namespace

std::vector<TEventMsg> MacroRecords(std::string_view bytes, std::size_t* trailingBytes) {
  std::vector<TEventMsg> events(bytes.size() / kEventSize);
  if (!events.empty()) std::memcpy(events.data(), bytes.data(), events.size() * kEventSize);
  if (trailingBytes != nullptr) *trailingBytes = bytes.size() % kEventSize;
  return events;
}

std::string MacroBytes(const std::vector<TEventMsg>& events) {
  std::string bytes(events.size() * kEventSize, '\0');
  if (!events.empty()) std::memcpy(bytes.data(), events.data(), bytes.size());
  return bytes;
}

std::string EventText(const TEventMsg& e) {
  std::string text;
  std::uint32_t impliedExtra = 0;
  switch (e.message) {
    case wm::KeyDown:
    case wm::KeyUp:
    case wm::SysKeyDown:
    case wm::SysKeyUp:
      text = KeyText(e);
      break;
    case wm::MouseMove:
      text = "move" + Position(e);
      break;
    case wm::LButtonDown:
    case wm::RButtonDown:
    case wm::MButtonDown:
    case wm::XButtonDown:
    case wm::LButtonUp:
    case wm::RButtonUp:
    case wm::MButtonUp:
    case wm::XButtonUp:
    case wm::LButtonDblClk: {
      bool down = false;
      MouseButtonOf(e.message, e.hwnd, down);
      const char* button = ButtonName(e.message, e.hwnd);
      impliedExtra = ImpliedExtra(button);
      text = std::string("button ") + (e.message == wm::LButtonDblClk ? "double " : down ? "down " : "up ") + button +
             Position(e);
      break;
    }
    case wm::MouseWheel:
    case wm::MouseHWheel:
      return (e.message == wm::MouseWheel ? "wheel " : "hwheel ") + Signed(e.hwnd) + Position(e);
    case wm::Window: {
      std::size_t next = 0;
      return WindowText(&e, 1, 0, next);
    }
    case wm::Desktop:
      if (e.paramL == 0 && e.paramH == 0 && e.hwnd == 0) return "desktop";
      text = "message " + Hex(e.message, 4);
      if (e.paramL != 0) text += " l=" + Hex(e.paramL);
      if (e.paramH != 0) text += " h=" + Hex(e.paramH);
      break;
    default:
      text = "message " + Hex(e.message, 4);
      if (e.paramL != 0) text += " l=" + Hex(e.paramL);
      if (e.paramH != 0) text += " h=" + Hex(e.paramH);
  }
  if (e.hwnd != impliedExtra) text += " hwnd=" + Hex(e.hwnd);
  return text;
}

std::string DumpMacro(const std::vector<TEventMsg>& events, std::size_t trailingBytes) {
  std::string text = "# Kestrow macro, " + std::to_string(events.size()) + (events.size() == 1 ? " event" : " events") +
                     ". One a line: the time in ms from the start, then what happened.\n";
  for (std::size_t i = 0; i < events.size();) {
    char time[16];
    std::snprintf(time, sizeof time, "%-7u ", static_cast<unsigned>(events[i].time));
    std::size_t next = i + 1;
    text += time + (events[i].message == wm::Window ? WindowText(events.data(), events.size(), i, next)
                                                    : EventText(events[i])) +
            "\n";
    i = next;
  }
  if (trailingBytes != 0)
    text += "# The file has " + std::to_string(trailingBytes) +
            (trailingBytes == 1 ? " byte" : " bytes") + " after its last whole record; they are not part of the macro.\n";
  return text;
}

std::vector<TEventMsg> CompileMacro(std::string_view text) {
  // A text saved as UTF-16 (Notepad's "Unicode"), told by its byte-order
  // mark, is read as such.
  const bool littleEndian = text.substr(0, 2) == "\xFF\xFE", bigEndian = text.substr(0, 2) == "\xFE\xFF";
  if (littleEndian || bigEndian) {
    std::u16string units;
    for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
      const auto first = static_cast<unsigned char>(text[i]), second = static_cast<unsigned char>(text[i + 1]);
      units.push_back(static_cast<char16_t>(littleEndian ? first | second << 8 : first << 8 | second));
    }
    return CompileMacro(Utf16ToUtf8(units));
  }
  // A byte-order mark as some editors write it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<TEventMsg> events;
  std::uint32_t previous = 0;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    // A line ends with LF, CR LF, or a CR alone (as old editors save).
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    const bool crlf = end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + (crlf ? 2 : 1));
    Tokens tokens = Split(line);
    if (tokens.empty()) continue;
    LineReader in(lineNumber, std::move(tokens));
    if (events.size() == kMaxMacroEvents)
      in.Fail("more than 100,000 events, the most a macro holds");
    const std::uint32_t time = previous = Time(in, previous);
    const std::vector<TEventMsg> records = ReadEvents(in, time);
    if (events.size() + records.size() > kMaxMacroEvents)
      in.Fail("more than 100,000 events, the most a macro holds");
    events.insert(events.end(), records.begin(), records.end());
  }
  return events;
}

std::vector<TEventMsg> CompileMacroToWrite(std::string_view text) {
  std::vector<TEventMsg> events = CompileMacro(text);
  if (events.empty())
    throw EMacroText("the text holds no events, and a macro without events cannot be played: write at least one "
                     "line such as \"0 key down A\"");
  return events;
}

}  // namespace kestrow
