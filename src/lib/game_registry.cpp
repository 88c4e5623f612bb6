/*
 * Maps the game's registry calls onto a key-value store kept in a database file in the per-user
 * data folder. GameRegistry opens its store on the first call and keeps it. Each call turns a root
 * number into its root name through kRoots, normalizes the key path, and reads or writes typed
 * values: strings as text and reals as 8-byte binary. secure_mode_preference opens a store of its
 * own, only to read.
 */
#include "lib/game_registry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace kestrel {
namespace {

constexpr const char* kRoots[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT",
                                  "HKEY_USERS"};
constexpr const char* kPreferencesKey = "Software\\Brimwold\\Version 8\\Preferences";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A value read as a boolean: a number other than 0, or a text other than
// empty, "0" and "false".
bool as_boolean(const platform::StoredValue& value) {
  // A binary value counts as true when any byte is non-zero; texts are compared lowercased, so
  // "FALSE" is false and "no" is true.
  if (value.kind == platform::StoredValue::kBinary) {
    return std::any_of(value.data.begin(), value.data.end(), [](char c) { return c != 0; });
  }
  std::string text = value.data;
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return !text.empty() && text != "0" && text != "false";
}

}  // namespace

std::filesystem::path user_data_folder() {
  if (const std::string own = environment("KESTREL_DATA_HOME"); !own.empty()) return own;
  if (const std::string data = environment("XDG_DATA_HOME"); !data.empty()) {
    return std::filesystem::path(data) / "kestrel";
  }
  return std::filesystem::path(environment("HOME")) / ".local" / "share" / "kestrel";
}

std::filesystem::path registry_database_path() {
  return user_data_folder() / "registry.sqlite";
}

std::string normalized_key(const std::string& key) {
  const std::size_t first = key.find_first_not_of('\\');
  if (first == std::string::npos) return "";
  // "\A\" gives first 1 and last 1, so "A"; a key that is empty or holds only backslashes gives
  // "".
  return key.substr(first, key.find_last_not_of('\\') - first + 1);
}

std::string GameRegistry::game_key(std::int32_t game_id) {
  // Written without a leading backslash; normalized_key makes it the same key as one written with
  // it.
  return "Software\\Brimwold\\" + std::to_string(game_id);
}

platform::RegistryStore* GameRegistry::store() {
  if (!opened_) {
    // Passes true, where secure_mode_preference passes false so as not to create the store.
    // opened_ is set even when the open fails, so a failed open is not retried and later reads
    // return their defaults.
    store_ = platform::open_registry_store(registry_database_path(), true);
    opened_ = true;
  }
  return store_.get();
}

std::string GameRegistry::read_string(int root, const std::string& key, const std::string& name) {
  if (platform::RegistryStore* registry = store()) {
    // root indexes kRoots directly, so it must be 0 to 3.
    const auto value = registry->read_value(kRoots[root], normalized_key(key), name);
    if (value && value->kind == platform::StoredValue::kText) return value->data;
  }
  return "";
}

double GameRegistry::read_real(int root, const std::string& key, const std::string& name) {
  if (platform::RegistryStore* registry = store()) {
    const auto value = registry->read_value(kRoots[root], normalized_key(key), name);
    double real = 0;
    if (value && value->kind == platform::StoredValue::kBinary &&
        value->data.size() == sizeof real) {
      std::memcpy(&real, value->data.data(), sizeof real);
      return real;
    }
  }
  return 0;
}

bool GameRegistry::exists(int root, const std::string& key, const std::string& name) {
  platform::RegistryStore* registry = store();
  if (registry == nullptr) return false;
  const std::string path = normalized_key(key);
  if (!registry->key_exists(kRoots[root], path)) registry->create_key(kRoots[root], path);
  return registry->read_value(kRoots[root], path, name).has_value();
}

void GameRegistry::write_string(int root, const std::string& key, const std::string& name,
                                const std::string& text) {
  // A single string goes through the batch path, so both forms end in one write_values call.
  write_strings(root, key, {{name, text}});
}

void GameRegistry::write_strings(
    int root, const std::string& key,
    const std::vector<std::pair<std::string, std::string>>& named_texts) {
  platform::RegistryStore* registry = store();
  if (registry == nullptr) return;
  std::vector<platform::NamedValue> values;
  for (const auto& [name, text] : named_texts) {
    values.push_back({name, {platform::StoredValue::kText, text}});
  }
  registry->write_values(kRoots[root], normalized_key(key), values);
}

void GameRegistry::write_real(int root, const std::string& key, const std::string& name,
                              double value) {
  std::string bytes(sizeof value, '\0');
  // The double's bytes are stored in the host's own order, the same order in which read_real
  // copies them back.
  std::memcpy(bytes.data(), &value, sizeof value);
  if (platform::RegistryStore* registry = store()) {
    registry->write_value(kRoots[root], normalized_key(key), name,
                          {platform::StoredValue::kBinary, bytes});
  }
}

bool secure_mode_preference() {
  const auto registry = platform::open_registry_store(registry_database_path(), false);
  // A missing preferences key means no secure mode, whatever else is stored.
  if (!registry || !registry->key_exists(kRoots[0], kPreferencesKey)) return false;
  bool secure = false;
  if (const auto warning = registry->read_value(kRoots[0], kPreferencesKey, "Warning")) {
    secure = as_boolean(*warning);
  }
  if (const auto running = registry->read_value(kRoots[0], kPreferencesKey, "BrimwoldRunning")) {
    // The second value can only turn secure mode off. A true Warning with BrimwoldRunning "0"
    // gives false, while a missing BrimwoldRunning leaves Warning's answer.
    secure = secure && as_boolean(*running);
  }
  return secure;
}

}  // namespace kestrel
