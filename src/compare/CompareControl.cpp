/*
 * Reads the history setting from the environment, refuses what no task may go ahead with, and
 * hands the command to its task function. A refused setting stops every task except comparing
 * reports. The --svg and --html paths are each checked against the report files and, for tasks
 * using a history file, that file; the two may not name the same file. Comparing and running
 * rounds receive the whole setting, the other tasks only its place.
 */
#include "compare/CompareControl.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "compare/HistoryCopyTask.h"
#include "compare/HistoryTask.h"
#include "compare/HostsTask.h"
#include "compare/ReportInputs.h"
#include "compare/ReportsTask.h"
#include "history/HistorySetting.h"

namespace keldoran {

CompareOutcome runCompareCommand(const CompareCommand& command,
                                 const EnvironmentLookup& environment,
                                 const ProgressLine& progress) {
  const DriftHistory history = readHistorySetting(environment);
  const auto* place = std::get_if<HistoryPlace>(&history);
  // Comparing reports needs no history: a refused setting only leaves the drift unknown.
  if (place == nullptr && command.task != CompareTask::Compare)
    return CompareOutcome{}.failWith(std::get<std::string>(history), CompareExitStatus::Usage);
  // Left empty when comparing reports, so a picture path is then checked against the reports
  // alone.
  std::optional<std::filesystem::path> historyFile;
  if (place != nullptr && command.task != CompareTask::Compare &&
      place->choice == HistoryChoice::File)
    historyFile = place->file;
  // Each option name keeps a trailing blank, so a refusal reads as "--svg PATH: why".
  for (const auto& [option, path] : {std::pair{"--svg ", &command.svgPath},
                                     std::pair{"--html ", &command.htmlPath}}) {
    if (path->empty()) continue;
    if (const auto why = pictureRefusal(*path, command.files, historyFile))
      return CompareOutcome{}.failWith(option + *path + ": " + *why, CompareExitStatus::Usage);
  }
  // Each path can pass its own check and still clash with the other, so this is tested apart.
  if (!command.htmlPath.empty() && command.htmlPath == command.svgPath)
    return CompareOutcome{}.failWith("--html " + command.htmlPath + ": the --svg picture's file",
                                     CompareExitStatus::Usage);
  // Each task other than Compare returned above when place is null, so place is non-null wherever
  // it is dereferenced below.
  switch (command.task) {
    case CompareTask::Compare:
      return compareReportFiles(command, history);
    case CompareTask::History:
      return listHistoryTask(command, *place);
    case CompareTask::Import:
      return importReportsTask(command, *place);
    case CompareTask::Run:
      return runRoundsTask(command, history, progress);
    case CompareTask::Hosts:
      return listHostsTask(command, *place);
    case CompareTask::ImportHistory:
      return copyHistoryTask(command, *place);
  }
  return {};
}

}  // namespace keldoran
