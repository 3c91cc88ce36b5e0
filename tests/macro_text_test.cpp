// Macro text: every kind of record as a line and back, times, comments,
// wrong text, and the round trip of any records.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/keys.h"
#include "base/window_record.h"
#include "engine/macro_text.h"

namespace kestrow {
namespace {

// Checks that macro records and their text form turn into each other without loss. Hand-picked
// tables compare the lines from EventText and DumpMacro with exact text, then give that text to
// CompileMacro, which must return the records it came from. Window records start as a
// TWindowRecord, which WindowRecords spreads over one or more raw events, so those tests compare
// whole vectors. Refused text is caught as EMacroText, and its line number and message are
// compared. Two tests feed pseudo-random records from fixed seeds. Signed values sit in unsigned
// 32-bit fields, so expected records wrap them: -5 becomes 0xFFFFFFFB.
constexpr std::uint32_t Neg(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// The lines of a dump without its comments and without the time column.
std::vector<std::string> Body(const std::string& dump) {
  // The first blank ends the time and the next non-blank starts the event, so "690  move 5 6"
  // gives "move 5 6". A dump must end each line with a newline: without one, find returns npos,
  // end + 1 wraps to 0 and the scan starts over from the beginning.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < dump.size();) {
    const std::size_t end = dump.find('\n', at);
    const std::string line = dump.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    lines.push_back(line.substr(line.find_first_not_of(' ', line.find(' '))));
  }
  return lines;
}

TWindowRecord Named(std::string program, std::string className, std::int32_t x = 120, std::int32_t y = -40) {
  TWindowRecord w;
  // Must come before the moves below, which leave both strings in an unspecified state. The
  // identity is that of the full names, even when they are longer than the records can carry.
  w.identity = WindowIdentity(program, className);
  w.x = x;
  w.y = y;
  w.program = std::move(program);
  w.className = std::move(className);
  // Fixed so that callers can compile a bare line with "700 " in front and compare the result with
  // these records.
  w.time = 700;
  return w;
}

TEST(MacroText, EveryKindOfRecordIsALineAndBack) {
  // For keys, paramL holds the key code in its low byte and the scan code in the next, so 0x1E41
  // is key 0x41 with scan code 0x1E. In paramH the low bits count repeats and 0x8000 marks an
  // extended key; that bit alone separates Enter from NumEnter. Mouse events keep x and y there,
  // and the last field carries the window, the wheel distance or the X button's number. An X
  // button number other than 1 or 2 is written as x1 with an explicit hwnd, as in the row with 7.
  const struct {
    const char* line;
    TEventMsg record;  // time 0
  } cases[] = {
      {"key down A", {wm::KeyDown, 0x1E41, 1, 0, 0}},
      {"key up Enter", {wm::KeyUp, 0x1C0D, 1, 0, 0}},
      {"key down NumEnter", {wm::KeyDown, 0x1C0D, 0x8001, 0, 0}},
      {"syskey down F10", {wm::SysKeyDown, 0x4479, 1, 0, 0}},
      {"syskey up Alt", {wm::SysKeyUp, 0x3812, 1, 0, 0}},
      {"key down RCtrl", {wm::KeyDown, 0x1DA3, 0x8001, 0, 0}},
      {"key down Left", {wm::KeyDown, 0x4B25, 0x8001, 0, 0}},
      // What the name does not imply is spelt out.
      {"key down Ctrl ext", {wm::KeyDown, 0x1D11, 0x8001, 0, 0}},
      {"key down Home ext=0", {wm::KeyDown, 0x4724, 1, 0, 0}},
      {"key down Shift sc=0x36", {wm::KeyDown, 0x3610, 1, 0, 0}},
      {"key down A rep=3", {wm::KeyDown, 0x1E41, 3, 0, 0}},
      {"key down 0xE7", {wm::KeyDown, 0xE7, 1, 0, 0}},
      {"key up 0x00 sc=0x59", {wm::KeyUp, 0x5900, 1, 0, 0}},
      {"key down A l=0x10001E41", {wm::KeyDown, 0x10001E41, 1, 0, 0}},
      {"key down A h=0x40001", {wm::KeyDown, 0x1E41, 0x40001, 0, 0}},
      {"key down A hwnd=0x1234", {wm::KeyDown, 0x1E41, 1, 0, 0x1234}},
      {"move 640 400", {wm::MouseMove, 640, 400, 0, 0}},
      {"move -1920 -5", {wm::MouseMove, Neg(-1920), Neg(-5), 0, 0}},
      {"move 10 20 hwnd=0xA0B0C", {wm::MouseMove, 10, 20, 0, 0xA0B0C}},
      {"button down left 1 2", {wm::LButtonDown, 1, 2, 0, 0}},
      {"button up left 1 2", {wm::LButtonUp, 1, 2, 0, 0}},
      {"button down right 1 2", {wm::RButtonDown, 1, 2, 0, 0}},
      {"button up right 1 2", {wm::RButtonUp, 1, 2, 0, 0}},
      {"button down middle 1 2", {wm::MButtonDown, 1, 2, 0, 0}},
      {"button up middle 1 2", {wm::MButtonUp, 1, 2, 0, 0}},
      {"button down x1 3 4", {wm::XButtonDown, 3, 4, 0, 1}},
      {"button up x2 3 4", {wm::XButtonUp, 3, 4, 0, 2}},
      {"button down x1 3 4 hwnd=0x7", {wm::XButtonDown, 3, 4, 0, 7}},
      {"button double left 5 6", {wm::LButtonDblClk, 5, 6, 0, 0}},
      {"button down left 1 2 hwnd=0x10", {wm::LButtonDown, 1, 2, 0, 0x10}},
      {"wheel -120 5 6", {wm::MouseWheel, 5, 6, 0, Neg(-120)}},
      {"hwheel 240 5 6", {wm::MouseHWheel, 5, 6, 0, 240}},
      {"message 0x004B", {wm::CancelJournal, 0, 0, 0, 0}},
      {"message 0x0206 l=0x5 h=0x6 hwnd=0x7", {0x206, 5, 6, 0, 7}},
      {"message 0xFFFFFFFF l=0xFFFFFFFF", {0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0}},
      // A window record alone, without its names; a name record alone.
      {"window 120 -40 id=0x1A2B3C4D", {wm::Window, 0x1A2B3C4D, 120, 0, Neg(-40)}},
      {"message 0xA001 l=0x6C616378 h=0x6358A0A", {wm::WindowName, 0x6C616378, 0x6358A0A, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(EventText(c.record), c.line);
    // EventText writes no time, but a line must start with one; the 0 put in front matches the
    // time in the table's records.
    const std::vector<TEventMsg> compiled = CompileMacro(std::string("0 ") + c.line);
    // Fatal on purpose: with an empty result the next line would read past the end of the vector.
    ASSERT_EQ(compiled.size(), 1u);
    EXPECT_EQ(compiled[0], c.record);
  }
}

TEST(MacroText, AWindowRecordWithItsNamesIsOneLineAndBack) {
  // The names stay but the identity is no longer theirs, so the line has to spell it out with id=.
  // When the names do give the identity, the line leaves it out.
  TWindowRecord mismatched = Named("kestrow-calc", "KestrowCalc");
  mismatched.identity = 0x1A2B3C4D;
  TWindowRecord unnamed;
  unnamed.identity = 0x1A2B3C4D;
  // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
  // before the minus sign is applied.
  unnamed.x = -2147483647 - 1;
  unnamed.y = 2147483647;
  unnamed.time = 700;
  // Cut at 240 bytes by the recorder, the identity still that of the whole
  // names; and a cut that would split a character leaves it out.
  TWindowRecord dialog = Named("mousepad", "Mousepad");
  // The shape is the kind, then width and height. Kind 0 adds no word to the line, the dialog kind
  // adds "dialog", and another value such as 6 is written as kind=0x6.
  dialog.shape = TWindowShape{kWindowIsDialog, 420, -3};
  dialog.role = "find";
  TWindowRecord sized = Named("xcalc", "XCalc");
  sized.shape = TWindowShape{0, 226, 0};
  TWindowRecord oddKind = sized;
  oddKind.shape = TWindowShape{6, 1, 2};
  // Program and class share the 240 bytes with the newline between them: 200 + 1 leaves room for
  // 39 of the 100 class bytes. The shortened names no longer give the stored identity, so the
  // expected line ends in id=.
  TWindowRecord cut = Named(std::string(200, 'p'), std::string(100, 'c'));
  // 238 bytes and the newline make 239, leaving one byte for a character that needs two. It is
  // dropped whole, so the class comes back empty.
  TWindowRecord cutInCharacter = Named(std::string(238, 'p'), "\xC3\xA9");
  const struct {
    const char* name;
    TWindowRecord window;
    std::string line;
  } cases[] = {
      {"names giving the identity", Named("kestrow-calc", "KestrowCalc"),
       "window \"kestrow-calc\" \"KestrowCalc\" 120 -40"},
      {"an identity the names do not give", mismatched, "window \"kestrow-calc\" \"KestrowCalc\" 120 -40 id=0x1A2B3C4D"},
      {"no names", unnamed, "window -2147483648 2147483647 id=0x1A2B3C4D"},
      {"positions beside the desktop", Named("a", "b", -1920, -1), "window \"a\" \"b\" -1920 -1"},
      {"quotes, backslashes, a # and blanks", Named("say \"hi\" # \\now", "C:\\\\x"),
       "window \"say \\\"hi\\\" # \\\\now\" \"C:\\\\\\\\x\" 120 -40"},
      // A newline in the class (where older names could put one) starts
      // the role; the identity stays that of the whole class.
      {"a newline in the class and bytes outside ASCII", Named("caf\xC3\xA9", "a\nb\tc\x7F\xFF"),
       "window \"caf\\xC3\\xA9\" \"a\" 120 -40 role \"b\\x09c\\x7F\\xFF\" id=0xFBF0D5C4"},
      {"a dialog with its size and role", dialog,
       "window \"mousepad\" \"Mousepad\" 120 -40 width=420 height=-3 dialog role \"find\""},
      {"a main window's size", sized, "window \"xcalc\" \"XCalc\" 120 -40 width=226 height=0"},
      {"a kind of its own", oddKind, "window \"xcalc\" \"XCalc\" 120 -40 width=1 height=2 kind=0x6"},
      {"an empty class", Named("xterm", ""), "window \"xterm\" \"\" 120 -40"},
      {"names cut at 240 bytes", cut,
       "window \"" + std::string(200, 'p') + "\" \"" + std::string(39, 'c') + "\" 120 -40 id=" +
           [&] {
             char hex[16];
             std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(cut.identity));
             return std::string(hex);
           }()},
      {"a cut before a character", cutInCharacter,
       "window \"" + std::string(238, 'p') + "\" \"\" 120 -40 id=" + [&] {
         char hex[16];
         std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(cutInCharacter.identity));
         return std::string(hex);
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Neighbours on both sides show that the window line takes in its own name records and nothing
    // else. The button event has the window's time, 700, so an equal time alone must not draw it
    // into the group.
    std::vector<TEventMsg> events = {{wm::MouseMove, 5, 6, 690, 0}};
    const std::vector<TEventMsg> window = WindowRecords(c.window);
    events.insert(events.end(), window.begin(), window.end());
    events.push_back({wm::LButtonDown, 130, Neg(-30), 700, 0});
    const std::string dump = DumpMacro(events);
    EXPECT_EQ(Body(dump), (std::vector<std::string>{"move 5 6", c.line, "button down left 130 -30"})) << dump;
    EXPECT_EQ(CompileMacro(dump), events);
    // The line alone, without its neighbours, must give the same records. This works only while
    // every window in the table has time 700.
    EXPECT_EQ(CompileMacro("700 " + c.line), window);
  }
  // The 240 bytes of text fill 20 name records of 12 bytes each, after the one window record.
  EXPECT_EQ(WindowRecords(cut).size(), 1u + 20u);
}

TEST(MacroText, NameRecordsUnlikeTheRecordersAreDumpedByNumber) {
  const std::vector<TEventMsg> names = WindowRecords(Named("xcalc", "XCalc"));  // 11 bytes: one name record
  // Each case changes its own copy, so the changes do not add up from one row to the next. In the
  // copy, element 0 is the window record and element 1 its single name record.
  auto with = [&](auto change) {
    std::vector<TEventMsg> records = names;
    change(records);
    return records;
  };
  auto byte = [](TEventMsg& e, std::size_t at, char value) { reinterpret_cast<char*>(&e.paramL)[at] = value; };
  // When the names cannot be used, the window line falls back to this number, as it would for a
  // window without names.
  const std::uint32_t identity = names[0].paramL;
  const struct {
    const char* name;
    std::vector<TEventMsg> records;
    std::size_t byNumber;  // the name records written as messages
    bool named = false;    // the window line has the names of the first name records
  } cases[] = {
      {"a stray byte in the padding", with([&](auto& r) { byte(r[1], 11, 'Z'); }), 1},
      {"bytes after the zero byte", with([&](auto& r) { byte(r[1], 5, '\0'); }), 1},
      {"no newline", with([&](auto& r) { byte(r[1], 5, 'x'); }), 1},
      {"an empty program and class", with([&](auto& r) { r[1] = {wm::WindowName, '\n', 0, 700, 0}; }), 1},
      {"a name record of zeros more", with([&](auto& r) { r.push_back({wm::WindowName, 0, 0, 700, 0}); }), 1, true},
      {"a name record of its own after them", with([&](auto& r) { r.push_back(r[1]); }), 1, true},
      {"a name record at another time", with([&](auto& r) { r[1].time = 701; }), 1},
      {"name records on their own", with([&](auto& r) { r.erase(r.begin()); }), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dump = DumpMacro(c.records);
    const std::vector<std::string> lines = Body(dump);
    // A window line that shows its names stands for two records, so there is one line fewer: a
    // window and two name records give two lines. Otherwise each record has a line of its own. The
    // check is fatal because the loop below indexes both vectors together.
    ASSERT_EQ(lines.size(), c.records.size() - (c.named ? 1 : 0)) << dump;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Line i is matched with record i although a named window line has taken in record 1. That
      // holds here because the records after the window are all name records, and only the start
      // of their lines is compared.
      if (c.records[i].message == wm::Window) {
        char line[64];
        std::snprintf(line, sizeof line, "window 120 -40 id=0x%08X", static_cast<unsigned>(identity));
        EXPECT_EQ(lines[i], c.named ? "window \"xcalc\" \"XCalc\" 120 -40" : line);
      } else {
        EXPECT_EQ(lines[i].rfind("message 0xA001", 0), 0u) << lines[i];
      }
    }
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("message", 0) == 0; }),
              static_cast<std::ptrdiff_t>(c.byNumber));
    EXPECT_EQ(CompileMacro(dump), c.records);
  }
}

TEST(MacroText, HandWrittenWindowLines) {
  // A time with a plus counts from the line before: 100, then +0, +5 and +5 give 100, 100, 105 and
  // 110. A # inside quotes belongs to the name, \x41\x42 is "AB", and bytes outside ASCII may be
  // typed as they are, though a dump escapes them.
  const std::vector<TEventMsg> events = CompileMacro(
      "100 window \"gimp\" \"Gimp-2.10\" 0x10 -0x10   # the editor\n"
      "+0 window  \"a b#c\"\t\"\\x41\\x42\" 1 2 id=7\n"
      "+5 window \"caf\xC3\xA9\" \"\" 3 4\n"
      "+5 window 5 6 id=-1\n");
  // The time 0 given to the unnamed window is a placeholder that the loop below replaces. Its
  // identity is what id=-1 means in 32 bits.
  TWindowRecord spaced = Named("a b#c", "AB", 1, 2), unnamed{0xFFFFFFFF, 5, 6, "", "", 0};
  // An id= on the line wins over the identity that the names would give.
  spaced.identity = 7;
  std::vector<TEventMsg> expected;
  for (auto [window, time] : {std::pair(Named("gimp", "Gimp-2.10", 16, -16), 100), std::pair(spaced, 100),
                              std::pair(Named("caf\xC3\xA9", "", 3, 4), 105), std::pair(unnamed, 110)}) {
    // The binding is a copy of the pair, so the time can be set although the elements of an
    // initializer list are const.
    window.time = static_cast<std::uint32_t>(time);
    const std::vector<TEventMsg> records = WindowRecords(window);
    expected.insert(expected.end(), records.begin(), records.end());
  }
  EXPECT_EQ(events, expected);
  TWindowRecord find = Named("mousepad", "Mousepad", 10, 20);
  find.time = 200;
  find.shape = TWindowShape{kWindowIsDialog, 400, 300};
  find.role = "find dialog";
  std::vector<TEventMsg> shaped = WindowRecords(find);
  shaped.push_back(DesktopRecord(210));
  EXPECT_EQ(CompileMacro("200 window \"mousepad\" \"Mousepad\" 10 20 role \"find dialog\" dialog width=400 height=300\n"
                         "210 desktop\n"),
            shaped)
      << "the fields in any order";
  // The shape comes whole or not at all: a width without a height is refused, and so is dialog
  // without a size. A field may not be repeated, a role needs the names before it, and desktop
  // takes nothing after it.
  for (const char* wrong : {"window \"a\" \"b\" 1 2 width=5", "window \"a\" \"b\" 1 2 dialog",
                            "window \"a\" \"b\" 1 2 width=5 height=6 width=7", "window 1 2 id=3 role \"r\"",
                            "desktop 5"})
    EXPECT_THROW(CompileMacro(std::string("0 ") + wrong), EMacroText) << wrong;
  // Names longer than a window record carries are cut as the recorder cuts
  // them; the identity is that of the names as written.
  const std::string longName(300, 'n');
  EXPECT_EQ(CompileMacro("700 window \"" + longName + "\" \"K\" 1 2"), WindowRecords(Named(longName, "K", 1, 2)));
}

TEST(MacroText, HandWrittenSpellingsTimesAndComments) {
  // Mixes what an editor or a typist may leave in: a UTF-8 byte order mark, CRLF and LF endings,
  // tabs, leading blanks, key names in any case, and a last line without a newline. Plus times
  // count from the previous event, starting at 0, so the results are 100, 150, 1000, 1016, 20 and
  // 25; a time may go backwards.
  const std::vector<TEventMsg> events = CompileMacro(
      "\xEF\xBB\xBF# typed by hand\r\n"
      "\n"
      "  +100\tkey down return   # after the start\r\n"
      "+50 key up ENTER\n"
      "1000 key down ; sc=39\n"
      "+0x10 move 0x10 -0x10\n"
      "20 key down esc\n"  // taken as written, even before the line above
      "+5 key up escape");
  const std::vector<TEventMsg> expected = {
      {wm::KeyDown, 0x1C0D, 1, 100, 0},       {wm::KeyUp, 0x1C0D, 1, 150, 0},
      {wm::KeyDown, 0x27BA, 1, 1000, 0},      {wm::MouseMove, 16, Neg(-16), 1016, 0},
      {wm::KeyDown, 0x011B, 1, 20, 0},        {wm::KeyUp, 0x011B, 1, 25, 0},
  };
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(CompileMacro("# nothing but a comment\n\n").empty());
  // Lines that end with a CR alone, as old editors save them; a position
  // in hexadecimal is any 32 bits.
  EXPECT_EQ(CompileMacro("0 key down A\r+50 key up A\r\r+0 move 0x80000000 -2147483648\r"),
            (std::vector<TEventMsg>{{wm::KeyDown, 0x1E41, 1, 0, 0},
                                    {wm::KeyUp, 0x1E41, 1, 50, 0},
                                    {wm::MouseMove, 0x80000000u, 0x80000000u, 50, 0}}));
}

TEST(MacroText, WrongTextNamesTheLineAndWhatIsWrong) {
  // Lines count from 1 and include comments and blank lines; CRLF is one ending, and so is a CR
  // alone. A decimal position must fit a signed 32-bit value, while raw fields such as l go up to
  // 0xFFFFFFFF. A sum of times past 4294967295 is refused instead of wrapping to 0, and the error
  // belongs to the line that adds. On a window line hwnd is unexpected, since y already takes that
  // field of the record.
  const struct {
    const char* text;
    int line;
    const char* what;
  } cases[] = {
      {"key down A", 1, "starts with its time"},
      {"-5 move 1 2", 1, "starts with its time"},
      {"+ move 1 2", 1, "starts with its time"},
      {"# fine\n\n10 key down Nope", 3, "unknown key name \"Nope\""},
      {"10 key down 0x100", 1, "unknown key name"},
      {"10 key press A", 1, "down or up"},
      {"10 jump 1 2", 1, "unknown event \"jump\""},
      {"10 move 1", 1, "missing y"},
      {"10 move 1 two", 1, "y must be a number"},
      {"10 move 1 99999999999", 1, "y is out of range: \"99999999999\" (from -2147483648 to 2147483647)"},
      {"10 move 2147483648 1", 1, "x is out of range: \"2147483648\" (from -2147483648 to 2147483647)"},
      {"10 move 1 -2147483649", 1, "y is out of range"},
      {"10 wheel 2147483648 1 2", 1, "distance is out of range"},
      {"10 window \"a\" \"b\" 2147483648 2", 1, "x is out of range"},
      {"10 key down A l=0x100000000", 1, "l is out of range: \"0x100000000\" (32 bits"},
      {"99999999999 key down A", 1, "the time is past 4294967295 ms"},
      {"0 key down A\r+50 key up A\r+50 key down Nope\r", 3, "unknown key name \"Nope\""},
      {"0 key down A\r\n+50 key up A\r\n\r\n+50 key down Nope", 4, "unknown key name \"Nope\""},
      {"10 move 1 2 sc=3", 1, "sc is for keys"},
      {"10 move 1 2 ext", 1, "ext is for keys"},
      {"10 key down A sc=0x100", 1, "scan code"},
      {"10 key down A ext=2", 1, "ext is 0 or 1"},
      {"10 key down A rep=40000", 1, "repeat count"},
      {"10 key down A now", 1, "unexpected \"now\""},
      {"10 key down A zz=1", 1, "unknown field \"zz\""},
      {"10 button down left", 1, "missing x"},
      {"10 button down thumb 1 2", 1, "unknown button"},
      {"10 button double right 1 2", 1, "only the left button"},
      {"10 wheel 1 2", 1, "missing y"},
      {"10 message", 1, "missing message number"},
      {"4294967295 key down A\n+1 key up A", 2, "past 4294967295"},
      {"10 key down A sc=1 sc=2", 1, "sc is given twice"},
      {"10 key down A ext ext=0", 1, "ext is given twice"},
      {"10 window 1 2", 1, "needs its identity"},
      {"10 window \"a\" 1 2", 1, "the class name is written in quotes, not \"1\""},
      {"10 window a b 1 2", 1, "x must be a number"},
      {"10 window \"a\" \"b 1 2", 1, "the class name has no closing quote"},
      {"10 window \"a\" \"b\"c 1 2", 1, "a blank goes after the closing quote of the class name, not \"c\""},
      {"10 window \"a\\tb\" \"c\" 1 2", 1, "unknown escape \"\\t\" in the program name"},
      {"10 window \"a\\x4\" \"c\" 1 2", 1, "\\x takes two hex digits"},
      {"10 window \"a\\xZZ\" \"c\" 1 2", 1, "\\x takes two hex digits"},
      {"10 window \"a\\x00\" \"c\" 1 2", 1, "the program name holds a zero byte"},
      {"10 window \"a\" \"b\" 1", 1, "missing y"},
      {"10 window \"a\" \"b\" 1 2 id=1 id=2", 1, "id is given twice"},
      {"10 window \"a\" \"b\" 1 2 hwnd=3", 1, "unexpected \"hwnd=3\""},
      {"10 window 1 2 id=x", 1, "id must be a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      CompileMacro(c.text);
      // Reached only if nothing was thrown. EXPECT_THROW would check the type alone, and the line
      // and message are needed too.
      ADD_FAILURE() << "compiled";
    } catch (const EMacroText& e) {
      EXPECT_EQ(e.Line, c.line);
      // rfind from position 0 can match only at the start, so the message must open with the same
      // line number that Line holds.
      EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
}

TEST(MacroText, MessagesShowWhatATerminalCanShowAndNoMore) {
  const struct {
    // A std::string because the first text holds a zero byte: the explicit length of 16 counts
    // that byte and the newline, where a plain literal would stop after "A". Control bytes and
    // bytes that are not valid UTF-8 are shown as \x escapes, while a whole two-byte character
    // stays as it is. A long word is cut to 40 characters and its full length given.
    std::string text;
    std::string message;
  } cases[] = {
      {std::string("10 key down A\0B\n", 16), "line 1: unknown key name \"A\\x00B\""},
      {"10 key down \x1B[2J\xFF\xC3\xA9", "line 1: unknown key name \"\\x1B[2J\\xFF\xC3\xA9\""},
      {"10 " + std::string(1000000, 'x'),
       "line 1: unknown event \"" + std::string(40, 'x') + "\"\xE2\x80\xA6 (1000000 bytes) (key, syskey, move, button, "
       "wheel, hwheel, window, desktop or message)"},
  };
  for (const auto& c : cases) {
    try {
      CompileMacro(c.text);
      ADD_FAILURE() << "compiled";
    } catch (const EMacroText& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(MacroText, ATextSavedAsUtf16IsReadAsSuch) {
  const std::string text = "# caf\xC3\xA9\n0 key down A\n+40 key up A\n";
  const std::u16string units = u"# caf\u00E9\n0 key down A\n+40 key up A\n";
  // The byte order marks that tell the two forms apart: FF FE for low byte first, FE FF for high
  // byte first.
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  for (const char16_t unit : units) {
    // Each unit is split by hand, so the bytes do not depend on the machine running the test:
    // U+00E9 becomes E9 00 here and 00 E9 in the other string. The text has no surrogate pairs.
    little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  }
  EXPECT_EQ(CompileMacro(little), CompileMacro(text));
  EXPECT_EQ(CompileMacro(big), CompileMacro(text));
  // Guards the two comparisons above, which would also hold if all three texts compiled to
  // nothing.
  EXPECT_EQ(CompileMacro(text).size(), 2u);
}

TEST(MacroText, ATextWithoutEventsMakesNoMacroFile) {
  for (const char* text : {"", "# only a comment\n\n"}) {
    EXPECT_TRUE(CompileMacro(text).empty());
    try {
      CompileMacroToWrite(text);
      ADD_FAILURE() << "taken";
    } catch (const EMacroText& e) {
      EXPECT_EQ(e.Line, 0);
      EXPECT_NE(std::string(e.what()).find("holds no events"), std::string::npos) << e.what();
    }
  }
}

TEST(MacroText, AMacroHoldsAtMost100000Events) {
  std::string text = "# many\n";
  for (std::size_t i = 0; i < kMaxMacroEvents; ++i) text += "+1 move 1 2\n";
  EXPECT_EQ(CompileMacro(text).size(), kMaxMacroEvents);
  text += "\n+1 move 1 2\n";
  try {
    CompileMacro(text);
    ADD_FAILURE() << "compiled";
  } catch (const EMacroText& e) {
    EXPECT_EQ(e.Line, 100003);
    EXPECT_NE(std::string(e.what()).find("more than 100,000 events"), std::string::npos);
  }
  // A window line is a record and its name records: all of them count.
  std::string windows;
  // Stops three short of the limit, at 99,997 moves. A window without names adds one record and
  // the one with short names adds two, which makes exactly 100,000.
  for (std::size_t i = 0; i + 3 < kMaxMacroEvents; ++i) windows += "+1 move 1 2\n";
  EXPECT_EQ(CompileMacro(windows + "+1 window 1 2 id=3\n+1 window \"a\" \"b\" 1 2\n").size(), kMaxMacroEvents);
  try {
    // Two more moves make 99,999, so the window record still fits but its name record does not.
    // The error names the window's line, which is the 100,000th.
    CompileMacro(windows + "+1 move 1 2\n+1 move 1 2\n+1 window \"a\" \"b\" 1 2\n");
    ADD_FAILURE() << "compiled";
  } catch (const EMacroText& e) {
    EXPECT_EQ(e.Line, static_cast<int>(kMaxMacroEvents));
  }
}

TEST(MacroText, TheDumpOfAnyRecordsCompilesBackToThem) {
  // Fields that mean something for the message, and fields that do not.
  const std::uint32_t messages[] = {wm::KeyDown,     wm::KeyUp,       wm::SysKeyDown,  wm::SysKeyUp,    wm::MouseMove,
                                    wm::LButtonDown, wm::LButtonUp,   wm::LButtonDblClk, wm::RButtonDown, wm::RButtonUp,
                                    wm::MButtonDown, wm::MButtonUp,   wm::MouseWheel,  wm::XButtonDown, wm::XButtonUp,
                                    wm::MouseHWheel, wm::CancelJournal, 0x206,         0};
  // A fixed seed gives the same numbers on each run, so a failure can be repeated. Adding or
  // reordering calls to the generator changes all the records that follow.
  std::mt19937 random(22);
  // Zero, one byte, two bytes or all 32 bits, a quarter of the calls each. Evenly spread 32-bit
  // numbers would almost never hit the small values that have short spellings.
  auto any = [&] {
    switch (random() % 4) {
      case 0: return std::uint32_t{0};
      case 1: return static_cast<std::uint32_t>(random() % 256);
      case 2: return static_cast<std::uint32_t>(random() % 0x10000);
      default: return static_cast<std::uint32_t>(random());
    }
  };
  std::vector<TEventMsg> events;
  for (int i = 0; i < 5000; ++i) {
    // Initializers in braces are evaluated left to right, which keeps the order of the random
    // calls fixed. The times are random as well, so the dump has to cope with times that go
    // backwards.
    TEventMsg e{messages[random() % std::size(messages)], any(), any(), any(), any()};
    // Half of the key events are left fully random, to exercise the l= and h= spellings.
    if (IsKeyMessage(e.message) && random() % 2 == 0) {
      e.paramL = (e.paramL & 0xFFFF);  // the usual: no bits above the scan code
      // Keeps the extended bit and sets the repeat count to 1, so 0xABCD becomes 0x8001.
      e.paramH = (e.paramH & 0x8000) | 1;
    }
    events.push_back(e);
  }
  EXPECT_EQ(CompileMacro(DumpMacro(events)), events);
}

TEST(MacroText, TheDumpOfAnyWindowRecordsCompilesBackToThem) {
  std::mt19937 random(27);
  auto name = [&] {
    // Up to 139 bytes each, so a program and class together can reach 279 with the newline and
    // pass the 240 that the records carry. Empty names occur too.
    std::string text(random() % 140, '\0');
    const char alphabet[] = "aZ9 \"\\\n#\t\x7F\xC3\xA9\xFF";
    // Three bytes in four come from the characters that matter to quoting, comments and UTF-8. The
    // - 1 keeps the literal's closing zero out of the choice; a zero byte can still come from the
    // random quarter.
    for (char& c : text) c = random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % (sizeof alphabet - 1)];
    return text;
  };
  std::vector<TEventMsg> events;
  for (int i = 0; i < 2000; ++i) {
    TWindowRecord w{static_cast<std::uint32_t>(random()), static_cast<std::int32_t>(random()),
                    static_cast<std::int32_t>(random()), name(), name(), static_cast<std::uint32_t>(random() % 100000)};
    // Covers both forms of the line: names that give the identity, and an identity that has to be
    // spelt out.
    if (random() % 2 == 0) w.identity = WindowIdentity(w.program, w.className);
    if (random() % 2 == 0)
      w.shape = TWindowShape{static_cast<std::uint32_t>(random() % 4), static_cast<std::int32_t>(random()),
                             static_cast<std::int32_t>(random())};
    if (random() % 3 == 0) w.role = name();
    std::vector<TEventMsg> records = WindowRecords(w);
    if (random() % 4 == 0) records.push_back(DesktopRecord(static_cast<std::uint32_t>(random())));
    // Now and then a byte changed, a record gone, or another record between.
    if (random() % 4 == 0) reinterpret_cast<std::uint8_t*>(&records[random() % records.size()])[random() % kEventSize] ^= 1 << (random() % 8);
    if (random() % 8 == 0) records.erase(records.begin() + static_cast<std::ptrdiff_t>(random() % records.size()));
    // The erase above may have taken the only record, and a remainder by a size of zero is
    // undefined. The insert position is always before an existing record, so the stray move lands
    // in front of or inside the group.
    if (random() % 8 == 0 && !records.empty())
      records.insert(records.begin() + static_cast<std::ptrdiff_t>(random() % records.size()), {wm::MouseMove, 1, 2, 3, 4});
    events.insert(events.end(), records.begin(), records.end());
  }
  const std::string dump = DumpMacro(events);
  EXPECT_EQ(CompileMacro(dump), events);
  // Names go in with control bytes and bytes above 0x7F, so this holds only if the dump escapes
  // them. Where char is signed, high bytes are negative and fail the lower bound; where it is
  // unsigned, they fail the upper one.
  EXPECT_TRUE(std::all_of(dump.begin(), dump.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }));
}

TEST(MacroText, BytesAfterTheLastRecordAreToldAndNotPartOfTheMacro) {
  const TEventMsg event{wm::MouseMove, 1, 2, 3, 0};
  // Three bytes are too few for another record, so they must be counted in trailing and not read
  // as an event.
  std::string bytes = MacroBytes({event}) + "abc";
  std::size_t trailing = 0;
  const std::vector<TEventMsg> events = MacroRecords(bytes, &trailing);
  EXPECT_EQ(events, std::vector<TEventMsg>{event});
  EXPECT_EQ(trailing, 3u);
  // The count goes into the dump as a # line, which CompileMacro skips; the text therefore
  // compiles back to the one event, without the extra bytes.
  const std::string text = DumpMacro(events, trailing);
  EXPECT_NE(text.find("# The file has 3 bytes after its last whole record"), std::string::npos) << text;
  EXPECT_EQ(CompileMacro(text), events);
}

}  // namespace
}  // namespace kestrow
