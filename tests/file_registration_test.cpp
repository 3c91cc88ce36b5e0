/*
 * Checks how the macro extension is tied to a program in a simulated registry and how that tie is
 * undone, from the low-level registration call up to the dialog that offers it. A test prepares
 * the registry and the program path in `sim`, runs a registration, and reads back the keys and
 * values it left. Binding writes the extension's class and the class tree with its open command,
 * and saves a displaced class under an undo key. Unbinding relies on that state: the open command
 * shows whose binding it is, and the undo key shows what to put back. So the path in
 * `sim.programFile` has to be set before each call, and the same path has to be in force when the
 * binding is taken back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ui/dialogs.h"
#include "fileass/file_registration.h"
#include "platform/path_style.h"
#include "test_support.h"

namespace kestrow {
namespace {

using Type = sim::SimRegistry::Type;

// The program path set here contains a blank on purpose: the command tests depend on it to show
// that the path is quoted there and left bare in the icon value.
class FileRegistrationTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sim.programFile = R"(C:\Program Files\Kestrow\kestrow.exe)";
  }
  // Extension, class and descriptions are fixed, so a test varies just the direction, the removal
  // of the class tree and the icon index. The defaults are the plain case: remove the class tree
  // when unbinding, and use icon 0.
  void Register(bool on, bool removeClass = true, std::int32_t icon = 0) {
    RegisterFileType(on, removeClass, "mcr", "mcrFile_Velmor", "Macros", "Macros", icon);
  }
  // Reads without naming a hive, so the result is the combined view of machine and user classes.
  // An empty value name means the key's default value, and nullopt means there is no such value,
  // which differs from an empty text.
  std::optional<std::string> Get(const std::string& key, const std::string& value = "") {
    return sim.registry.GetString(key, value);
  }
  // A reference, so assigning a fresh SimRegistry to `reg` empties the registry inside `sim`
  // itself, and the code under test sees the emptied one.
  sim::SimRegistry& reg = sim.registry;
};

TEST_F(FileRegistrationTest, RegisteringWithoutAnExtensionKeyWritesTheWholeBinding) {
  Register(true);
  EXPECT_EQ(Get(".mcr"), "mcrFile_Velmor");
  EXPECT_EQ(Get(".mcr", "Content Type"), "Macros");
  // There was no class to displace, so no undo key may appear; one would make the later unbinding
  // restore something that never existed.
  EXPECT_FALSE(reg.KeyExists(R"(.mcr\UndoClass_Quor)"));
  EXPECT_EQ(Get(R"(mcrFile_Velmor)"), "Macros");
  EXPECT_EQ(Get(R"(mcrFile_Velmor\shell)"), "Open");
  // A program path with blanks stays together in the command, unquoted in the icon.
  EXPECT_EQ(Get(R"(mcrFile_Velmor\shell\Open\Command)"), R"("C:\Program Files\Kestrow\kestrow.exe" "%1")");
  EXPECT_EQ(Get(R"(mcrFile_Velmor\DefaultIcon)"), R"(C:\Program Files\Kestrow\kestrow.exe,0)");
  // Get returns the text without its terminator, so the raw bytes are needed to see that the zero
  // was stored.
  EXPECT_EQ(reg.GetValue(".mcr", "")->data.back(), '\0') << "stored with the terminating zero";
  // At most one key is open at any moment: each is closed before the next is opened.
  EXPECT_EQ(reg.MaxOpenKeys(), 1);
  EXPECT_FALSE(reg.AnyKeyOpen());

  Register(false);  // nothing was bound before: the extension names no class that is gone
  EXPECT_FALSE(reg.KeyExists(".mcr")) << "and no empty extension key is left";
  EXPECT_EQ(Get(".mcr"), std::nullopt);
  EXPECT_EQ(Get(".mcr", "Content Type"), std::nullopt) << "the content type the binding wrote goes with it";
  EXPECT_FALSE(reg.KeyExists("mcrFile_Velmor"));
}

TEST_F(FileRegistrationTest, ACopyTakesBackOnlyABindingThatNamesItself) {
  Register(true);  // the installed program
  const std::string installed = sim.programFile;
  sim.programFile = R"(C:\Users\me\Downloads\kestrow\kestrow.exe)";  // a portable copy
  // Both copies use the same class name here, so the name cannot tell them apart. The difference
  // is in the open command, which still holds the installed path, and so this call must change
  // nothing.
  Register(false);
  EXPECT_EQ(Get(".mcr"), "mcrFile_Velmor") << "the installed program keeps its binding";
  EXPECT_EQ(Get(R"(mcrFile_Velmor\shell\Open\Command)"), "\"" + installed + "\" \"%1\"");

  // Paths are compared without regard to letter case, so this spelling still matches the command
  // stored above and the binding is taken back.
  sim.programFile = R"(c:\program files\KESTROW\kestrow.exe)";  // the installed one, spelt otherwise
  Register(false);
  EXPECT_EQ(Get(".mcr"), std::nullopt);
  EXPECT_FALSE(reg.KeyExists("mcrFile_Velmor"));
}

TEST_F(FileRegistrationTest, AnotherClassIsSavedAndRestored) {
  reg.SetString(".mcr", "", "OldClass");
  reg.SetString(".mcr", "Content Type", "text/x-old");
  Register(true);
  Register(true);  // the second call finds its own class: the undo key keeps OldClass
  // If the second call saved what it found, this would read mcrFile_Velmor, and unbinding would
  // point the extension at a class it has just deleted.
  EXPECT_EQ(Get(R"(.mcr\UndoClass_Quor)"), "OldClass");
  EXPECT_EQ(Get(".mcr"), "mcrFile_Velmor");
  EXPECT_EQ(Get(".mcr", "Content Type"), "text/x-old") << "a content type is never replaced";

  Register(false);
  EXPECT_EQ(Get(".mcr"), "OldClass");
  EXPECT_FALSE(reg.KeyExists(R"(.mcr\UndoClass_Quor)"));
  EXPECT_FALSE(reg.KeyExists("mcrFile_Velmor"));
  EXPECT_EQ(Get(".mcr", "Content Type"), "text/x-old");
}

// Class names are compared exactly, unlike program paths. A spelling in other letters is saved as
// a displaced class, so the person's own spelling can be put back.
TEST_F(FileRegistrationTest, AClassDifferingInLetterCaseCountsAsAnother) {
  reg.SetString(".mcr", "", "MCRFILE_VELMOR");
  Register(true);
  EXPECT_EQ(Get(R"(.mcr\UndoClass_Quor)"), "MCRFILE_VELMOR");
}

TEST_F(FileRegistrationTest, UnregisteringWithoutExtensionKeyLeavesNone) {
  Register(false);
  EXPECT_FALSE(reg.KeyExists(".mcr"));
  reg.CreateKey(".mcr\\ShellNew");  // another program's
  Register(false);
  EXPECT_TRUE(reg.KeyExists(".mcr\\ShellNew")) << "a key that is not empty stays";
}

TEST_F(FileRegistrationTest, RemoveClassFalseKeepsTheClassTree) {
  Register(true);
  Register(false, false);
  EXPECT_EQ(Get(R"(mcrFile_Velmor\shell)"), "Open");
}

TEST_F(FileRegistrationTest, NegativeIconIndexSelectsTheFileItself) {
  Register(true, true, -1);
  // A negative index writes the placeholder for the opened file instead of a program path and
  // index. Registering again with 3 replaces it, so the icon value is rewritten on each binding,
  // unlike the content type.
  EXPECT_EQ(Get(R"(mcrFile_Velmor\DefaultIcon)"), "%1");
  Register(true, true, 3);
  EXPECT_EQ(Get(R"(mcrFile_Velmor\DefaultIcon)"), R"(C:\Program Files\Kestrow\kestrow.exe,3)");
}

TEST_F(FileRegistrationTest, FailuresToOpenAreSilentAndSkipOnlyTheirStep) {
  // Without the extension key the class tree is not written either, so no class is left that
  // nothing refers to.
  reg.RefuseCreate(".mcr");
  Register(true);
  EXPECT_FALSE(reg.KeyExists(".mcr"));
  EXPECT_FALSE(reg.KeyExists("mcrFile_Velmor"));

  sim.registry.RefuseCreate(R"(mcrFile_Velmor\DefaultIcon)");
  // Creating .mcr is still refused, so the key is made beforehand; an existing one can be opened.
  // This time the refused key is the icon's, and the command is written all the same.
  reg.CreateKey(".mcr");
  Register(true);
  EXPECT_EQ(Get(R"(mcrFile_Velmor\shell\Open\Command)"), R"("C:\Program Files\Kestrow\kestrow.exe" "%1")");
  EXPECT_FALSE(reg.KeyExists(R"(mcrFile_Velmor\DefaultIcon)"));
}

TEST_F(FileRegistrationTest, AWrongTypedValueStopsBeforeAnyWrite) {
  // A number where text is expected. The length 4 is passed because the text would otherwise end
  // at its first zero byte.
  reg.SetValue(".mcr", "Content Type", Type::Dword, std::string("\x01\x00\x00\x00", 4));
  try {
    Register(true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Content Type"), std::string::npos) << e.what();
  }
  // The content type has to be read before the class is written, or the error would leave half a
  // binding. The key that was open is closed on the way out of the exception too.
  EXPECT_EQ(Get(".mcr"), std::nullopt);
  EXPECT_FALSE(reg.KeyExists("mcrFile_Velmor"));
  EXPECT_FALSE(reg.AnyKeyOpen());
}

TEST_F(FileRegistrationTest, ExpandStringsAndEmbeddedZerosReadUpToTheFirstZero) {
  // The 11 bytes are Older (5), a zero, junk (4) and a zero. The saved class must end at the first
  // zero, since the rest would make it a name that matches no class.
  reg.SetValue(".mcr", "", Type::ExpandSz, std::string("Older\0junk\0", 11));
  Register(true);
  EXPECT_EQ(Get(R"(.mcr\UndoClass_Quor)"), "Older");
}

TEST_F(FileRegistrationTest, AStandardUsersBindingGoesToTheUsersOwnClassesAndIsTakenBackThere) {
  using Hive = sim::SimRegistry::Hive;
  reg.RefuseMachineWide();
  const struct {
    const char* what;
    const char* machineClass;  // what the machine's .mcr names before; nullptr: no such key
    const char* afterUnbinding;
  } cases[] = {
      {"no class before", nullptr, nullptr},  // as the machine-wide binding would leave it
      {"another program's class machine-wide", "OtherApp.mcr", "OtherApp.mcr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fresh registry also forgets the refusal, so it is set again for each case. It does not
    // hinder the test's own writes to the machine hive below.
    reg = sim::SimRegistry();
    reg.RefuseMachineWide();
    if (c.machineClass) {
      reg.SetString(".mcr", "", c.machineClass, Hive::Machine);
      reg.SetString(".mcr", "Content Type", "text/x-other", Hive::Machine);
    }
    const int notified = reg.ShellNotifications();
    Register(true);
    EXPECT_EQ(reg.GetString(".mcr", "", Hive::User), "mcrFile_Velmor");
    EXPECT_EQ(Get(".mcr"), "mcrFile_Velmor") << "what the shell sees";
    EXPECT_EQ(reg.GetString(R"(mcrFile_Velmor\shell\Open\Command)", "", Hive::User),
              R"("C:\Program Files\Kestrow\kestrow.exe" "%1")");
    EXPECT_EQ(reg.GetString(R"(mcrFile_Velmor\DefaultIcon)", "", Hive::User), R"(C:\Program Files\Kestrow\kestrow.exe,0)");
    // The displaced class is looked up in the combined view but remembered in the user's hive: in
    // the second case OtherApp.mcr comes from the machine and its undo key belongs to the user.
    EXPECT_EQ(reg.GetString(R"(.mcr\UndoClass_Quor)", "", Hive::User),
              c.machineClass ? std::optional<std::string>(c.machineClass) : std::nullopt);
    EXPECT_EQ(Get(".mcr", "Content Type"), c.machineClass ? "text/x-other" : "Macros")
        << "an existing content type is kept";
    EXPECT_EQ(reg.GetString(".mcr", "", Hive::Machine),
              c.machineClass ? std::optional<std::string>(c.machineClass) : std::nullopt)
        << "nothing machine-wide changes";
    EXPECT_GT(reg.ShellNotifications(), notified) << "the shell is told";

    Register(false);
    EXPECT_EQ(Get(".mcr"), c.afterUnbinding ? std::optional<std::string>(c.afterUnbinding) : std::nullopt);
    EXPECT_FALSE(reg.KeyExists("mcrFile_Velmor", Hive::User));
    EXPECT_FALSE(reg.KeyExists(R"(.mcr\UndoClass_Quor)", Hive::User));
    EXPECT_FALSE(reg.AnyKeyOpen());
  }
}

TEST_F(FileRegistrationTest, DialogAppliesTheCheckBoxOnOkOnly) {
  // Each way out but OK leaves the file types as they are.
  const std::function<bool(TfmFileAss&)> leave[] = {[](TfmFileAss& f) { return f.PressEscape(); },
                                                     [](TfmFileAss& f) { return f.ClickCloseBox(); },
                                                     [](TfmFileAss& f) { return f.ClickCancel(); }};
  for (const auto& way : leave) {
    // The callback plays the person while the dialog is up, so it must be set before the dialog is
    // shown. It may hold `way` by reference because the dialog closes within the same turn of the
    // loop.
    sim.associationPerson = [&](TfmFileAss& form) {
      EXPECT_TRUE(form.btCancel.Enabled);
      EXPECT_TRUE(form.CloseCommand);
      EXPECT_TRUE(way(form));
      EXPECT_EQ(form.ModalResult, TModalResult::Cancel);
    };
    EXPECT_FALSE(ShowAssociationDialog());
    EXPECT_FALSE(reg.KeyExists(".mcr"));
  }

  sim.associationPerson = [](TfmFileAss& form) {
    EXPECT_TRUE(form.cbMCR.Checked) << "checked whatever the registry holds";
    EXPECT_TRUE(form.ClickOk());
  };
  // As an installed program it binds under the plain class name checked below; a portable copy's
  // class would carry a suffix made from its path.
  sim.installed = true;
  EXPECT_TRUE(ShowAssociationDialog());
  EXPECT_EQ(Get(".mcr"), "mcrFile_Velmor");

  sim.associationPerson = [](TfmFileAss& form) {
    form.cbMCR.Checked = false;
    form.ClickOk();
  };
  // The result tells that OK was applied, not that a binding exists: clearing the box and pressing
  // OK also gives true.
  EXPECT_TRUE(ShowAssociationDialog());
  EXPECT_FALSE(reg.KeyExists("mcrFile_Velmor"));
  EXPECT_FALSE(reg.KeyExists(".mcr"));
}

TEST_F(FileRegistrationTest, AnErrorWhileApplyingKeepsTheDialogOpenForAnotherOk) {
  reg.RefuseWrite(".mcr", "Content Type");
  sim.associationPerson = [this](TfmFileAss& form) {
    EXPECT_FALSE(form.ClickOk());
    EXPECT_EQ(form.ModalResult, TModalResult::None);
    ASSERT_EQ(sim.ErrorBox().size(), 1u);
    EXPECT_NE(sim.ErrorBox()[0].find("Content Type"), std::string::npos);
    // The refusal stays in force. The second OK succeeds because a content type now exists, and an
    // existing one is kept, so the refused write is not tried again.
    reg.SetString(".mcr", "Content Type", "set meanwhile");
    EXPECT_TRUE(form.ClickOk());
  };
  sim.installed = true;
  EXPECT_TRUE(ShowAssociationDialog());
  EXPECT_EQ(Get(".mcr"), "mcrFile_Velmor");
}

TEST(MacroFileClass, TheInstalledProgramsIsTheOneOfOldAPortableCopysNamesItsPath) {
  EXPECT_EQ(MacroFileClass(true, R"(C:\Users\ann\AppData\Local\Programs\Kestrow\kestrow.exe)", PathStyle::Windows),
            "mcrFile_Velmor");
  const std::string a = MacroFileClass(false, R"(D:\Tools\Kestrow\kestrow.exe)", PathStyle::Windows);
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix. Eight more characters follow it, and they depend on the path.
  EXPECT_EQ(a.rfind("mcrFile_Velmor.Portable.", 0), 0u) << a;
  EXPECT_EQ(a.size(), std::string("mcrFile_Velmor.Portable.").size() + 8);
  EXPECT_EQ(MacroFileClass(false, R"(d:\tools\KESTROW\kestrow.EXE)", PathStyle::Windows), a) << "as Windows compares";
  EXPECT_NE(MacroFileClass(false, R"(D:\Other\kestrow.exe)", PathStyle::Windows), a);
  EXPECT_NE(MacroFileClass(false, "/home/ann/Kestrow", PathStyle::Posix),
            MacroFileClass(false, "/home/ann/kestrow", PathStyle::Posix))
      << "Linux tells letter case apart";
}

// The installed program and a portable copy each bind under a class of its
// own, remember what they displaced, and give exactly that back in either
// order; the binding is the person's own, and where the system does not
// show the person's classes in HKEY_CLASSES_ROOT (Wine) it is there as well.
TEST_F(FileRegistrationTest, InstalledAndPortableCopiesBindAndTakeBackTheirOwnInEitherOrder) {
  using Hive = sim::SimRegistry::Hive;
  sim.pathStyle = PathStyle::Windows;
  sim.InstallAsPlatform();
  const std::string installedPath = R"(C:\Users\ann\AppData\Local\Programs\Kestrow\kestrow.exe)";
  const std::string portablePath = R"(D:\Tools\Kestrow\kestrow.exe)";
  const std::string installedClass = kMacroFileClass;
  const std::string portableClass = MacroFileClass(false, portablePath, PathStyle::Windows);
  // Switches which copy is running. Both settings must change together: `installed` decides the
  // class and `programFile` decides the command, and a mismatch would bind one copy's class to the
  // other's program.
  auto as = [&](bool installed, bool on) {
    sim.installed = installed;
    sim.programFile = installed ? installedPath : portablePath;
    RegisterMacroFileType(on);
  };
  const struct {
    const char* what;
    bool userClassesShown;
    const char* before;  // the class .mcr named; nullptr: none
    // The first flag says who binds first, the second who unbinds first. In the first row
    // Other.Class gives way to the installed class and that to the portable one; the portable copy
    // then leaves, uncovering the installed class, and the installed one leaves, uncovering
    // Other.Class.
    bool installedFirst, installedGoesFirst;
  } cases[] = {
      {"Windows: installed, portable; portable goes, installed goes", true, "Other.Class", true, false},
      {"Windows: installed, portable; installed goes, portable goes", true, "Other.Class", true, true},
      {"Windows: portable, installed; portable goes first", true, nullptr, false, false},
      {"Windows: portable, installed; installed goes first", true, nullptr, false, true},
      {"Wine: installed, portable; installed goes first", false, "Other.Class", true, true},
      {"Wine: portable, installed; portable goes first", false, nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reg = sim::SimRegistry();
    reg.ShowUserClasses(c.userClassesShown);
    if (c.before) reg.SetString(".mcr", "", c.before, Hive::Machine);
    const std::optional<std::string> before = c.before ? std::optional<std::string>(c.before) : std::nullopt;
    const std::string firstClass = c.installedFirst ? installedClass : portableClass;
    const std::string secondClass = c.installedFirst ? portableClass : installedClass;

    as(c.installedFirst, true);
    EXPECT_EQ(Get(".mcr"), firstClass);
    EXPECT_EQ(reg.GetString(".mcr", "", Hive::User), firstClass) << "the person's own binding";
    as(!c.installedFirst, true);
    EXPECT_EQ(Get(".mcr"), secondClass);
    EXPECT_EQ(Get(installedClass + R"(\shell\Open\Command)"), "\"" + installedPath + "\" \"%1\"");
    EXPECT_EQ(Get(portableClass + R"(\shell\Open\Command)"), "\"" + portablePath + "\" \"%1\"");

    // The one that goes first: the other keeps its binding whole.
    as(c.installedGoesFirst, false);
    const std::string stays = c.installedGoesFirst ? portableClass : installedClass;
    const std::string gone = c.installedGoesFirst ? installedClass : portableClass;
    // If the copy that bound first leaves first, the later binding is on top and stays. Otherwise
    // the top one leaves and the class beneath comes back.
    EXPECT_EQ(Get(".mcr"), c.installedGoesFirst == c.installedFirst ? secondClass : firstClass)
        << "the other copy keeps its binding";
    EXPECT_FALSE(reg.KeyExists(gone)) << "the class that went";
    EXPECT_TRUE(reg.KeyExists(stays + R"(\shell\Open\Command)"));

    as(!c.installedGoesFirst, false);
    // The hard case is the second row: the portable copy displaced the installed class, which is
    // gone by now. Restoring that name would leave a dead binding, so the result must reach back
    // to Other.Class.
    EXPECT_EQ(Get(".mcr"), before) << "exactly what was there before";
    EXPECT_FALSE(reg.KeyExists(stays));
    EXPECT_FALSE(reg.KeyExists(R"(.mcr\UndoClass_Quor)", Hive::User));
    EXPECT_FALSE(reg.KeyExists(R"(.mcr\UndoClass_Quor)", Hive::Machine));
    if (!c.before) {
      EXPECT_FALSE(reg.KeyExists(".mcr", Hive::User)) << "no empty extension key is left";
      EXPECT_FALSE(reg.KeyExists(".mcr", Hive::Machine));
    }
  }
}

TEST_F(FileRegistrationTest, ABindingAnEarlierVersionMadeIsTakenBackWithTheClassItRemembered) {
  using Hive = sim::SimRegistry::Hive;
  sim.installed = true;
  // The stored command has to name the running program, or the binding would count as another
  // copy's and be left alone.
  const std::string command = "\"" + sim.programFile + "\" \"%1\"";
  reg.SetString(".mcr", "", "mcrFile_Velmor", Hive::Machine);
  reg.SetString(R"(.mcr\UndoClass_Quor)", "", "Older.Class", Hive::Machine);
  reg.SetString(R"(mcrFile_Velmor\shell\Open\Command)", "", command, Hive::Machine);
  // Binding now writes to the user's classes, but this state lies wholly in the machine hive, so
  // taking back has to look there as well and honour the undo key it finds.
  RegisterMacroFileType(false);
  EXPECT_EQ(Get(".mcr"), "Older.Class");
  EXPECT_FALSE(reg.KeyExists("mcrFile_Velmor"));
  EXPECT_FALSE(reg.KeyExists(R"(.mcr\UndoClass_Quor)"));
}

}  // namespace
}  // namespace kestrow
