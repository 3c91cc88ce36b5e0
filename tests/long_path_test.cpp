#include <gtest/gtest.h>

#include "llib/long_path.h"
#include "platform/sim/sim_volume.h"

namespace kestrow {
namespace {

TEST(AddTrailingSeparator, EndsADirectoryInASeparator) {
  const struct {
    const char* dir;
    const char* expected;
    PathStyle style;
  } cases[] = {
      {"", "", PathStyle::Windows},          {R"(C:\)", R"(C:\)", PathStyle::Windows},
      {"C:", "C:", PathStyle::Windows},      {R"(C:\WORK)", R"(C:\WORK\)", PathStyle::Windows},
      {"d", R"(d:\)", PathStyle::Windows},   {"Z", R"(Z:\)", PathStyle::Windows},
      {"7", R"(7\)", PathStyle::Windows},    {"\xE9", "\xE9\\", PathStyle::Windows},
      {"WORK", R"(WORK\)", PathStyle::Windows},
      {"", "", PathStyle::Posix},            {"/", "/", PathStyle::Posix},
      {"d", "d/", PathStyle::Posix},         {"/home/me", "/home/me/", PathStyle::Posix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    EXPECT_EQ(AddTrailingSeparator(c.dir, c.style), c.expected);
  }
}

class LongPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    volume.Add(R"(C:\Program Files|PROGRA~1\My macros|MYMACR~1\Demo macro.mcr|DEMOMA~1.MCR)");
    volume.Add(R"(C:\Macros|MACROS)");
    volume.Add(R"(C:\Work\Sub\Demo.mcr)");
    volume.Add(R"(C:\Work\Demo.mcr)");
    volume.SetCurrentDirectory(R"(C:\Work)");
  }
  std::string Long(const std::string& name) { return GetLongFileName(name, volume, PathStyle::Windows); }

  sim::SimVolume volume;
};

TEST_F(LongPathTest, ExpandsShortAliasesToStoredLongNames) {
  EXPECT_EQ(Long(R"(C:\PROGRA~1\MYMACR~1\DEMOMA~1.MCR)"), R"(C:\Program Files\My macros\Demo macro.mcr)");
  EXPECT_EQ(Long(R"(c:\program files\my macros\demo macro.mcr)"), R"(c:\Program Files\My macros\Demo macro.mcr)");
  EXPECT_EQ(Long(R"(C:\PROGRA~1\)"), R"(C:\Program Files\)");
}

TEST_F(LongPathTest, KeepsWhatCannotOrNeedNotBeLookedUp) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {R"(\\server\share\x.mcr)", R"(\\server\share\x.mcr)"},  // network names unchanged
      {R"(\\nothing)", R"(\\nothing)"},
      {"", ""},
      {"DEMO.MCR", "Demo.mcr"},               // bare name: looked up in the current directory
      {"NOSUCH.MCR", "NOSUCH.MCR"},            // ... and kept as given when missing
      {R"(C:\MACROS\NEW.MCR)", R"(C:\Macros\NEW.MCR)"},  // a new file keeps its name; its folder is expanded
      {R"(C:\NOSUCH\SUB\X.MCR)", R"(C:\NOSUCH\SUB\X.MCR)"},  // missing folders too
      {R"(C:\PROGRA~1\NEW\X.MCR)", R"(C:\Program Files\NEW\X.MCR)"},
      {R"(C:\WORK\NONE*.MCR)", R"(C:\Work\NONE*.MCR)"},  // a wildcard that matches nothing stays
      {R"(SUB\DEMO.MCR)", R"(SUB\Demo.mcr)"},     // first component of a relative name as written
      {"C:DEMO.MCR", "C:Demo.mcr"},               // drive-relative
      {R"(C:\WORK\DEM*.MCR)", R"(C:\Work\Demo.mcr)"},  // wildcards: the first match
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Long(c.name), c.expected);
  }
}

TEST_F(LongPathTest, TrailingSeparatorMatchesNothing) {
  EXPECT_EQ(GetLongItemName(R"(C:\Work\)", volume), "");
  EXPECT_EQ(ExpandLongPath(R"(C:\WORK\SUB\)", volume, PathStyle::Windows), R"(C:\Work\Sub\)");
}

// Wildcards in the last component, each case on a directory holding just the
// one entry ("Long name|ALIAS" as for Add) so only the matcher decides.
TEST(SimVolumeWildcards, MatchLikeTheRealLookup) {
  const std::string stars(40, '*');
  const struct {
    const char* entry;
    std::string pattern;
    bool found;
  } cases[] = {
      {"Demo.mcr", "demo.MCR", true},  // letter case ignored
      {"Demo.mcr", "D?mo.mcr", true},
      {"Demo.mcr", "Demo?mcr", true},  // '?' takes a dot too
      {"Demo.mcr", "D?o.mcr", false},  // ... but exactly one character
      {"Demo.mcr", "Demo.mcr?", false},
      {"Demo.mcr", "*", true},
      {"Demo.mcr", "**Demo.mcr**", true},  // stars may match nothing
      {"Demo.mcr", "Demo.mcr*x", false},
      {"Demo", "*.*", true},  // "*.*" is everything, dot or not
      {"Demo", "*.mcr", false},
      {"a.b.c.mcr", "a*c.mcr", true},  // stars match across dots
      {"a.b.c.mcr", "*.b*.mcr", true},
      {"a.b.c.mcr", "*.c.*.b*", false},
      {"abcabd", "*abd", true},  // the first "ab" is a false start
      {"abcabc", "*abd", false},
      {"Demo macro.mcr", "*o*o*o*.mcr", false},
      {"Demo macro.mcr", "*m*m*.mcr", true},
      {"Demo macro.mcr|DEMOMA~1.MCR", "DEMOMA~?.MCR", true},  // by alias
      {"Demo macro.mcr|DEMOMA~1.MCR", "*~1.*", true},
      {"Program Files|PROGRA~1", stars + "'" + stars, false},
      {"Program Files|PROGRA~1", stars + "s" + stars, true},
      {"Program Files|PROGRA~1", "*P*r*o*g*r*a*m* *F*i*l*e*s*", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " ~ " + c.pattern);
    sim::SimVolume volume;
    volume.Add(std::string(R"(C:\Dir\)") + c.entry);
    const auto found = volume.FindFirst(R"(C:\Dir\)" + c.pattern);
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->cFileName, std::string(c.entry).substr(0, std::string(c.entry).find('|')));
    }
  }
}

// Found by fuzzing: once took exponential time in the number of stars.
TEST_F(LongPathTest, ManyStarsFinishAndMatchNothing) {
  const std::string stars(40, '*');
  EXPECT_EQ(Long(R"(C:\)" + stars + "'" + stars), R"(C:\)" + stars + "'" + stars);
}

}  // namespace
}  // namespace kestrow
