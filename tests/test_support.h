// Shared fixture: the simulated system installed as the platform, with
// dialogs answered from queues, the sessions a test starts, and a scratch
// directory for macro files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/journal.h"
#include "fileass/file_registration.h"
#include "platform/sim/sim_system.h"
#include "ui/dialogs.h"

namespace kestrow::testing {

// The simulated system with the dialogs a person would answer, and the
// registry binding of file types over the simulated registry.
class SimDesk : public sim::SimSystem, public IDialogs {
 public:
  SimDesk() { fileTypes = &registryFileTypes; }

  void InstallAsPlatform() {
    sim::SimSystem::InstallAsPlatform();
    ui::InstallDialogs(this);
  }
  ~SimDesk() override { ui::InstallDialogs(nullptr); }

  // A recording's capacity warning, as the window shows it: a warning box.
  std::function<void(const std::string&)> WarningDialog() {
    return [this](const std::string& text) { ShowMessageOk(text, TMsgDlgType::Warning); };
  }

  void ShowMessageOk(const std::string& text, TMsgDlgType type) override {
    dialogs_.push_back({text, type, InstalledCount()});
    if (onDialog) onDialog(dialogs_.back());
  }
  void ShowError(const std::string& message) override { ShowErrorBox(message); }
  bool ShowWarningOnce(const std::string& text) override {
    warningsOnce.push_back(text);
    return dontShowAgain;
  }
  bool InputQuery(const std::string& caption, const std::string&, std::string& value) override {
    inputCaptions.push_back(caption);
    const auto answer = Take(inputAnswers);
    if (!answer || !*answer) return false;
    value = **answer;
    return true;
  }
  TModalResult AskYesNo(const std::string& text) override {
    yesNoTexts.push_back(text);
    return Take(yesNoAnswers).value_or(TModalResult::No);
  }
  bool ChooseSpeed(const std::vector<std::string>& choices, std::string& text) override {
    speedChoices = choices;
    speedShown.push_back(text);
    const auto answer = Take(speedAnswers);
    if (!answer || !*answer) return false;
    text = **answer;
    return true;
  }
  bool EditHotkeys(std::array<std::string, kHotkeyActionCount>& texts) override {
    hotkeysShown.push_back(texts);
    const auto answer = Take(hotkeyAnswers);
    if (!answer || !*answer) return false;
    texts = **answer;
    return true;
  }
  bool OpenFiles(const TOpenDialogOptions& options, std::vector<std::string>& files) override {
    openDialogs.push_back(options);
    const auto answer = Take(openAnswers);
    if (!answer || !*answer) return false;
    files = **answer;
    return true;
  }
  bool ChooseTidy(const std::string& macroName, TTidyChoices& choices) override {
    tidyShown.push_back({macroName, choices});
    const auto answer = Take(tidyAnswers);
    if (!answer || !*answer) return false;
    choices = **answer;
    return true;
  }
  bool SaveFile(const std::string& title, std::string& file) override {
    saveShown.push_back({title, file});
    const auto answer = Take(saveAnswers);
    if (!answer || !*answer) return false;
    file = **answer;
    return true;
  }
  TModalResult ShowModal(TfmFileAss& form) override {
    ++associationDialogsShown;
    form.FormActivate();
    if (associationPerson)
      associationPerson(form);
    else
      form.ClickOk();
    return form.ModalResult;
  }

  // Answers, taken in order. Input box: text, or nothing for Cancel (an
  // empty queue cancels). Yes/No box: an empty queue answers No. Open-file
  // dialog: the chosen paths, or nothing for Cancel (an empty queue cancels).
  std::deque<std::optional<std::string>> inputAnswers;
  std::deque<TModalResult> yesNoAnswers;
  std::deque<std::optional<std::vector<std::string>>> openAnswers;
  // The speed dialog: what is chosen or typed, or nothing for Cancel (an
  // empty queue cancels); what it offered and showed at first.
  std::deque<std::optional<std::string>> speedAnswers;
  std::vector<std::string> speedChoices, speedShown;
  // The hotkeys dialog: the three texts, or nothing for Cancel (an empty
  // queue cancels); what it showed each time.
  std::deque<std::optional<std::array<std::string, kHotkeyActionCount>>> hotkeyAnswers;
  std::vector<std::array<std::string, kHotkeyActionCount>> hotkeysShown;
  // The Tidy dialog: what is ticked and typed, or nothing for Cancel (an
  // empty queue cancels); the macro it named and what it showed each time.
  std::deque<std::optional<TTidyChoices>> tidyAnswers;
  std::vector<std::pair<std::string, TTidyChoices>> tidyShown;
  // The save dialog: the chosen path, or nothing for Cancel (an empty
  // queue cancels); its title and the name it started with, each time.
  std::deque<std::optional<std::string>> saveAnswers;
  std::vector<std::pair<std::string, std::string>> saveShown;
  // The person in front of the association dialog; by default presses OK.
  std::function<void(TfmFileAss&)> associationPerson;
  // Texts of the Yes/No boxes and options of the open-file dialogs shown.
  std::vector<std::string> yesNoTexts;
  std::vector<TOpenDialogOptions> openDialogs;
  std::vector<std::string> inputCaptions;
  int associationDialogsShown = 0;
  // Warnings with a "Don't show this again" box, and how it is answered.
  std::vector<std::string> warningsOnce;
  bool dontShowAgain = false;

  struct Dialog {
    std::string text;
    TMsgDlgType type;
    std::size_t hooksInstalled;  // hooks present while it was shown
  };
  const std::vector<Dialog>& Dialogs() const { return dialogs_; }
  // Runs while a modal message dialog is open.
  std::function<void(const Dialog&)> onDialog;

  TRegistryFileTypes registryFileTypes;

 private:
  template <typename T>
  static std::optional<T> Take(std::deque<T>& answers) {
    if (answers.empty()) return std::nullopt;
    T answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<Dialog> dialogs_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.InstallAsPlatform();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() / "kestrow-tests" /
          (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }

  // The sessions end (a recording is written) before the scratch
  // directory goes.
  void TearDown() override {
    playback.reset();
    recording.reset();
    std::filesystem::remove_all(dir);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  static std::vector<TEventMsg> ReadEvents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<TEventMsg> events(bytes.size() / sizeof(TEventMsg));
    if (!events.empty()) std::memcpy(events.data(), bytes.data(), events.size() * sizeof(TEventMsg));
    return events;
  }

  static void WriteEvents(const std::string& path, const std::vector<TEventMsg>& events, std::size_t extraBytes = 0) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(events.data()), static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
    for (std::size_t i = 0; i < extraBytes; ++i) out.put('\x7f');
  }

  // Events with the given stored times, each with a distinct message payload.
  static std::vector<TEventMsg> EventsAt(std::initializer_list<std::uint32_t> times) {
    std::vector<TEventMsg> events;
    std::uint32_t n = 0;
    for (std::uint32_t t : times) events.push_back({wm::KeyDown, 0x41 + n, 0x1E00 + n, t, 0x10000 + n}), ++n;
    return events;
  }

  SimDesk sim;
  std::filesystem::path dir;
  // The sessions a test started, kept as the program's run keeps its own;
  // after the simulated system, so that they end before it goes.
  std::unique_ptr<TPlayback> playback;
  std::unique_ptr<TRecording> recording;
};

// The text with every run of blanks and line breaks as one blank: what is
// said, however the lines are wrapped.
inline std::string Flat(const std::string& text) {
  std::string flat;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && (flat.empty() || flat.back() == ' ')) continue;
    flat += blank ? ' ' : c;
  }
  return flat;
}

}  // namespace kestrow::testing
