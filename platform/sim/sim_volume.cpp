#include "platform/sim/sim_volume.h"

#include <cctype>
#include <sstream>

namespace kestrow::sim {
namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// '*' matches any run of characters (dots included), '?' exactly one, and
// anything else itself regardless of case. Only the last '*' seen is ever
// retried: when the rest of the pattern fails, that star swallows one more
// character and matching resumes after it. An earlier star never needs to
// take more, since the later one can absorb anything it would have, so the
// work stays at most pattern length times name length however many stars
// there are.
bool Matches(const char* pattern, const char* name) {
  const char* star = nullptr;      // the last '*' passed in the pattern
  const char* starName = nullptr;  // where in the name that star's match ends
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      starName = name;
    } else if (*pattern != '\0' && (*pattern == '?' || Upper(*pattern) == Upper(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool Matches(const std::string& pattern, const std::string& name) {
  if (name.empty()) return false;
  if (pattern == "*.*") return true;
  return Matches(pattern.c_str(), name.c_str());
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, '\\');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

SimVolume::Node* SimVolume::Drive(char letter) { return &drives_[Upper(letter)]; }

SimVolume::Node* SimVolume::Child(Node* dir, const std::string& name) {
  for (auto& child : dir->children)
    if (SameName(child->longName, name) || (!child->shortName.empty() && SameName(child->shortName, name)))
      return child.get();
  return nullptr;
}

void SimVolume::Add(const std::string& path) {
  Node* node = Drive(path.at(0));
  for (const std::string& component : Split(path.substr(2))) {
    const auto bar = component.find('|');
    const std::string longName = component.substr(0, bar);
    Node* next = Child(node, longName);
    if (next == nullptr) {
      node->children.push_back(std::make_unique<Node>());
      next = node->children.back().get();
      next->longName = longName;
      if (bar != std::string::npos) next->shortName = component.substr(bar + 1);
    }
    node = next;
  }
}

SimVolume::Node* SimVolume::Resolve(const std::string& dirPart) {
  std::string path = dirPart;
  char drive = current_.at(0);
  if (path.size() >= 2 && path[1] == ':') {
    drive = path[0];
    path = path.substr(2);
  }
  Node* node = Drive(drive);
  if (path.empty() || path[0] != '\\') {
    // Relative: from the current directory when it is on that drive.
    if (Upper(current_.at(0)) == Upper(drive))
      for (const std::string& c : Split(current_.substr(2)))
        if ((node = Child(node, c)) == nullptr) return nullptr;
  }
  for (const std::string& c : Split(path))
    if ((node = Child(node, c)) == nullptr) return nullptr;
  return node;
}

std::optional<TFindData> SimVolume::FindFirst(const std::string& path) {
  if (path.empty() || path.back() == '\\') return std::nullopt;
  const auto last = path.find_last_of("\\:");
  const std::string dirPart = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  const std::string pattern = last == std::string::npos ? path : path.substr(last + 1);
  Node* dir = Resolve(dirPart);
  if (dir == nullptr) return std::nullopt;
  for (const auto& child : dir->children)
    if (Matches(pattern, child->longName) || Matches(pattern, child->shortName))
      return TFindData{child->longName, child->shortName};
  return std::nullopt;
}

}  // namespace kestrow::sim
