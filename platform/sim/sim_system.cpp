/*
 * Plays the operating system for the engine with a virtual clock, a list of installed hooks and a
 * message queue. Input, SysModal, PumpMessages and RunPlayback look up the hook concerned and call
 * its procs through Call, which turns exceptions into error box entries. Time moves only when a
 * test sets or advances it or when RunPlayback adds waits and processing costs. Callbacks may
 * remove hooks at any point, so the playback loop checks its handle again after they run.
 */
#include "platform/sim/sim_system.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace kestrow::sim {

SimSystem::SimSystem(std::uint32_t startTicks) : clock_(startTicks) {}

SimSystem::~SimSystem() {
  // What the port still has installed goes before the hooks' list does (a
  // machine lost under a recording leaves it there).
  port.PlayItself(nullptr);
  port.Observe(nullptr, IInputPort::Watch::None);
  // Only a system that was installed clears the platform, so destroying another one leaves the
  // current services in place.
  if (installed_) platform::Install({});
}

void SimSystem::InstallAsPlatform() {
  platform::Services services;
  services.input = &port;
  services.desktop = this;
  services.environment = this;
  services.files = &files;
  services.profile = &profile;
  services.lookup = &volume;
  services.registry = &registry;
  services.fileTypes = fileTypes;
  services.hotkeys = &hotkeys;
  services.sessionWindow = &session;
  // These switches, fileTypes and pathStyle are read now; changing them later needs another
  // install.
  if (windowsSeen) services.windows = &windows;
  if (ownWindowsKnown) services.ownWindows = &ownWindows;
  services.pathStyle = pathStyle;
  platform::Install(services);
  installed_ = true;
}

std::string SimSystem::CurrentDirectory() {
  return currentDirectory ? *currentDirectory : std::filesystem::current_path().string();
}

template <typename F>
auto SimSystem::Call(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    errorBox_.push_back(e.what());
  } catch (...) {
    errorBox_.push_back("unknown error");
  }
  // After an exception the caller gets false, 0 or nothing. A GetNext that throws thus reads as
  // "due now", and a Watch that throws counts as passed on.
  return decltype(f())();
}

HookHandle SimSystem::InstallJournal(JournalKind kind, IJournalProcs& procs) {
  const Hook type = kind == JournalKind::Record ? Hook::Record : Hook::Playback;
  if (refused_.count(type) != 0) return 0;
  hooks_.push_back({++nextHandle_, type, &procs});
  return nextHandle_;
}

HookHandle SimSystem::InstallWatcher(IJournalProcs& procs) {
  if (refused_.count(Hook::Watcher) != 0) return 0;
  hooks_.push_back({++nextHandle_, Hook::Watcher, &procs});
  return nextHandle_;
}

bool SimSystem::Remove(HookHandle hook) {
  auto it = std::find_if(hooks_.begin(), hooks_.end(), [&](const Installed& h) { return h.handle == hook; });
  if (it == hooks_.end()) return false;
  hooks_.erase(it);
  return true;
}

std::int16_t SimSystem::CancelKeyState() {
  KeyState& k = keys_[vk::Cancel];
  // A tap gives 1 on the first query and 0 on the next; a key held down gives 0x8001, then 0x8000.
  const auto result = static_cast<std::uint16_t>((k.down ? 0x8000u : 0u) | (k.pressedSinceQuery ? 1u : 0u));
  k.pressedSinceQuery = false;
  return static_cast<std::int16_t>(result);
}

void SimSystem::RefuseHook(Hook type, bool refuse) {
  if (refuse)
    refused_.insert(type);
  else
    refused_.erase(type);
}

const SimSystem::Installed* SimSystem::Find(Hook type) const {
  for (const Installed& h : hooks_)
    if (h.type == type) return &h;
  return nullptr;
}

bool SimSystem::IsInstalled(Hook type) const { return Find(type) != nullptr; }

