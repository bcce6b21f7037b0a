#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace keldoran {

enum class HistoryChoice { File, Server, Off, Nowhere };

// Where the history lives: KELDORAN_HISTORY's PostgreSQL URL or path; nowhere for "off"; else
// $XDG_DATA_HOME/keldoran/history.db or ~/.local/share/keldoran/history.db, and when neither names
// a place, why, in one line naming the setting that gives one.
struct HistoryPlace {
  HistoryChoice choice = HistoryChoice::Off;
  std::filesystem::path file;  // with File
  std::string server;          // with Server: the URL as given, password and all
  std::string nowhere;         // with Nowhere
};

// The history as every line names it: its file, or its server's URL without the password.
std::string historyNameOf(const HistoryPlace& place);

HistoryPlace historyPlaceOf(const std::string& setting,
                            const std::function<const char*(const char*)>& environment);

}  // namespace keldoran
