// A simulated registry of file classes with the Windows semantics the
// program relies on: key and value names compared without regard to letter
// case, data compared exactly, one key open at a time. The machine's classes
// and the user's own are two hives; HKEY_CLASSES_ROOT shows the user's key
// where there is one and the machine's otherwise, and creates a key under
// the user's classes where its parent is there, under the machine's
// otherwise. A test can make it refuse a key's creation or a value's write,
// refuse everything machine-wide (a standard user), and plant values of any
// type.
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
    std::string name = {};  // as written: names are compared without case, kept as given
  };

  // Where a helper below looks: HKEY_CLASSES_ROOT's view (for planting: the
  // machine's hive), or one hive.
  enum class Hive { Classes, Machine, User };

  // --- Setting up and inspecting
  void CreateKey(const std::string& path, Hive hive = Hive::Classes);
  void SetValue(const std::string& path, const std::string& name, Type type, const std::string& data,
                Hive hive = Hive::Classes);
  // A REG_SZ value as the system stores it, with its terminating zero.
  void SetString(const std::string& path, const std::string& name, const std::string& text, Hive hive = Hive::Classes) {
    SetValue(path, name, Type::Sz, text + '\0', hive);
  }
  bool KeyExists(const std::string& path, Hive hive = Hive::Classes) const;
  std::optional<Value> GetValue(const std::string& path, const std::string& name, Hive hive = Hive::Classes) const;
  // A string value without its terminating zero; nothing when missing.
  std::optional<std::string> GetString(const std::string& path, const std::string& name,
                                       Hive hive = Hive::Classes) const;
  std::size_t ValueCount(const std::string& path) const;
  std::size_t SubkeyCount(const std::string& path) const;
  // A key that cannot be created anywhere.
  void RefuseCreate(const std::string& path) { refuseCreate_.insert(Lower(path)); }
  void RefuseWrite(const std::string& path, const std::string& name) { refuseWrite_.insert(Lower(path) + "|" + Lower(name)); }
  // A standard user: nothing machine-wide may be created, written or deleted.
  void RefuseMachineWide(bool refuse = true) { machineRefused_ = refuse; }
  int MaxOpenKeys() const { return maxOpen_; }
  bool AnyKeyOpen() const { return open_ != nullptr; }
  int ShellNotifications() const { return notifications_; }

  // --- IRegistry
  bool OpenKeyCreate(const std::string& path, RegistryRoot root = RegistryRoot::Classes) override;
  bool OpenKeyExisting(const std::string& path, RegistryRoot root = RegistryRoot::Classes) override;
  void CloseKey() override;
  std::string ReadString(const std::string& valueName) override;
  void WriteString(const std::string& valueName, const std::string& data) override;
  bool DeleteValue(const std::string& valueName) override;
  bool DeleteKeyTree(const std::string& path, RegistryRoot root = RegistryRoot::Classes) override;
  std::vector<std::string> ValueNames() override;
  bool DeleteEmptyKey(const std::string& path, RegistryRoot root = RegistryRoot::Classes) override;
  void NotifyShell() override { ++notifications_; }
  // Wine's HKEY_CLASSES_ROOT: the machine's classes alone, without the
  // user's merged in.
  void ShowUserClasses(bool shown) { userClassesShown_ = shown; }

 private:
  struct Key {
    std::map<std::string, std::unique_ptr<Key>> children;  // by lower-case name
    std::map<std::string, Value> values;                   // by lower-case name
  };
  static std::string Lower(std::string s);
  static std::vector<std::string> Split(const std::string& path);
  static const Key* Find(const Key& root, const std::string& path);
  static Key* FindOrCreate(Key& root, const std::string& path, bool create);
  // The hive a key of HKEY_CLASSES_ROOT lives in, or would be created in.
  Key& HiveOf(const std::string& path);
  const Key& HiveOf(const std::string& path) const;
  Key& HiveFor(Hive hive, const std::string& path);
  const Key& HiveFor(Hive hive, const std::string& path) const;
  bool Refused(const std::string& path) const;

  Key machine_, user_;
  Key* open_ = nullptr;
  bool openWritable_ = false;
  bool machineRefused_ = false;
  bool userClassesShown_ = true;
  int notifications_ = 0;
  std::string openPath_;
  int openCount_ = 0;
  int maxOpen_ = 0;
  std::set<std::string> refuseCreate_;
  std::set<std::string> refuseWrite_;
};

}  // namespace kestrow::sim
