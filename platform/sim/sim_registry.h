// A simulated registry (HKEY_CLASSES_ROOT) with the Windows semantics the
// program relies on: key and value names compared without regard to letter
// case, data compared exactly, one key open at a time. A test can make it
// refuse a key's creation or a value's write, and plant values of any type.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace kestrow::sim {

class SimRegistry : public IRegistry {
 public:
  enum class Type { Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4 };
  struct Value {
    Type type;
    std::string data;  // raw bytes; strings carry their terminating zero
  };

  // --- Setting up and inspecting
  void CreateKey(const std::string& path);
  void SetValue(const std::string& path, const std::string& name, Type type, const std::string& data);
  // A REG_SZ value as the system stores it, with its terminating zero.
  void SetString(const std::string& path, const std::string& name, const std::string& text) {
    SetValue(path, name, Type::Sz, text + '\0');
  }
  bool KeyExists(const std::string& path) const;
  std::optional<Value> GetValue(const std::string& path, const std::string& name) const;
  // A string value without its terminating zero; nothing when missing.
  std::optional<std::string> GetString(const std::string& path, const std::string& name) const;
  std::size_t ValueCount(const std::string& path) const;
  std::size_t SubkeyCount(const std::string& path) const;
  void RefuseCreate(const std::string& path) { refuseCreate_.insert(Lower(path)); }
  void RefuseWrite(const std::string& path, const std::string& name) { refuseWrite_.insert(Lower(path) + "|" + Lower(name)); }
  int MaxOpenKeys() const { return maxOpen_; }
  bool AnyKeyOpen() const { return open_ != nullptr; }

  // --- IRegistry
  bool OpenKeyCreate(const std::string& path) override;
  bool OpenKeyExisting(const std::string& path) override;
  void CloseKey() override;
  std::string ReadString(const std::string& valueName) override;
  void WriteString(const std::string& valueName, const std::string& data) override;
  bool DeleteKeyTree(const std::string& path) override;

 private:
  struct Key {
    std::map<std::string, std::unique_ptr<Key>> children;  // by lower-case name
    std::map<std::string, Value> values;                   // by lower-case name
  };
  static std::string Lower(std::string s);
  static std::vector<std::string> Split(const std::string& path);
  const Key* Find(const std::string& path) const;
  Key* FindOrCreate(const std::string& path, bool create);

  Key root_;
  Key* open_ = nullptr;
  std::string openPath_;
  int openCount_ = 0;
  int maxOpen_ = 0;
  std::set<std::string> refuseCreate_;
  std::set<std::string> refuseWrite_;
};

}  // namespace kestrow::sim
