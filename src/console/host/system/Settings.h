#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace keldoran {

// One KELDORAN_* setting of the environment.
struct SettingRow {
  std::string_view name;
  std::string_view defaultValue;  // taken when the variable is unset or empty
  // The accepted values as the error message lists them; when `accepts` is empty, exactly
  // these words, separated by ", ".
  std::string_view acceptedText;
  bool (*accepts)(std::string_view value) = nullptr;
};

// The value of a variable of the environment, or nullptr when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The settings as read: each row's value, defaults filled in.
class Settings {
 public:
  // Reads every row; the first value a row does not accept gives one line saying so instead.
  static std::variant<Settings, std::string> read(const EnvironmentLookup& lookup);

  // The value of a row by name; an unknown name is a programming error.
  const std::string& value(std::string_view name) const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace keldoran
