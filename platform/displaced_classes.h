// What the copies' bindings of one file type displaced. Each copy of the
// program binds the type under a name of its own (a registry class, a
// desktop entry) and remembers the one the type named before; taking its
// binding back gives exactly that back, where the type still names the
// copy. Copies bound one after another make a chain: a copy that goes
// hands what it displaced on to the copy that had displaced it, so no copy
// ever gives the type back to one that is gone, and taking one copy's
// binding back never takes another's.
//
// The bindings keep the chain where they keep the binding (the registry,
// the person's data folder); this is the one rule over both.
//
// No operating-system header may be included here.
#pragma once

#include <string>
#include <vector>

namespace kestrow {

class IDisplacedClasses {
 public:
  virtual ~IDisplacedClasses() = default;
  // The copies that remember a class.
  virtual std::vector<std::string> Copies() = 0;
  // What `copy` displaced; empty: nothing.
  virtual std::string Displaced(const std::string& copy) = 0;
  // Remembers what `copy` displaced; empty forgets it.
  virtual void Remember(const std::string& copy, const std::string& displaced) = 0;
};

// `copy` binds the type, which named `before` (empty: nothing). A copy
// that finds the type its own, or naming nothing, keeps what it
// remembered; one that binds it again over another copy leaves its old
// place in the chain first.
void NoteBinding(IDisplacedClasses& chain, const std::string& copy, const std::string& before);

// `copy` takes its binding back: returns what it displaced (for the type
// to name again where it names `copy` now) and hands that on to a copy
// that had displaced it.
std::string NoteTakingBack(IDisplacedClasses& chain, const std::string& copy);

}  // namespace kestrow
