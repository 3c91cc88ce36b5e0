#include "engine/person_input.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/keys.h"

namespace kestrow {
namespace {

// Keys sent and not yet seen coming back are forgotten beyond this many
// (a port that cannot observe its own keys).
constexpr std::size_t kMaxInjectedKeys = 4096;

// A mouse button among the sent keys: apart from every port's key codes.
constexpr unsigned kButtonTag = 0x8000'0000u;

// The modifiers of a chord, as bits.
constexpr unsigned kModShift = 1, kModCtrl = 2, kModAlt = 4, kModWin = 8;

unsigned ModifierOf(std::uint8_t key) {
  switch (key) {
    case vk::Shift: case vk::LShift: case vk::RShift: return kModShift;
    case vk::Control: case vk::LControl: case vk::RControl: return kModCtrl;
    case vk::Menu: case vk::LMenu: case vk::RMenu: return kModAlt;
    case vk::LWin: case vk::RWin: return kModWin;
    default: return 0;
  }
}

bool IsGeneralModifier(std::uint8_t key) { return key == vk::Shift || key == vk::Control || key == vk::Menu; }

// A port whose key codes are virtual keys may report a Shift, Ctrl or Alt
// sent by its general code by its left or right one (or the other way
// round): the same key, when one of the two is the general code.
bool SameModifierKey(unsigned sentId, std::uint8_t sentKey, unsigned id, std::uint8_t key) {
  return sentId == sentKey && id == key && sentId != id && ModifierOf(sentKey) != 0 &&
         ModifierOf(sentKey) == ModifierOf(key) && (IsGeneralModifier(sentKey) || IsGeneralModifier(key));
}

}  // namespace

TPersonInput::TPersonInput(IInputPort& port, bool stopOnInput, std::vector<THotkey> chords,
                           std::shared_ptr<TSentInput> sent)
    : port_(port),
      stopOnInput_(stopOnInput),
      sent_(sent != nullptr ? std::move(sent) : std::make_shared<TSentInput>()),
      injected_(sent_->pending),
      heldModifiers_(sent_->heldModifiers) {
  for (const THotkey& chord : chords)
    if (!chord.Off()) chords_.push_back(chord);
}

void TPersonInput::Begin() {
  ctrlDown_ = port_.ControlHeld();  // held before the session began
  if (stopOnInput_) personAt_ = port_.PointerPlace();  // where the person left it
}

std::optional<unsigned> TPersonInput::Send(const TEventMsg& event, bool releasing) {
  sending_ = true;
  ownSeen_ = 0;
  std::optional<unsigned> key;
  try {
    key = releasing ? port_.Release(event) : port_.Send(event);
  } catch (...) {
    sending_ = false;
    throw;
  }
  sending_ = false;
  bool pressing = false;
  const int button = MouseButtonOf(event.message, event.hwnd, pressing);
  const bool down = !releasing && (IsKeyDownMessage(event.message) || (button != 0 && pressing));
  std::optional<unsigned> id = key;
  // Buttons come back only with hands off.
  if (!key && button != 0 && stopOnInput_) id = kButtonTag | static_cast<unsigned>(button);
  // Seen already while it was sent: nothing to wait for.
  if (id && ownSeen_ == 0) {
    if (injected_.size() >= kMaxInjectedKeys) injected_.pop_front();
    injected_.push_back({*id, key ? VirtualKeyOfRecord(event.paramL) : std::uint8_t{0}, down});
  }
  return key;
}

TPersonInput::TMeaning TPersonInput::TakeDuringSend() { return std::exchange(duringSend_, TMeaning::Nothing); }

TPersonInput::TMeaning TPersonInput::During(TMeaning meaning) {
  if (!sending_ || meaning == TMeaning::Nothing) return meaning;
  if (duringSend_ == TMeaning::Nothing) duringSend_ = meaning;
  return TMeaning::Nothing;
}

bool TPersonInput::OwnInput(unsigned id, bool down, std::uint8_t virtualKey) {
  if (sending_) {
    // Reported while it is being sent: the playback's own.
    ++ownSeen_;
    return true;
  }
  // The playback's own input comes back in the order it sent it; what it
  // sent that never came back is skipped over.
  auto own = std::find_if(injected_.begin(), injected_.end(),
                          [&](const Sent& sent) { return sent.id == id && sent.down == down; });
  if (own == injected_.end() && virtualKey != 0)
    own = std::find_if(injected_.begin(), injected_.end(), [&](const Sent& sent) {
      return sent.down == down && SameModifierKey(sent.id, sent.virtualKey, id, virtualKey);
    });
  if (own == injected_.end()) return false;
  injected_.erase(injected_.begin(), own + 1);
  return true;
}

bool TPersonInput::CountsAsPersons(unsigned key, std::uint8_t virtualKey, bool down) {
  const auto held = std::find_if(heldModifiers_.begin(), heldModifiers_.end(),
                                 [&](const HeldModifier& m) { return m.key == key; });
  if (const unsigned modifier = ModifierOf(virtualKey)) {
    // Not yet known whether a chord follows.
    if (down) {
      if (held == heldModifiers_.end()) heldModifiers_.push_back({key, modifier, true});
      return false;
    }
    if (held == heldModifiers_.end()) return false;  // held from before the playback
    const bool alone = held->alone;
    heldModifiers_.erase(held);
    return alone;
  }
  if (!down) return false;
  unsigned modifiers = 0;
  for (HeldModifier& m : heldModifiers_) {
    modifiers |= m.modifier;
    m.alone = false;
  }
  const bool chord = std::any_of(chords_.begin(), chords_.end(), [&](const THotkey& h) {
    const unsigned wanted = (h.shift ? kModShift : 0u) | (h.ctrl ? kModCtrl : 0u) | (h.alt ? kModAlt : 0u) |
                            (h.win ? kModWin : 0u);
    return h.key == virtualKey && wanted == modifiers;
  });
  return !chord;
}

TPersonInput::TMeaning TPersonInput::Key(unsigned key, std::uint8_t virtualKey, bool down, bool injected) {
  if (injected && OwnInput(key, down, virtualKey)) return TMeaning::Nothing;
  if (IsControlKey(virtualKey)) ctrlDown_ = down;
  TMeaning meaning = TMeaning::Nothing;
  if (virtualKey == vk::Cancel || virtualKey == vk::Pause) {
    const bool isBreak = virtualKey == vk::Cancel || ctrlDown_;  // Ctrl+Pause is Break
    const bool pressed = down && isBreak && !cancelDown_;
    cancelDown_ = down && isBreak;
    if (pressed) meaning = TMeaning::Cancel;
  }
  if (down && virtualKey == vk::Escape && ctrlDown_) meaning = TMeaning::SystemCancel;
  const bool persons = CountsAsPersons(key, virtualKey, down);
  if (meaning == TMeaning::Nothing && stopOnInput_ && persons) meaning = TMeaning::HandsOn;
  return During(meaning);
}

TPersonInput::TMeaning TPersonInput::Button(int button, bool down, bool injected) {
  if (!stopOnInput_) return TMeaning::Nothing;
  if (injected && OwnInput(kButtonTag | static_cast<unsigned>(button), down)) return TMeaning::Nothing;
  // A button held from before the playback may come up.
  return During(down ? TMeaning::HandsOn : TMeaning::Nothing);
}

TPersonInput::TMeaning TPersonInput::PointerMoved(int dx, int dy) {
  if (!stopOnInput_) return TMeaning::Nothing;
  const std::int64_t now = port_.Now();
  if (now - movedAt_ > kHandsOffRest) movedX_ = movedY_ = 0;
  movedAt_ = now;
  movedX_ += dx;
  movedY_ += dy;
  const std::int64_t x = movedX_, y = movedY_;
  if (x * x + y * y <= std::int64_t{kHandsOffDistance} * kHandsOffDistance) return TMeaning::Nothing;
  movedX_ = movedY_ = 0;
  return During(TMeaning::HandsOn);
}

TPersonInput::TMeaning TPersonInput::PointerAt(TPoint to, TPoint from) {
  const auto step = [&](TPoint at) { return std::pair{to.x - at.x, to.y - at.y}; };
  const auto length = [](std::pair<int, int> d) {
    return std::int64_t{d.first} * d.first + std::int64_t{d.second} * d.second;
  };
  auto [dx, dy] = step(from);
  if (personAt_) {
    const auto fromPerson = step(*personAt_);
    if (length(fromPerson) < length({dx, dy})) std::tie(dx, dy) = fromPerson;
  }
  personAt_ = to;
  if (dx == 0 && dy == 0) return TMeaning::Nothing;
  return PointerMoved(dx, dy);
}

}  // namespace kestrow
