// Edits of macros: each edit on small macros written as text, the order in
// which they combine.
#include <gtest/gtest.h>

#include "engine/macro_edit.h"
#include "engine/macro_text.h"

namespace kestrow {
namespace {

// Macros are written and compared as text: the failures read as macros.
std::string Lines(const TMacro& events) {
  const std::string dump = DumpMacro(events);
  // Were there no line break, find would give npos and the + 1 would wrap to 0, keeping the whole
  // text.
  return dump.substr(dump.find('\n') + 1);  // without the heading
}
// Expected text takes the same way through compiler and dump as the result, so spacing or number
// spelling in a case can't make it fail.
std::string Normal(const char* text) { return Lines(CompileMacro(text)); }

// One edit on one macro: input and expected hold an event per line with its time in front, and
// name labels a failure.
struct EditCase {
  const char* name;
  const char* input;
  const char* expected;
};

// Runs one edit over a table of cases. The array comes by reference so that its length N is
// deduced, and edit may be a function or a lambda that binds the edit's parameters.
template <std::size_t N, typename Edit>
void CheckAll(const EditCase (&cases)[N], Edit edit) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TMacro input = CompileMacro(c.input);
    const TMacro before = input;
    EXPECT_EQ(Lines(edit(input)), Normal(c.expected));
    // An edit returns a new macro and must leave the one it was given as it was.
    EXPECT_EQ(input, before);
  }
}

TEST(MacroEdit, CutRemovesTheSpanAndLetsGoOfWhatWasHeldAcrossIt) {
  // The span is 100 to 200, so what stays behind it moves 100 earlier. A key pressed at 60 and
  // released at 150 would stay down if its release were just dropped, so the release moves to 100;
  // one released at 260 simply comes at 160. Where the press itself is cut, a release at 250 goes
  // too, though it lies outside the span. Names follow their window record, not their own time:
  // the name at 250 goes with the window cut at 150, and those at 150 stay with the window from
  // 250.
  const EditCase cases[] = {
      {"later events move earlier", "0 move 1 1\n100 move 2 2\n200 move 3 3\n300 move 4 4",
       "0 move 1 1\n100 move 3 3\n200 move 4 4"},
      {"from is in, to is out", "99 move 1 1\n100 move 2 2\n199 move 3 3\n200 move 4 4",
       "99 move 1 1\n100 move 4 4"},
      {"a key held across the cut is released at it",
       "50 key down Shift\n60 key down A\n150 key up A\n160 key up Shift hwnd=0x9\n300 move 1 1",
       "50 key down Shift\n60 key down A\n100 key up A\n100 key up Shift hwnd=0x9\n200 move 1 1"},
      {"its repeats inside the cut go", "50 key down A\n120 key down A\n140 key down A\n160 key up A",
       "50 key down A\n100 key up A"},
      {"a button held across the cut is released at it", "50 button down left 5 5\n150 button up left 6 6",
       "50 button down left 5 5\n100 button up left 6 6"},
      {"a key held over the whole cut is released where it was", "50 key down A\n260 key up A",
       "50 key down A\n160 key up A"},
      {"a press inside the cut takes its release along", "150 key down A\n250 key up A\n260 button down x2 1 1\n270 button up x2 1 1",
       "160 button down x2 1 1\n170 button up x2 1 1"},
      {"a window record goes or stays with its names and its press",
       "50 window \"a\" \"A\" 1 1\n50 button down left 5 5\n60 button up left 5 5\n"
       "150 window \"b\" \"B\" 2 2\n150 button down left 6 6\n160 button up left 6 6\n"
       "250 window \"c\" \"C\" 3 3\n250 button down left 7 7\n260 button up left 7 7",
       "50 window \"a\" \"A\" 1 1\n50 button down left 5 5\n60 button up left 5 5\n"
       "150 window \"c\" \"C\" 3 3\n150 button down left 7 7\n160 button up left 7 7"},
      {"name records at other times than their window's too",
       "150 window 1 1 id=0x5\n250 message 0xA001 l=0x61\n250 window 2 2 id=0x6\n150 message 0xA001 l=0x62\n"
       "150 message 0xA001 l=0x63",
       "150 window 2 2 id=0x6\n150 message 0xA001 l=0x62\n150 message 0xA001 l=0x63"},
      {"name records on their own by their own time", "150 message 0xA001 l=0x61\n250 message 0xA001 l=0x62",
       "150 message 0xA001 l=0x62"},
      {"a press after the cut is its own", "150 key down A\n250 key down A\n270 key up A",
       "150 key down A\n170 key up A"},
  };
  CheckAll(cases, [](const TMacro& m) { return CutSpan(m, 100, 200); });
}

