#include "compare/ComparedReport.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace keldoran {
namespace {

using nlohmann::json;

// Why a report cannot be read, as the one line says it.
struct Refusal {
  std::string what;
};

const json& field(const json& object, const std::string& path, const std::string& key) {
  const std::string name = path.empty() ? key : path + "." + key;
  if (!object.is_object() || !object.contains(key)) throw Refusal{"missing field " + name};
  return object.at(key);
}

std::string text(const json& object, const std::string& path, const std::string& key) {
  const json& value = field(object, path, key);
  if (!value.is_string())
    throw Refusal{"field " + (path.empty() ? key : path + "." + key) + " is not text"};
  return value.get<std::string>();
}

double number(const json& value, const std::string& name) {
  if (!value.is_number()) throw Refusal{"field " + name + " is not a number"};
  return value.get<double>();
}

ComparedFigure testFigure(const json& tests, const std::string& test) {
  const json& entry = field(tests, "tests", test);
  const std::string path = "tests." + test;
  ComparedFigure figure;
  figure.score = number(field(entry, path, "score"), path + ".score");
  if (entry.contains("coefficientOfVariation") && entry.contains("values") &&
      entry["values"].is_array() && entry["values"].size() > 1) {
    figure.coefficientOfVariation =
        number(entry["coefficientOfVariation"], path + ".coefficientOfVariation");
  }
  return figure;
}

ComparedReport reportFrom(const std::string& name, const json& document) {
  if (!document.is_object()) throw Refusal{"not a report: the JSON is not an object"};
  if (!document.contains("program") || document["program"] != "keldoran")
    throw Refusal{"not a keldoran report: no \"program\": \"keldoran\""};
  ComparedReport report;
  report.name = name;
  const json& version = field(document, "", "formatVersion");
  if (!version.is_number_integer()) throw Refusal{"field formatVersion is not a whole number"};
  report.formatVersion = version.get<int>();
  if (report.formatVersion < kOldestReadableVersion ||
      report.formatVersion > kNewestReadableVersion) {
    throw Refusal{"unknown report version " + std::to_string(report.formatVersion) +
                  " (this keldoran-compare reads versions " +
                  std::to_string(kOldestReadableVersion) + " to " +
                  std::to_string(kNewestReadableVersion) + ")"};
  }
  report.runMode = text(document, "", "runMode");
  report.clock = text(document, "", "clock");
  const json& host = field(document, "", "host");
  report.display = text(host, "host", "display");
  if (report.display == "none") report.display = "headless";  // as version 1 named it
  if (host.contains("displayDetail") && host["displayDetail"].is_string() &&
      !host["displayDetail"].get<std::string>().empty()) {
    report.display += " (" + host["displayDetail"].get<std::string>() + ")";
  }
  // Pixels and cells cost the video test differently: reports on different paths are unlike.
  if (host.contains("displayPath") && host["displayPath"].is_string() &&
      !host["displayPath"].get<std::string>().empty()) {
    report.display += ", " + host["displayPath"].get<std::string>();
  }
  if (document.contains("runs")) report.runs = static_cast<int>(number(document["runs"], "runs"));

  const json& tests = field(document, "", "tests");
  const bool full = report.runMode == "full";
  const std::pair<const char*, ComparedScore> expected[] = {
      {"cpu", ComparedScore::Cpu}, {"video", ComparedScore::Video}, {"disk", ComparedScore::Disk}};
  for (const auto& [test, score] : expected) {
    if (full || report.runMode == test)
      report.figures[static_cast<std::size_t>(score)] = testFigure(tests, test);
  }
  if (!full && report.runMode != "cpu" && report.runMode != "video" && report.runMode != "disk")
    throw Refusal{"unknown run mode \"" + report.runMode + "\""};
  if (full) {
    ComparedFigure overall;
    overall.score = number(field(document, "", "overall"), "overall");
    if (report.runs > 1 && document.contains("overallStatistics")) {
      overall.coefficientOfVariation = number(
          field(document["overallStatistics"], "overallStatistics", "coefficientOfVariation"),
          "overallStatistics.coefficientOfVariation");
    }
    report.figures[static_cast<std::size_t>(ComparedScore::Overall)] = overall;
  }
  return report;
}

}  // namespace

std::variant<ComparedReport, std::string> parseComparedReport(const std::string& name,
                                                              const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    return std::string("not a report: the file is empty");
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& error) {
    return "not a report: not JSON (at byte " + std::to_string(error.byte) + ")";
  }
  try {
    return reportFrom(name, document);
  } catch (const Refusal& refusal) {
    return refusal.what;
  }
}

std::variant<ComparedReport, std::string> readComparedReport(const std::filesystem::path& file) {
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) return std::string("cannot read: a directory");
  std::ifstream input(file, std::ios::binary);
  if (!input) return std::string("cannot read: ") + std::strerror(errno);
  std::ostringstream content;
  content << input.rdbuf();
  if (input.bad()) return std::string("cannot read: ") + std::strerror(errno);
  return parseComparedReport(file.string(), content.str());
}

}  // namespace keldoran