bool SimSystem::StillInstalled(HookHandle handle) const {
  return std::any_of(hooks_.begin(), hooks_.end(), [&](const Installed& h) { return h.handle == handle; });
}

void SimSystem::Input(std::uint32_t message, std::uint32_t paramL, std::uint32_t paramH, std::uint32_t hwnd) {
  const Installed* h = Find(Hook::Record);
  if (h == nullptr) return;
  const TEventMsg event{message, paramL, paramH, clock_, hwnd};
  IJournalProcs* procs = h->procs;
  Call([&] { procs->Record(event); });
}

bool SimSystem::SysModal(bool on) {
  const Installed* h = Find(Hook::Record);
  if (h == nullptr) h = Find(Hook::Playback);
  if (h == nullptr) return false;
  IJournalProcs* procs = h->procs;
  return Call([&] { return procs->SysModal(on); });
}

void SimSystem::KeyDown(int key) {
  KeyState& k = keys_[key];
  k.down = true;
  k.pressedSinceQuery = true;
}

// The pressed bit stays set, so a tap between two queries is still noticed.
void SimSystem::KeyUp(int key) { keys_[key].down = false; }

void SimSystem::CtrlBreak(bool programHasFocus) {
  TapKey(vk::Cancel);
  if (programHasFocus) PostThreadMessage(wm::KeyDown, vk::Cancel, 0);
}

void SimSystem::PostThreadMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  queue_.push_back(TMsg{0, message, wParam, lParam});
}

void SimSystem::PumpMessages() {
  while (!queue_.empty()) {
    const TMsg msg = queue_.front();
    // Taken off before the hook runs, so a callback that posts or pumps messages itself does not
    // meet this one again.
    queue_.pop_front();
    // Without a watcher the message is dropped and not counted as passed on.
    if (const Installed* h = Find(Hook::Watcher)) {
      IJournalProcs* procs = h->procs;
      if (!Call([&] { return procs->Watch(msg); })) ++passedOn_;
    }
  }
}

void SimSystem::SystemCancel() {
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    if (it->type == Hook::Record || it->type == Hook::Playback) {
      hooks_.erase(it);
      PostThreadMessage(wm::CancelJournal);
      // The erase has invalidated the iterator, so the loop must end here.
      return;
    }
  }
}

int SimSystem::RunPlayback(int maxEvents) {
  int processed = 0;
  while (processed < maxEvents) {
    const Installed* h = Find(Hook::Playback);
    if (h == nullptr) break;
    // Copied because h points into hooks_, which a callback may change. The handle also tells this
    // playback from a new one installed meanwhile.
    const HookHandle handle = h->handle;
    IJournalProcs* procs = h->procs;
    TEventMsg event{};
    auto getNext = [&] {
      const std::uint32_t wait = Call([&] { return procs->GetNext(event); });
      getNextResults_.push_back(wait);
      return wait;
    };
    // Ask for the event; after a wait, ask again until the answer is 0.
    std::uint32_t wait = getNext();
    // An answer of 30 at tick 1000 moves the clock to 1030 before asking again. The guard stops a
    // playback that never answers 0 after 1000 waits, and its event is then processed anyway.
    for (int guard = 0; wait > 0 && guard < 1000 && StillInstalled(handle); ++guard) {
      clock_ += wait;
      if (duringWait) duringWait();
      wait = getNext();
    }
    // These peeks are logged, but their answers do not move the clock.
    for (int i = 0; i < extraGetNext_ && StillInstalled(handle); ++i) getNext();
    // A playback removed while being asked leaves its event unplayed and uncounted.
    if (!StillInstalled(handle)) break;

    played_.push_back({event, clock_});
    clock_ += processingCost_;
    ++processed;
    if (afterEvent) afterEvent(played_.size() - 1);
    PumpMessages();
    // Pumped messages may have ended the playback. The event still counts as processed, but Skip
    // is not called.
    if (StillInstalled(handle)) Call([&] { procs->Skip(); });
  }
  return processed;
}

}  // namespace kestrow::sim