TEST(MacroEdit, LongPausesBecomeTheCap) {
  // Each gap is capped and added to the new time of the event before: 100 to 5000 is a gap of
  // 4900, so the event lands at 1100, and the next, 100 later, at 1200. In the last case the step
  // back from 5000 to 100 would lead from 1000 to -3900, so it stops at 0, and the following gap
  // of 100 counts from there.
  const EditCase cases[] = {
      {"gaps over the cap", "0 move 1 1\n100 move 2 2\n5000 move 3 3\n5100 move 4 4\n20000 move 5 5",
       "0 move 1 1\n100 move 2 2\n1100 move 3 3\n1200 move 4 4\n2200 move 5 5"},
      {"the pause before the first event too", "3000 key down A\n3050 key up A", "1000 key down A\n1050 key up A"},
      {"a gap of the cap stays", "0 move 1 1\n1000 move 2 2", "0 move 1 1\n1000 move 2 2"},
      {"a window record stays at the time of its press", "0 move 1 1\n5000 window \"a\" \"A\" 1 1\n5000 button down left 1 1",
       "0 move 1 1\n1000 window \"a\" \"A\" 1 1\n1000 button down left 1 1"},
      {"times that run back stay at 0 or later", "5000 move 1 1\n100 move 2 2\n200 move 3 3",
       "1000 move 1 1\n0 move 2 2\n100 move 3 3"},
  };
  CheckAll(cases, [](const TMacro& m) { return CapPauses(m, 1000); });
}

TEST(MacroEdit, ThinningKeepsTheMoveBeforeAClickAndTheLastMove) {
  // The distance is measured from the last move kept, not the last one seen: after 0, the moves at
  // 10 and 20 go and 30 stays. The move at 40 is too close but stays because the click at 45 needs
  // the pointer there, and it becomes the new base: 50 and 60 go, 70 stays. The final move stays
  // however close it is, so the pointer ends where it did.
  const EditCase cases[] = {
      {"moves closer than the interval to the last kept one go",
       "0 move 0 0\n10 move 1 1\n20 move 2 2\n30 move 3 3\n40 move 4 4\n45 button down left 4 4\n"
       "50 move 5 5\n60 move 6 6\n70 move 7 7\n100 move 10 10",
       "0 move 0 0\n30 move 3 3\n40 move 4 4\n45 button down left 4 4\n70 move 7 7\n100 move 10 10"},
      {"the last move before a click stays when a key comes between",
       "0 move 0 0\n5 move 5 5\n6 key down A\n7 button down right 5 5\n8 button up right 5 5",
       "0 move 0 0\n5 move 5 5\n6 key down A\n7 button down right 5 5\n8 button up right 5 5"},
      {"and before a wheel turn", "0 move 0 0\n5 move 5 5\n6 wheel 120 5 5\n7 move 6 6\n8 move 7 7",
       "0 move 0 0\n5 move 5 5\n6 wheel 120 5 5\n8 move 7 7"},
      {"other events are never dropped", "0 key down A\n1 key up A\n2 message 0x004B", "0 key down A\n1 key up A\n2 message 0x004B"},
      {"nor window records", "0 move 0 0\n5 window \"a\" \"A\" 1 1\n6 move 1 1\n7 move 2 2\n8 move 3 3",
       "0 move 0 0\n5 window \"a\" \"A\" 1 1\n8 move 3 3"},
  };
  CheckAll(cases, [](const TMacro& m) { return ThinMoves(m, 25); });
}

TEST(MacroEdit, TrimStartsAtOnceAndEndsWithTheLastAction) {
  // Times shift so that the first event is at 0, here by 500. The last key or button event at 700
  // becomes 200, and the moves after it shrink to one at that same time, with the final position 9
  // 9. Window records don't count as actions, so one that trails the last action is dropped.
  // Without an action there is no end to trim to, and only the shift is done.
  const EditCase cases[] = {
      {"the way to Stop becomes where it ended",
       "500 move 1 1\n600 key down A\n700 key up A\n5000 move 2 2\n5100 move 3 3\n5200 move 9 9",
       "0 move 1 1\n100 key down A\n200 key up A\n200 move 9 9"},
      {"a macro of moves only keeps them", "500 move 1 1\n600 move 2 2", "0 move 1 1\n100 move 2 2"},
      {"nothing to do", "0 key down A\n10 key up A", "0 key down A\n10 key up A"},
      {"the window of the click on Stop goes with the way there",
       "500 move 1 1\n600 window \"a\" \"A\" 1 1\n600 button down left 5 5\n700 button up left 5 5\n"
       "5000 move 2 2\n5100 window \"kestrow\" \"Kestrow\" 3 3\n5100 move 9 9",
       "0 move 1 1\n100 window \"a\" \"A\" 1 1\n100 button down left 5 5\n200 button up left 5 5\n200 move 9 9"},
      {"and goes without a move after it", "0 key down A\n10 key up A\n20 window 1 2 id=0x3", "0 key down A\n10 key up A"},
      {"a macro of window records and moves keeps them", "500 window 1 2 id=0x3\n600 move 2 2",
       "0 window 1 2 id=0x3\n100 move 2 2"},
      {"empty", "", ""},
  };
  CheckAll(cases, Trim);
}

