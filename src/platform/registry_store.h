#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::platform {

// A value of the store: text, or bytes that game code wrote as a number.
struct StoredValue {
  enum Kind { kText, kBinary };
  Kind kind = kText;
  std::string data;
};

// One named value of a key, for writing several values together.
struct NamedValue {
  std::string name;
  StoredValue value;
};

// The per-user store that stands in for the system registry: keys named by a
// root and a path of names joined by backslashes, each holding named values.
// Names compare without regard to case. Every write is one transaction, so a
// crash leaves the old or the new value, and games running at once share it.
class RegistryStore {
 public:
  virtual ~RegistryStore() = default;

  virtual bool key_exists(const std::string& root, const std::string& key) = 0;
  // Creates the key and the keys above it; false when the store cannot be written.
  virtual bool create_key(const std::string& root, const std::string& key) = 0;
  virtual std::optional<StoredValue> read_value(const std::string& root, const std::string& key,
                                                const std::string& name) = 0;
  // Creates the key when needed and replaces the values, all in one
  // transaction, so that a crash leaves all of them old or all new; false
  // when the store cannot be written.
  virtual bool write_values(const std::string& root, const std::string& key,
                            const std::vector<NamedValue>& values) = 0;
  bool write_value(const std::string& root, const std::string& key, const std::string& name,
                   const StoredValue& value) {
    return write_values(root, key, {{name, value}});
  }
};

// Opens the store's database file, creating it (and its folder) when `create`
// is set; null when it cannot be opened.
std::unique_ptr<RegistryStore> open_registry_store(const std::filesystem::path& file, bool create);

}  // namespace kestrel::platform
