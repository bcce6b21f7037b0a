/*
 * Reads report files through a size-capped whole-file read and passes the text to the report
 * reader, turning a refused read into a short reason. The full read and the yes-or-no check share
 * the same capped read, so both refuse the same files in the same way.
 */
#include "report/ReportFile.h"

#include <string>

#include "base/WholeFile.h"
#include "report/ReportReader.h"

namespace keldoran {
namespace {

struct Unreadable {
  std::string why;
};

// The file's text when it is a regular file of at most kLargestReportBytes, else why not.
std::variant<std::string, Unreadable> cappedTextOf(const std::filesystem::path& file) {
  auto read = readWholeFile(file, kLargestReportBytes);
  const auto* refusal = std::get_if<WholeFileRefusal>(&read);
  if (refusal == nullptr) return std::move(std::get<std::string>(read));
  if (refusal->kind == WholeFileRefusal::Kind::TooLarge)
    return Unreadable{"cannot read: larger than " + std::to_string(kLargestReportBytes >> 20) +
                      " MiB, too large for a report"};
  return Unreadable{"cannot read: " + refusal->reason};
}

}  // namespace

std::variant<Report, std::string> readReportFile(const std::filesystem::path& file) {
  auto text = cappedTextOf(file);
  // A refused read returns its reason and never reaches the parser.
  if (auto* unreadable = std::get_if<Unreadable>(&text)) return std::move(unreadable->why);
  return parseReport(std::get<std::string>(text));
}

bool isReportFile(const std::filesystem::path& file) {
  const auto text = cappedTextOf(file);
  // An unreadable file simply counts as not a report, and its reason is dropped.
  return std::holds_alternative<std::string>(text) && isReportText(std::get<std::string>(text));
}

}  // namespace keldoran
