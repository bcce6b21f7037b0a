/*
 * Handles the files a compare command names: reads every report, finds a report named twice,
 * refuses picture paths that would overwrite something the command reads, and writes the picture.
 * Each failure goes to CompareOutcome as one line with status BadInput. sameFile judges two names
 * by file identity first and otherwise by their weakly canonical paths, so names that do not exist
 * yet can still match.
 */
#include "compare/ReportInputs.h"

#include <exception>
#include <variant>

#include "base/WholeFile.h"
#include "report/ReportFile.h"

namespace keldoran {
namespace {

// Whether two names are one file: the same file when both exist, else the same path.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  // equivalent reports an error when either file is missing; the path comparison below then
  // decides, so "out.svg" and "./out.svg" match before either exists.
  if (std::filesystem::equivalent(a, b, error)) return true;
  const auto canonicalA = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const auto canonicalB = std::filesystem::weakly_canonical(b, error);
  return !error && canonicalA == canonicalB;
}

}  // namespace

std::optional<std::vector<NamedReport>> readReports(const std::vector<std::string>& files,
                                                    CompareOutcome& outcome) {
  std::vector<NamedReport> reports;
  bool refused = false;
  for (const std::string& file : files) {
    std::variant<Report, std::string> read;
    // An exception becomes a reason line like any other read failure, and the loop goes on to the
    // next file.
    try {
      read = readReportFile(file);
    } catch (const std::exception& failure) {
      read = std::string("cannot read: ") + failure.what();  // such as memory running out
    }
    // Every file is tried, so every unreadable one gets its own line, not only the first.
    if (auto* reason = std::get_if<std::string>(&read)) {
      outcome.failWith(file + ": " + *reason, CompareExitStatus::BadInput);
      refused = true;
    } else {
      reports.push_back({file, std::move(std::get<Report>(read))});
    }
  }
  // A single refusal returns no reports at all, even the readable ones.
  if (refused) return std::nullopt;
  return reports;
}

std::vector<std::string> repeatedReportLines(const std::vector<std::string>& files) {
  std::vector<std::string> lines;
  for (std::size_t later = 1; later < files.size(); ++later)
    for (std::size_t earlier = 0; earlier < later; ++earlier)
      if (sameFile(files[earlier], files[later])) {
        lines.push_back(files[later] + " is the same file as " + files[earlier] +
                        ": it is compared with itself");
        // One line for each repeated name: naming a file three times gives two lines, each naming
        // the first.
        break;
      }
  return lines;
}

std::optional<std::string> pictureRefusal(const std::string& path,
                                          const std::vector<std::string>& reports,
                                          const std::optional<std::filesystem::path>& history) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return "a directory, not a file";
  for (const std::string& report : reports)
    if (sameFile(path, report)) return "a report this command reads; give the picture another name";
  if (history && sameFile(path, *history))
    return "the history this command reads; give the picture another name";
  // A path not yet written is refused only if isReportFile holds for it.
  if (isReportFile(path)) return "an existing report; give the picture another name";
  return std::nullopt;
}

void writePicture(const std::string& path, const std::string& picture, CompareOutcome& outcome) {
  // writeWholeFile's error text, if any, is added to the line the outcome records.
  if (const auto error = writeWholeFile(path, picture))
    outcome.failWith(path + ": cannot write the picture: " + *error, CompareExitStatus::BadInput);
}

}  // namespace keldoran
