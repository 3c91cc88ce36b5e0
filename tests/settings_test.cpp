/*
 * Checks where settings are read from and written to, using real ini files in a test folder and a
 * simulated program path, user folder and installed flag. The first test writes a pair of files
 * per case and expects the same values from ReadFromPlaces and from a newly created form. The
 * second goes the other way: the form saves a speed, and ReadFromPlaces must find it again. The
 * last checks by path alone which programs count as installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/posix_environment.h"
#include "test_support.h"
#include "ui/main_form.h"
#include "ui/settings.h"

namespace kestrow {
namespace {

// The settings' one precedence: each value from the first place whose file
// has it; an installed program's only place is the person's own folder.
class SettingsTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Both folders must exist before Write is called, because an ofstream does not create them and
    // would fail without a word.
    std::filesystem::create_directories(dir / "app");
    std::filesystem::create_directories(dir / "config");
    sim.programFile = Path("app/kestrow");
    sim.userSettingsFolder = Path("config");
  }
  std::string Beside() const { return Path("app/kestrow.ini"); }
  std::string Own() const { return Path("config/kestrow.ini"); }
  // Removing first matters for nullptr: the file of the case before would otherwise still be there
  // and supply its values.
  static void Write(const std::string& file, const char* text) {
    std::filesystem::remove(file);
    if (text != nullptr) std::ofstream(file) << text;
  }
};

TEST_F(SettingsTest, EachValueComesFromTheFirstPlaceThatHasItInputIncluded) {
  // An empty optional means that no place gave the value, while play and speed then show their
  // defaults. In the case with Speed=fast beside the program and Speed=4 in the person's folder,
  // the first file has the key and so decides; its value is unusable, and 1.0 is expected, not 4.
  const struct {
    const char* what;
    bool installed;
    const char* beside;  // nullptr: no file
    const char* own;
    std::optional<std::string> backend, screen;
    std::string play;  // the Play/Stop chord
    double speed;
  } cases[] = {
      {"each key on its own: the file beside gives Screen, the person's Backend", false, "[Input]\nScreen=800x600\n",
       "[Input]\nBackend=x11\n", "x11", "800x600", "Ctrl+Alt+Shift+P", 1.0},
      {"a portable copy's own file comes first", false, "[Input]\nBackend=evdev\n[Playback]\nSpeed=2\n",
       "[Input]\nBackend=x11\nScreen=1024x768\n[Playback]\nSpeed=4\n", "evdev", "1024x768", "Ctrl+Alt+Shift+P", 2.0},
      {"an installed program never reads beside itself", true,
       "[Input]\nBackend=evdev\nScreen=800x600\n[Hotkeys]\nPlay=Off\n[Playback]\nSpeed=2\n", nullptr, std::nullopt,
       std::nullopt, "Ctrl+Alt+Shift+P", 1.0},
      {"an installed program reads the person's file", true, "[Input]\nBackend=evdev\n",
       "[Input]\nBackend=x11\n[Hotkeys]\nPlay=F9\n", "x11", std::nullopt, "F9", 1.0},
      {"hotkeys key by key too", false, "[Hotkeys]\nRecord=Off\n", "[Hotkeys]\nPlay=F9\n", std::nullopt,
       std::nullopt, "F9", 1.0},
      {"a value the first file gets wrong is the default, not the next file's", false, "[Playback]\nSpeed=fast\n",
       "[Playback]\nSpeed=4\n", std::nullopt, std::nullopt, "Ctrl+Alt+Shift+P", 1.0},
      {"no file at all: the defaults", false, nullptr, nullptr, std::nullopt, std::nullopt, "Ctrl+Alt+Shift+P", 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.installed = c.installed;
    Write(Beside(), c.beside);
    Write(Own(), c.own);
    const TSettings s = TSettings::ReadFromPlaces();
    EXPECT_EQ(s.InputBackend, c.backend);
    EXPECT_EQ(s.InputScreen, c.screen);
    EXPECT_EQ(FormatHotkey(s.Hotkeys[1]), c.play);
    EXPECT_EQ(s.Speed, c.speed);
    // Each source names the file, section and key it was read from. Reading that entry again must
    // give the same text, and for an installed program the file can only be the person's own.
    for (const TSettings::TValue& v : s.Sources) {
      EXPECT_TRUE(!c.installed || v.file == Own()) << v.key << " from " << v.file;
      EXPECT_EQ(platform::Profile().ReadString(v.file, v.section, v.key), v.value) << "the source named is the file";
    }
    // The window reads by the very same rule.
    TForm1 form;
    // A new form for each case, so no value carries over; Create reads the two files still on
    // disk.
    form.Create();
    EXPECT_EQ(form.Settings.InputBackend, c.backend);
    EXPECT_EQ(form.Settings.InputScreen, c.screen);
    // The form holds the hotkeys and the speed in members of its own besides Settings, so these
    // are checked there.
    EXPECT_EQ(FormatHotkey(form.Hotkeys[1]), c.play);
    EXPECT_EQ(form.Speed, c.speed);
  }
}

TEST_F(SettingsTest, AnInstalledProgramWritesNothingBesideItselfAndAPortableOneWritesBesideItself) {
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "installed" : "portable");
    sim.installed = installed;
    Write(Beside(), nullptr);
    Write(Own(), nullptr);
    TForm1 form;
    form.Create();
    // The answer has to be queued before the click, which asks for the speed and takes it from
    // here.
    sim.speedAnswers.push_back("2");
    form.Speed1Click();
    // Both files were removed above, so whichever exists now was written by the form, and it must
    // be exactly one of the two.
    EXPECT_EQ(std::filesystem::exists(Beside()), !installed);
    EXPECT_EQ(std::filesystem::exists(Own()), installed);
    EXPECT_EQ(TSettings::ReadFromPlaces().Speed, 2.0) << "what the window wrote, a run reads";
  }
}

TEST(InstalledProgram, IsOneInAFolderOfTheSystem) {
  // The match is on whole folder names: "/usr-local/kestrow" begins with the letters of "/usr" but
  // does not lie in it. An empty path counts as not installed.
  const struct {
    const char* program;
    bool installed;
  } cases[] = {
      {"/usr/bin/kestrow", true},        {"/usr/local/bin/kestrow", true}, {"/opt/kestrow/kestrow", true},
      {"/bin/kestrow", true},            {"/home/ann/kestrow/kestrow", false}, {"/tmp/x/build/kestrow", false},
      {"/usr-local/kestrow", false},     {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(posix::InSystemFolder(c.program), c.installed) << c.program;
}

}  // namespace
}  // namespace kestrow
