#include "platform/displaced_classes.h"

namespace kestrow {
namespace {

// `copy` leaves the chain: whoever had displaced it displaced what it did.
std::string Leave(IDisplacedClasses& chain, const std::string& copy) {
  const std::string displaced = chain.Displaced(copy);
  for (const std::string& other : chain.Copies())
    if (other != copy && chain.Displaced(other) == copy) chain.Remember(other, displaced == other ? "" : displaced);
  chain.Remember(copy, "");
  return displaced;
}

}  // namespace

void NoteBinding(IDisplacedClasses& chain, const std::string& copy, const std::string& before) {
  if (before.empty() || before == copy) return;
  Leave(chain, copy);
  chain.Remember(copy, before);
}

std::string NoteTakingBack(IDisplacedClasses& chain, const std::string& copy) { return Leave(chain, copy); }

}  // namespace kestrow
