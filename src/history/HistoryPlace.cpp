/*
 * Chooses where the history lives, checking in order: "off", a server address, any other nonempty
 * setting as a file path, then a file under XDG_DATA_HOME or HOME.
 */
#include "history/HistoryPlace.h"

#include "history/ServerAddress.h"

namespace keldoran {

HistoryPlace historyPlaceOf(const std::string& setting,
                            const std::function<const char*(const char*)>& environment) {
  // Off is the default HistoryPlace, with every path and text empty.
  if (setting == "off") return {};
  if (isServerAddress(setting)) return {HistoryChoice::Server, {}, setting, {}};
  if (!setting.empty()) return {HistoryChoice::File, setting, {}, {}};
  // The data directory counts only as an absolute path, as its convention says.
  const char* dataHome = environment("XDG_DATA_HOME");
  if (dataHome != nullptr && *dataHome == '/')
    return {
        HistoryChoice::File, std::filesystem::path(dataHome) / "keldoran" / "history.db", {}, {}};
  const char* home = environment("HOME");
  if (home != nullptr && *home != '\0')
    return {HistoryChoice::File,
            std::filesystem::path(home) / ".local" / "share" / "keldoran" / "history.db",
            {},
            {}};
  // An empty XDG_DATA_HOME counts as unset. A nonempty relative one gives the reason that names it
  // as not absolute.
  const bool dataHomeGiven = dataHome != nullptr && *dataHome != '\0';
  return {HistoryChoice::Nowhere,
          {},
          {},
          std::string("no place for the history: ") +
              (dataHomeGiven ? "HOME is unset and XDG_DATA_HOME is not an absolute path"
                             : "HOME and XDG_DATA_HOME are unset") +
              "; set KELDORAN_HISTORY=PATH or KELDORAN_HISTORY=off"};
}

// Off and Nowhere carry an empty path, so their name is empty.
std::string historyNameOf(const HistoryPlace& place) {
  return place.choice == HistoryChoice::Server ? serverNameOf(place.server) : place.file.string();
}

}  // namespace keldoran
