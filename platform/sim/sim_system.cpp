#include "platform/sim/sim_system.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "fileass/file_ass_dialog.h"

namespace kestrow::sim {
namespace {
constexpr std::uintptr_t kPmRemove = 1;
}

SimSystem::SimSystem(std::uint32_t startTicks) : clock_(startTicks) {}

SimSystem::~SimSystem() {
  if (installed_) platform::Install({});
}

void SimSystem::InstallAsPlatform() {
  platform::Services services;
  services.hooks = this;
  services.dialogs = this;
  services.desktop = this;
  services.environment = this;
  services.profile = &profile;
  services.lookup = &volume;
  services.registry = &registry;
  services.pathStyle = pathStyle;
  platform::Install(services);
  installed_ = true;
}

bool SimSystem::InputQuery(const std::string& caption, const std::string&, std::string& value) {
  inputCaptions.push_back(caption);
  if (inputAnswers.empty()) return false;
  auto answer = inputAnswers.front();
  inputAnswers.pop_front();
  if (!answer) return false;
  value = *answer;
  return true;
}

TModalResult SimSystem::AskYesNo(const std::string& text) {
  yesNoTexts.push_back(text);
  if (yesNoAnswers.empty()) return TModalResult::No;
  const TModalResult answer = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return answer;
}

bool SimSystem::OpenFiles(const TOpenDialogOptions& options, std::vector<std::string>& files) {
  openDialogs.push_back(options);
  if (openAnswers.empty()) return false;
  auto answer = openAnswers.front();
  openAnswers.pop_front();
  if (!answer) return false;
  files = *answer;
  return true;
}

TModalResult SimSystem::ShowModal(TfmFileAss& form) {
  ++associationDialogsShown;
  form.FormActivate();
  if (associationPerson)
    associationPerson(form);
  else
    form.ClickOk();
  return form.ModalResult;
}

std::string SimSystem::CurrentDirectory() {
  return currentDirectory ? *currentDirectory : std::filesystem::current_path().string();
}

HookHandle SimSystem::SetWindowsHookEx(HookType type, HookProc proc, std::uint32_t threadId) {
  if (refused_.count(type) != 0 || proc == nullptr) return 0;
  hooks_.push_back({++nextHandle_, type, proc, threadId});
  return nextHandle_;
}

std::intptr_t SimSystem::CallNextHookEx(HookHandle, int, std::uintptr_t, std::intptr_t) {
  ++callNextCount_;
  return nextHookResult_;
}

bool SimSystem::UnhookWindowsHookEx(HookHandle hook) {
  auto it = std::find_if(hooks_.begin(), hooks_.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == hooks_.end()) return false;
  hooks_.erase(it);
  return true;
}

std::int16_t SimSystem::GetAsyncKeyState(int virtualKey) {
  KeyState& k = keys_[virtualKey];
  const auto result = static_cast<std::uint16_t>((k.down ? 0x8000u : 0u) | (k.pressedSinceQuery ? 1u : 0u));
  k.pressedSinceQuery = false;
  return static_cast<std::int16_t>(result);
}

void SimSystem::ShowMessageOk(const std::string& text, TMsgDlgType type) {
  dialogs_.push_back({text, type, hooks_.size()});
  if (onDialog) onDialog(dialogs_.back());
}

void SimSystem::RefuseHook(HookType type, bool refuse) {
  if (refuse)
    refused_.insert(type);
  else
    refused_.erase(type);
}

const SimSystem::Hook* SimSystem::Find(HookType type) const {
  for (const Hook& h : hooks_)
    if (h.type == type) return &h;
  return nullptr;
}

bool SimSystem::IsInstalled(HookType type) const { return Find(type) != nullptr; }

std::intptr_t SimSystem::Call(HookProc proc, int code, std::uintptr_t wParam, std::intptr_t lParam) {
  try {
    return proc(code, wParam, lParam);
  } catch (const std::exception& e) {
    errorBox_.push_back(e.what());
  } catch (...) {
    errorBox_.push_back("unknown error");
  }
  return 0;
}

void SimSystem::Input(std::uint32_t message, std::uint32_t paramL, std::uint32_t paramH, std::uint32_t hwnd) {
  const Hook* h = Find(HookType::JournalRecord);
  if (h == nullptr) return;
  TEventMsg event{message, paramL, paramH, clock_, hwnd};
  Call(h->proc, hc::Action, 0, reinterpret_cast<std::intptr_t>(&event));
}

std::intptr_t SimSystem::CallJournalHook(int code, TEventMsg* event) {
  const Hook* h = Find(HookType::JournalRecord);
  if (h == nullptr) h = Find(HookType::JournalPlayback);
  if (h == nullptr) return 0;
  return Call(h->proc, code, 0, reinterpret_cast<std::intptr_t>(event));
}

void SimSystem::SysModal(bool on) { CallJournalHook(on ? hc::SysModalOn : hc::SysModalOff, nullptr); }

void SimSystem::KeyDown(int vk) {
  KeyState& k = keys_[vk];
  k.down = true;
  k.pressedSinceQuery = true;
}

void SimSystem::KeyUp(int vk) { keys_[vk].down = false; }

void SimSystem::CtrlBreak(bool programHasFocus) {
  TapKey(vk::Cancel);
  if (programHasFocus) PostThreadMessage(wm::KeyDown, vk::Cancel, 0);
}

void SimSystem::PostThreadMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  queue_.push_back(TMsg{0, message, wParam, lParam});
}

void SimSystem::PumpMessages() {
  while (!queue_.empty()) {
    TMsg msg = queue_.front();
    queue_.pop_front();
    for (const Hook& h : hooks_) {
      if (h.type == HookType::GetMessage && h.threadId == kThreadId) {
        Call(h.proc, hc::Action, kPmRemove, reinterpret_cast<std::intptr_t>(&msg));
        break;
      }
    }
  }
}

void SimSystem::SystemCancel() {
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    if (it->type == HookType::JournalRecord || it->type == HookType::JournalPlayback) {
      hooks_.erase(it);
      PostThreadMessage(wm::CancelJournal);
      return;
    }
  }
}

int SimSystem::RunPlayback(int maxEvents) {
  int processed = 0;
  while (processed < maxEvents) {
    const Hook* h = Find(HookType::JournalPlayback);
    if (h == nullptr) break;
    const HookHandle handle = h->handle;
    const HookProc proc = h->proc;
    auto stillInstalled = [&] {
      return std::any_of(hooks_.begin(), hooks_.end(), [&](const Hook& x) { return x.handle == handle; });
    };
    TEventMsg event{};
    const auto lParam = reinterpret_cast<std::intptr_t>(&event);
    // Ask for the event; after a wait, ask again until the answer is 0.
    std::intptr_t wait = Call(proc, hc::GetNext, 0, lParam);
    getNextResults_.push_back(wait);
    for (int guard = 0; wait > 0 && guard < 1000 && stillInstalled(); ++guard) {
      clock_ += static_cast<std::uint32_t>(wait);
      wait = Call(proc, hc::GetNext, 0, lParam);
      getNextResults_.push_back(wait);
    }
    for (int i = 0; i < extraGetNext_ && stillInstalled(); ++i)
      getNextResults_.push_back(Call(proc, hc::GetNext, 0, lParam));
    if (!stillInstalled()) break;

    played_.push_back({event, clock_});
    clock_ += processingCost_;
    ++processed;
    if (afterEvent) afterEvent(played_.size() - 1);
    PumpMessages();
    if (stillInstalled()) Call(proc, hc::Skip, 0, 0);
  }
  return processed;
}

}  // namespace kestrow::sim
