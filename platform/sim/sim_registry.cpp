/*
 * Keeps two trees of keys, the machine's and the user's, and answers registry calls from them. A
 * path is split into lower-case parts and walked from the root of one hive, which HiveOf picks for
 * the merged classes view. Opening a key leaves a pointer to it in open_, which the value calls
 * then work on until the key is closed. The planting and inspecting helpers go to the trees
 * directly and neither need nor change the open key.
 */
#include "platform/sim/sim_registry.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "base/errors.h"

namespace kestrow::sim {

std::string SimRegistry::Lower(std::string s) {
  // Taken as unsigned char because tolower is undefined for negative values, which bytes above 127
  // can be in a plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Empty parts are dropped, so "\A\\b\" gives "a" and "b", and an empty path gives no parts, which
// Find and FindOrCreate take as the root itself.
std::vector<std::string> SimRegistry::Split(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  for (std::string part; std::getline(in, part, '\\');)
    if (!part.empty()) parts.push_back(Lower(part));
  return parts;
}

const SimRegistry::Key* SimRegistry::Find(const Key& root, const std::string& path) {
  const Key* key = &root;
  for (const std::string& part : Split(path)) {
    auto it = key->children.find(part);
    if (it == key->children.end()) return nullptr;
    key = it->second.get();
  }
  return key;
}

SimRegistry::Key* SimRegistry::FindOrCreate(Key& root, const std::string& path, bool create) {
  Key* key = &root;
  for (const std::string& part : Split(path)) {
    auto& child = key->children[part];
    if (!child) {
      if (!create) {
        // Indexing the map has already inserted an empty child. It must go again, or a mere lookup
        // would add a subkey without a Key behind it, and a later walk through it would follow a
        // null pointer.
        key->children.erase(part);
        return nullptr;
      }
      child = std::make_unique<Key>();
    }
    key = child.get();
  }
  return key;
}

// The user's key where there is one; a new key goes where its parent is.
const SimRegistry::Key& SimRegistry::HiveOf(const std::string& path) const {
  if (!userClassesShown_) return machine_;
  if (Find(user_, path) != nullptr) return user_;
  const auto parts = Split(path);
  std::string parent;
  // Joins all parts but the last. Only this direct parent counts: for "a\b\c" the user needs
  // "a\b", not just "a". A new top-level key has no parent here and so goes to the machine's hive.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent += (i > 0 ? "\\" : "") + parts[i];
  if (!parent.empty() && Find(user_, parent) != nullptr && Find(machine_, path) == nullptr) return user_;
  return machine_;
}
SimRegistry::Key& SimRegistry::HiveOf(const std::string& path) {
  // The object itself is not const in this overload, so the const added to share the lookup may be
  // cast away.
  return const_cast<Key&>(static_cast<const SimRegistry*>(this)->HiveOf(path));
}

const SimRegistry::Key& SimRegistry::HiveFor(Hive hive, const std::string& path) const {
  return hive == Hive::User ? user_ : hive == Hive::Machine ? machine_ : HiveOf(path);
}
SimRegistry::Key& SimRegistry::HiveFor(Hive hive, const std::string& path) {
  return hive == Hive::User ? user_ : hive == Hive::Machine ? machine_ : HiveOf(path);
}

void SimRegistry::CreateKey(const std::string& path, Hive hive) { FindOrCreate(HiveFor(hive, path), path, true); }

void SimRegistry::SetValue(const std::string& path, const std::string& name, Type type, const std::string& data,
                           Hive hive) {
  // Planting ignores every refusal set up by a test. Names differing only in case share one entry,
  // and the latest spelling is the one kept.
  FindOrCreate(HiveFor(hive, path), path, true)->values[Lower(name)] = Value{type, data, name};
}

bool SimRegistry::KeyExists(const std::string& path, Hive hive) const {
  return Find(HiveFor(hive, path), path) != nullptr;
}

std::optional<SimRegistry::Value> SimRegistry::GetValue(const std::string& path, const std::string& name,
                                                        Hive hive) const {
  const Key* key = Find(HiveFor(hive, path), path);
  if (key == nullptr) return std::nullopt;
  auto it = key->values.find(Lower(name));
  if (it == key->values.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> SimRegistry::GetString(const std::string& path, const std::string& name, Hive hive) const {
  auto value = GetValue(path, name, hive);
  if (!value) return std::nullopt;
  std::string data = value->data;
  // Takes off one final zero only and checks no type, so a test sees zeros inside the data that
  // ReadString would stop at.
  if (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

std::size_t SimRegistry::ValueCount(const std::string& path) const {
  const Key* key = Find(HiveOf(path), path);
  return key == nullptr ? 0 : key->values.size();
}

std::size_t SimRegistry::SubkeyCount(const std::string& path) const {
  const Key* key = Find(HiveOf(path), path);
  return key == nullptr ? 0 : key->children.size();
}

// Refused when the key, or a key along the path that would be created, is.
bool SimRegistry::Refused(const std::string& path) const {
  std::string prefix;
  for (const std::string& part : Split(path)) {
    prefix += (prefix.empty() ? "" : "\\") + part;
    // For "a\b\c" this tests "a", "a\b" and "a\b\c" in turn. A key already there in either hive is
    // not refused, since nothing would be created.
    if (refuseCreate_.count(prefix) != 0 && Find(machine_, prefix) == nullptr && Find(user_, prefix) == nullptr)
      return true;
  }
  return false;
}

bool SimRegistry::OpenKeyCreate(const std::string& path, RegistryRoot root) {
  // Closing comes first, so a failed open leaves no key open rather than the earlier one.
  CloseKey();
  if (Refused(path)) return false;
  Key& hive = root == RegistryRoot::UserClasses ? user_ : HiveOf(path);
  if (&hive == &machine_ && machineRefused_) return false;
  open_ = FindOrCreate(hive, path, true);
  openWritable_ = true;
  openPath_ = path;
  // Each open closes the key before it, so the count returns to 0 first and the maximum stays at
  // 1.
  maxOpen_ = std::max(maxOpen_, ++openCount_);
  return true;
}

bool SimRegistry::OpenKeyExisting(const std::string& path, RegistryRoot root) {
  CloseKey();
  Key& hive = root == RegistryRoot::UserClasses ? user_ : HiveOf(path);
  open_ = FindOrCreate(hive, path, false);
  if (open_ == nullptr) return false;
  // A refused machine key still opens, but for reading: WriteString then throws and DeleteValue
  // returns false.
  openWritable_ = !(&hive == &machine_ && machineRefused_);
  openPath_ = path;
  maxOpen_ = std::max(maxOpen_, ++openCount_);
  return true;
}

void SimRegistry::CloseKey() {
  // Makes a second close harmless, as openCount_ would otherwise drop below 0.
  if (open_ == nullptr) return;
  open_ = nullptr;
  --openCount_;
}

std::string SimRegistry::ReadString(const std::string& valueName) {
  if (open_ == nullptr) throw Exception("no registry key open");
  auto it = open_->values.find(Lower(valueName));
  // Tested before the type, so an empty value of any type reads as empty instead of throwing.
  if (it == open_->values.end() || it->second.data.empty()) return {};
  if (it->second.type != Type::Sz && it->second.type != Type::ExpandSz)
    throw Exception("Invalid data type for " + DescribeRegistryValue(openPath_, valueName));
  const std::string& data = it->second.data;
  // "ab\0cd" gives "ab"; data without a zero is returned whole.
  return data.substr(0, data.find('\0'));
}

void SimRegistry::WriteString(const std::string& valueName, const std::string& data) {
  if (open_ == nullptr) throw Exception("no registry key open");
  // The path is compared as text, so RefuseWrite takes effect only when its path has the same
  // backslashes as the one the key was opened with.
  if (!openWritable_ || refuseWrite_.count(Lower(openPath_) + "|" + Lower(valueName)) != 0)
    throw Exception("Failed to set data for " + DescribeRegistryValue(openPath_, valueName));
  open_->values[Lower(valueName)] = Value{Type::Sz, data + '\0', valueName};
}

bool SimRegistry::DeleteValue(const std::string& valueName) {
  if (open_ == nullptr || !openWritable_) return false;
  return open_->values.erase(Lower(valueName)) != 0;
}

bool SimRegistry::DeleteKeyTree(const std::string& path, RegistryRoot root) {
  const auto parts = Split(path);
  // An empty path names the hive's root, which cannot be deleted.
  if (parts.empty()) return false;
  // Through the classes view only one hive is touched: where both have the key, the user's goes
  // and the machine's then shows.
  Key& hive = root == RegistryRoot::UserClasses ? user_ : HiveOf(path);
  if (&hive == &machine_ && machineRefused_) return false;
  Key* parent = &hive;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto it = parent->children.find(parts[i]);
    if (it == parent->children.end()) return false;
    parent = it->second.get();
  }
  auto it = parent->children.find(parts.back());
  if (it == parent->children.end()) return false;
  // Closes whatever key is open, even one outside this tree, so a caller must open its key again
  // after a successful delete.
  if (open_ != nullptr) CloseKey();  // never left pointing into a deleted tree
  parent->children.erase(it);
  return true;
}

std::vector<std::string> SimRegistry::ValueNames() {
  std::vector<std::string> names;
  if (open_ == nullptr) return names;
  // The order is that of the lower-case names, while the names returned keep the spelling they
  // were written with.
  for (const auto& entry : open_->values) names.push_back(entry.second.name);
  return names;
}

bool SimRegistry::DeleteEmptyKey(const std::string& path, RegistryRoot root) {
  Key& hive = root == RegistryRoot::UserClasses ? user_ : HiveOf(path);
  const Key* key = Find(hive, path);
  if (key == nullptr || !key->values.empty() || !key->children.empty()) return false;
  // The same hive is picked again, as nothing changed in between. DeleteKeyTree adds the checks
  // for a refused machine hive and for the root.
  return DeleteKeyTree(path, root);
}

}  // namespace kestrow::sim
