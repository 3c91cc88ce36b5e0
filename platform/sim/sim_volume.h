// A simulated Windows volume for directory lookups: names compared without
// regard to letter case, entries with a stored long name and an optional 8.3
// alias, lookup by either name, wildcards in the last component, and a
// trailing backslash matching nothing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory_lookup.h"

namespace kestrow::sim {

class SimVolume : public IDirectoryLookup {
 public:
  // Adds an entry and every directory on its way. Components are written
  // "Long name|ALIAS~1" to give an alias: C:\Program Files|PROGRA~1\x.mcr
  void Add(const std::string& path);
  // The current directory, e.g. C:\Work (it must have been added).
  void SetCurrentDirectory(const std::string& path) { current_ = path; }
  const std::string& CurrentDirectory() const { return current_; }

  std::optional<TFindData> FindFirst(const std::string& path) override;

 private:
  struct Node {
    std::string longName;
    std::string shortName;
    std::vector<std::unique_ptr<Node>> children;
  };
  Node* Drive(char letter);
  Node* Child(Node* dir, const std::string& name);
  Node* Resolve(const std::string& dirPart);

  std::map<char, Node> drives_;
  std::string current_ = "C:\\";
};

}  // namespace kestrow::sim