TEST(MacroEdit, FitScalesPointerPositionsPixelCentreToPixelCentre) {
  // The expected points follow from (x + 0.5) * new / old, rounded down: 1918.5 * 1280 / 1920 =
  // 1279. Rounding down and not towards zero matters beside the screen, where y = -1 gives -0.33
  // and must stay -1, not become row 0. The message in the second case carries 1920 and 1080 as
  // its parameters, which are no pointer position and stay.
  const EditCase cases[] = {
      {"corners, middle, beside the screen",
       "0 move 0 0\n1 move 1919 1079\n2 button down left 960 540\n3 move -1920 -1\n4 wheel -120 1918 2",
       "0 move 0 0\n1 move 1279 719\n2 button down left 640 360\n3 move -1280 -1\n4 wheel -120 1279 1"},
      {"keys and other messages are left alone", "0 key down A\n1 message 0x004B l=0x780 h=0x438",
       "0 key down A\n1 message 0x004B l=0x780 h=0x438"},
  };
  CheckAll(cases, [](const TMacro& m) { return FitToScreen(m, {1920, 1080}, {1280, 720}); });
  // Up again: the corners stay corners.
  EXPECT_EQ(Lines(FitToScreen(CompileMacro("0 move 1279 719\n1 move 0 0"), {1280, 720}, {1920, 1080})),
            Normal("0 move 1919 1079\n1 move 0 0"));
}

TEST(MacroEdit, FitLeavesThePointerThatFollowsWindowsAsItIs) {
  // Before the first window record the pointer is on the desktop; from it
  // on a playback that follows windows moves it with them, and windows keep
  // their size on any desktop.
  const EditCase cases[] = {
      {"before the first window record scaled, from it on not",
       "0 move 1919 1079\n1 button down left 960 540\n2 button up left 960 540\n"
       "3 window \"xcalc\" \"XCalc\" 960 540\n3 button down left 1000 600\n4 move 1919 1079\n"
       "5 window 10 -20 id=0x7\n5 button down right -1920 1079\n6 wheel -120 1918 2",
       "0 move 1279 719\n1 button down left 640 360\n2 button up left 640 360\n"
       "3 window \"xcalc\" \"XCalc\" 960 540\n3 button down left 1000 600\n4 move 1919 1079\n"
       "5 window 10 -20 id=0x7\n5 button down right -1920 1079\n6 wheel -120 1918 2"},
      {"a window record first: nothing scaled", "0 window 1 2 id=0x3\n1 move 1919 1079",
       "0 window 1 2 id=0x3\n1 move 1919 1079"},
      {"name records on their own are no window record", "0 message 0xA001 l=0x61\n1 move 1919 1079",
       "0 message 0xA001 l=0x61\n1 move 1279 719"},
  };
  CheckAll(cases, [](const TMacro& m) { return FitToScreen(m, {1920, 1080}, {1280, 720}); });
  // The same through --edit's one order: the cut first, so a window record
  // cut away no longer holds the pointer after it.
  TMacroEdits edits;
  // The cut takes the window record at 150 and its click, so the move at 300 counts as before the
  // first window and is halved to 100 100. With the fit done first it would have stayed 200 200,
  // as the move after the window at 400 does.
  edits.cut = TMacroEdits::Span{100, 200};
  edits.fit = std::pair(TScreenSize{1920, 1080}, TScreenSize{960, 540});
  EXPECT_EQ(Lines(ApplyEdits(CompileMacro("0 move 1920 1080\n150 window 1 1 id=0x9\n150 button down left 5 5\n"
                                          "160 button up left 5 5\n300 move 200 200\n400 window 2 2 id=0x9\n"
                                          "400 move 200 200"),
                             edits)),
            Normal("0 move 960 540\n200 move 100 100\n300 window 2 2 id=0x9\n300 move 200 200"));
}

TEST(MacroEdit, EditsCombineInOneOrderWithTheCutInTheInputsTimes) {
  const TMacro input = CompileMacro(
      "2000 move 1920 1080\n12000 key down A\n12100 key up A\n12150 move 100 100\n12160 move 110 110\n"
      "12170 move 120 120\n12300 button down left 120 120\n30000 move 0 0");
  TMacroEdits edits;
  // These are times of the unedited macro. With the pauses capped first, nothing would be left
  // near 12000 and the cut would find no events.
  edits.cut = TMacroEdits::Span{12000, 12150};
  edits.maxPause = 1000;
  edits.thinMoves = 50;
  edits.trim = true;
  edits.fit = std::pair(TScreenSize{1920, 1080}, TScreenSize{960, 540});
  // Taken in turn, the cut drops the key and brings the move at 12150 to 12000. The cap puts the
  // moves at 1000, 2000, 2010 and 2020, the click at 2150 and the last move at 3150. Thinning
  // drops 2010 but keeps 2020, the last before the click. Trimming shifts all by 1000 and pulls
  // the last move to the click at 1150, and the fit halves the positions.
  EXPECT_EQ(Lines(ApplyEdits(input, edits)),
            Normal("0 move 960 540\n1000 move 50 50\n1020 move 60 60\n1150 button down left 60 60\n1150 move 0 0"));
}

}  // namespace
}  // namespace kestrow
