#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ReportSamples.h"
#include "ScreenText.h"
#include "compare/ChangesListingFormats.h"
#include "compare/HistoryListing.h"
#include "compare/HistoryListingFormats.h"
#include "compare/RunSetups.h"
#include "figures/Statistics.h"
#include "history/HistoryChanges.h"

namespace keldoran {
namespace {

// A full run at `dateTime` on either clock whose every score took these values, one per run.
Report runOf(const std::string& clock, const std::string& dateTime, const std::vector<double>& cpu,
             const std::vector<double>& others) {
  Report report = test::fullRunReport(cpu.front(), others.front(), others.front(), others.front());
  report.clock = clock;
  if (clock == "ticks") report.preciseMinimumSeconds.reset();
  report.dateTime = dateTime;
  report.utcSeconds = utcSecondsOf(dateTime);
  report.runs = static_cast<int>(cpu.size());
  report.test(Workload::Processor)->statistics = statisticsOf(cpu);
  for (const Workload kind : {Workload::Video, Workload::Disk})
    report.test(kind)->statistics = statisticsOf(others);
  report.overallStatistics = statisticsOf(others);
  return report;
}

const std::vector<double> kTicks{152934};
const std::vector<double> kPrecise{1201716, 1210000, 1195000, 1205000, 1199000};
const std::vector<double> kPreciseSlower{1081544, 1089000, 1075500, 1084500, 1079100};
const std::vector<double> kOthers{523724, 525000, 522000, 524500, 523000};

// Ticks, precise, ticks, precise: the pattern in which every run used to be judged against a run
// of the other clock.
std::vector<NamedReport> alternatingClocks() {
  return {{"box", runOf("ticks", "2026-12-13T10:00:00+0000", kTicks, kOthers)},
          {"box", runOf("precise", "2026-12-13T10:05:00+0000", kPrecise, kOthers)},
          {"box", runOf("ticks", "2026-12-13T11:10:00+0100", kTicks, kOthers)},
          {"box", runOf("precise", "2026-12-14T10:15:00+0000", kPreciseSlower, kOthers)}};
}

const ListingSource kSource{"box", "/var/h.db", true};

using test::linesOf;

// A run's ratio against the run it is set against, when it has one.
std::optional<double> ratioOf(const ListedRun& run, ScoreKind score = ScoreKind::Processor) {
  return run.score(score) ? run.score(score)->ratio : std::nullopt;
}

TEST(HistoryListing, JudgesEachRunAgainstTheRunBeforeItOfItsOwnSetup) {
  const auto runs = alternatingClocks();
  const HistoryListing listing = historyListingOf(kSource, runs, nullptr, {});
  ASSERT_EQ(listing.setups.size(), 2u);
  EXPECT_EQ(listing.setups[0].description, "full, ticks clock, terminal (xterm-256color)");
  EXPECT_EQ(listing.setups[1].description,
            "full, precise clock, terminal (xterm-256color); precise minimum 1 s");
  ASSERT_EQ(listing.runs.size(), 4u);
  const std::vector<std::size_t> setups{0, 1, 0, 1};
  const std::vector<std::optional<double>> cpu{std::nullopt, std::nullopt, 1.0,
                                               1081544.0 / 1201716.0};
  for (std::size_t run = 0; run < runs.size(); ++run) {
    EXPECT_EQ(listing.runs[run].setup, setups[run]) << run;
    EXPECT_EQ(ratioOf(listing.runs[run]), cpu[run]) << run;
    // One pair of each setup is no drift to judge runs made apart within.
    EXPECT_EQ(listing.runs[run].score(ScoreKind::Processor)->word, VerdictWord::NoVerdict) << run;
  }
  EXPECT_EQ(listing.runs[3].score(ScoreKind::Processor)->median, 1081544);
  EXPECT_EQ(listing.driftPairsKnown, 1);
}

// With a baseline only runs of its setup are judged, all against it.
TEST(HistoryListing, JudgesOnlyTheBaselinesSetupAgainstIt) {
  const auto runs = alternatingClocks();
  const NamedReport baseline{"base.json",
                             runOf("precise", "2026-12-01T10:00:00+0000", kPrecise, kOthers)};
  const HistoryListing listing = historyListingOf(kSource, runs, &baseline, {});
  ASSERT_EQ(listing.baselineSetup, 1u);
  const std::vector<std::optional<double>> cpu{std::nullopt, 1.0, std::nullopt,
                                               1081544.0 / 1201716.0};
  for (std::size_t run = 0; run < runs.size(); ++run)
    EXPECT_EQ(ratioOf(listing.runs[run]), cpu[run]) << run;

  // Another program version is a cause, not a series of its own: judged against it all the same.
  Report newer = runOf("precise", "2026-12-01T10:00:00+0000", kPrecise, kOthers);
  newer.programVersion = "4.01";
  const NamedReport newerBaseline{"new.json", newer};
  EXPECT_EQ(historyListingOf(kSource, runs, &newerBaseline, {}).baselineSetup, 1u);

  Report other = runOf("precise", "2026-12-01T10:00:00+0000", kPrecise, kOthers);
  other.preciseMinimumSeconds = 0.3;
  const NamedReport unlike{"short.json", other};
  const HistoryListing apart = historyListingOf(kSource, runs, &unlike, {});
  ASSERT_EQ(apart.setups.size(), 3u) << "the baseline's own setup, named after the runs'";
  EXPECT_EQ(apart.baselineSetup, 2u);
  for (const ListedRun& run : apart.runs) EXPECT_EQ(ratioOf(run), std::nullopt);
  EXPECT_EQ(apart.setups[2].description,
            "full, precise clock, terminal (xterm-256color); precise minimum 0.3 s");
  EXPECT_EQ(apart.setups[1].description,
            "full, precise clock, terminal (xterm-256color); precise minimum 1 s");
}

// How a generated run's work and waiting go with its place in the history.
struct GeneratedSeries {
  std::function<double(int)> workLevelOf;                          // 1 at the start
  std::function<double(int)> waitingOf = [](int) { return 0.0; };  // a share of the work's time
  bool shared = false;  // other programs took most of the cores in every run: every run warned
};

// Forty-eight quiet runs of one processor-clock setup, an hour apart, each at its level times the
// drift of its session (up to 4 %, as on a shared machine), each of five values close around it:
// within a run the spread is far smaller than between runs, so each run's own interval is no guide
// to the next. Every repetition is timed on both clocks; the waiting shows on the wall clock alone.
std::vector<RecordedRun> generatedHistory(const GeneratedSeries& series) {
  constexpr double kRunNoise[] = {1.00, 1.04, 0.97, 1.02, 0.96, 1.03, 0.99};
  std::vector<RecordedRun> runs;
  for (int run = 0; run < 48; ++run) {
    const double level = series.workLevelOf(run) * kRunNoise[run % 7];
    std::vector<double> values;
    for (const double spread : {1.0, 1.002, 0.998, 1.001, 0.999})
      values.push_back(1'000'000.0 * level * spread);
    char dateTime[32];
    std::snprintf(dateTime, sizeof dateTime, "2026-12-%02dT%02d:00:00+0000", 10 + run / 24,
                  run % 24);
    Report report = runOf("processor", dateTime, values, values);
    for (const Workload workload : kWorkloads) {
      std::vector<ReportedSamples>& samples = report.test(workload)->samples;
      samples.assign(values.size(), {});
      for (std::size_t index = 0; index < values.size(); ++index) {
        const double work = 0.01 * 1'000'000.0 / values[index];
        samples[index].repetitionProcessorSeconds = {work, work * 1.01};
        samples[index].repetitionWallSeconds = {work * (1.0 + series.waitingOf(run)),
                                                work * (1.01 + series.waitingOf(run))};
        if (series.shared) samples[index].otherProcessorShare = 0.9;
      }
    }
    runs.push_back({"box", dateTime, report});
  }
  return runs;
}

std::vector<NamedReport> namedRuns(const std::vector<RecordedRun>& recorded) {
  std::vector<NamedReport> runs;
  for (const RecordedRun& run : recorded) runs.push_back({run.host, run.report});
  return runs;
}

// The listing of a history as --history makes it, its changes of level among them.
HistoryListing listingWithChanges(const std::vector<RecordedRun>& recorded) {
  HistoryListing listing = historyListingOf(kSource, namedRuns(recorded), nullptr, {});
  listing.changes = listedChangesOf(seriesFitsOf(recorded, {0.02}), recorded);
  return listing;
}

// The rows of generated histories: noise gives no verdict however long the history, a step is
// called on the one row it lies at (a step in waiting too, by the wall clock, though the processor
// clock's score stays put), a slow slide on none; the changes of level tell each trend, with what
// moved: the work, or the waiting alone.
TEST(HistoryListing, RowsAreJudgedAsReportsMadeApartAndChangesTellTheTrend) {
  struct Case {
    const char* name;
    GeneratedSeries series;
    std::vector<std::size_t> slowerRows;   // of the processor score
    std::vector<std::size_t> levelStarts;  // of the processor score's changes
    ChangeKind kind = ChangeKind::Measured;
    SeriesFigure figure = SeriesFigure::Score;
  };
  const Case cases[] = {
      {"noise only", {[](int) { return 1.0; }}, {}, {}},
      {"a step", {[](int run) { return run < 20 ? 1.0 : 0.8; }}, {20}, {20}, ChangeKind::Work},
      {"a slide of 1.5% a run",
       {[](int run) { return std::pow(0.985, run); }},
       {},
       {},  // where the fit cuts a slide is its own; that it does is checked below
       ChangeKind::Work},
      {"a step in waiting only",
       {[](int) { return 1.0; }, [](int run) { return run < 20 ? 0.0 : 0.25; }},
       {20},
       {20},
       ChangeKind::Waiting,
       SeriesFigure::Wall},
      {"a step in waiting only on a machine always shared",
       {[](int) { return 1.0; }, [](int run) { return run < 20 ? 0.0 : 0.25; }, true},
       {20},
       {20},
       ChangeKind::Waiting,
       SeriesFigure::Wall},
      {"a step in the work on a machine always shared",
       {[](int run) { return run < 20 ? 1.0 : 0.8; }, [](int) { return 0.0; }, true},
       {20},
       {20},
       ChangeKind::Work},
  };
  for (const Case& each : cases) {
    const HistoryListing listing = listingWithChanges(generatedHistory(each.series));
    std::vector<std::size_t> slower;
    std::size_t faster = 0;
    std::size_t unjudged = 0;
    for (std::size_t run = 1; run < listing.runs.size(); ++run) {
      for (const ScoreKind score : kScoreKinds) {
        const VerdictWord word = listing.runs[run].score(score)->word;
        faster += word == VerdictWord::Faster ? 1 : 0;
        unjudged += word == VerdictWord::NoVerdict ? 1 : 0;
        if (word == VerdictWord::Slower && score == ScoreKind::Processor) slower.push_back(run);
      }
    }
    EXPECT_EQ(faster, 0u) << each.name;
    EXPECT_EQ(unjudged, 0u) << each.name << ": 45 pairs are drift enough to judge both clocks by";
    EXPECT_EQ(slower, each.slowerRows) << each.name;

    std::vector<std::size_t> starts;
    for (const ListedChange& change : listing.changes) {
      EXPECT_LT(change.ratio, 0.98) << each.name;
      EXPECT_EQ(change.kind, each.kind) << each.name;
      EXPECT_EQ(change.figure, each.figure) << each.name;
      if (change.score == ScoreKind::Processor) starts.push_back(change.firstRunAfter);
    }
    if (std::string(each.name).starts_with("a slide"))
      EXPECT_GE(starts.size(), 2u) << each.name << ": a slide of 45% is no one level";
    else
      EXPECT_EQ(starts, each.levelStarts) << each.name;
  }
}

// What one row says in some form: each score's word ("" for none) and whether a level starts.
struct RowSays {
  std::vector<std::string> words;
  bool startsLevel = false;
  bool operator==(const RowSays&) const = default;
};

void PrintTo(const RowSays& row, std::ostream* out) {
  for (const std::string& word : row.words) *out << word << " ";
  *out << (row.startsLevel ? ">" : "-");
}

// Whether a line of the table or Markdown is a run's row: its setup A and marks, then its time.
bool isRunRow(std::string line) {
  if (line.starts_with("| ")) line = line.substr(2);
  const std::size_t end = line.find(' ');
  const std::size_t time = line.find_first_not_of(" |", end);
  return end != std::string::npos && line[0] == 'A' && line.find_first_not_of("*>\\", 1) >= end &&
         time != std::string::npos && std::isdigit(static_cast<unsigned char>(line[time]));
}

std::vector<std::string> wordsIn(const std::string& row) {
  std::vector<std::string> words;
  std::istringstream tokens(row);
  for (std::string token; tokens >> token;)
    for (const char* word : {"faster", "slower", "same"})
      if (token == word || token == std::string("**") + word + "**") words.push_back(word);
  return words;
}

// The fields of a CSV line, quotes and doubled quotes undone.
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"' && quoted && at + 1 < line.size() && line[at + 1] == '"') {
      fields.back() += '"';
      ++at;
    } else if (line[at] == '"') {
      quoted = !quoted;
    } else if (line[at] == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += line[at];
    }
  }
  return fields;
}

// A step in the work and, later, one in the waiting alone: every form says the same of each row.
TEST(HistoryListing, EveryFormatCarriesTheSameRowVerdictsAndChanges) {
  const HistoryListing listing =
      listingWithChanges(generatedHistory({[](int run) { return run < 15 ? 1.0 : 0.8; },
                                           [](int run) { return run < 30 ? 0.0 : 0.25; }}));
  ASSERT_EQ(listing.changes.size(), 8u) << listingTable(listing);
  std::vector<RowSays> expected;
  for (std::size_t run = 0; run < listing.runs.size(); ++run) {
    RowSays row;
    for (const ScoreKind score : kScoreKinds) {
      const VerdictWord word = listing.runs[run].score(score)->word;
      if (word != VerdictWord::NoVerdict) row.words.push_back(verdictWordText(word));
    }
    for (const ListedChange& change : listing.changes)
      row.startsLevel = row.startsLevel || change.firstRunAfter == run;
    expected.push_back(row);
  }
  ASSERT_TRUE(expected[15].startsLevel && expected[30].startsLevel);
  ASSERT_EQ(expected[15].words, std::vector<std::string>(4, "slower"));

  std::vector<RowSays> table;
  for (const std::string& line : linesOf(listingTable(listing)))
    if (isRunRow(line)) table.push_back({wordsIn(line), line.find("> ") != std::string::npos});
  EXPECT_EQ(table, expected);

  std::vector<RowSays> markdown;
  const std::string markdownText = listingMarkdown(listing);
  EXPECT_NE(markdownText.find("\n\\> changes of level:\n\n- CPU: 0.800 slower in the work, from "
                              "2026-12-10 15:00 (after 2026-12-10 14:00)\n"),
            std::string::npos)
      << "no quotation, the year given: " << markdownText;
  for (const std::string& line : linesOf(markdownText))
    if (isRunRow(line)) markdown.push_back({wordsIn(line), line.find("> |") != std::string::npos});
  EXPECT_EQ(markdown, expected);

  std::vector<RowSays> csv;
  for (const std::string& line : linesOf(listingCsv(listing))) {
    const std::vector<std::string> fields = csvFields(line);
    if (fields[1] != "A") continue;
    RowSays row{{}, !fields[13].empty()};
    for (std::size_t score = 0; score < kScoreKinds.size(); ++score)
      if (!fields[4 + 2 * score].empty()) row.words.push_back(fields[4 + 2 * score]);
    csv.push_back(row);
  }
  EXPECT_EQ(csv, expected);

  std::vector<RowSays> json;
  const auto document = nlohmann::json::parse(listingJson(listing));
  for (const auto& run : document["runs"]) {
    RowSays row{{}, !run["changes"].empty()};
    for (const ScoreKind score : kScoreKinds)
      if (const auto& word = run["scores"][scoreKey(score)]["verdict"]; !word.is_null())
        row.words.push_back(word);
    json.push_back(row);
  }
  EXPECT_EQ(json, expected);

  // Each row carries both clocks' times, so the waiting added at run 30 shows on the row itself.
  const std::vector<std::string> header = csvFields(linesOf(listingCsv(listing)).front());
  const std::vector<std::string> row30 = csvFields(linesOf(listingCsv(listing))[31]);
  const auto column = [&](const char* name) {
    return std::stod(row30[std::find(header.begin(), header.end(), name) - header.begin()]);
  };
  EXPECT_NEAR(column("cpuWallSeconds") / column("cpuWorkSeconds"), 1.25, 0.01);
  const auto& cpu = document["runs"][30]["scores"]["cpu"];
  EXPECT_NEAR(cpu["wallSeconds"].get<double>() / cpu["workSeconds"].get<double>(), 1.25, 0.01);
  EXPECT_NEAR(*listing.runs[29].score(ScoreKind::Overall)->wallSeconds /
                  *listing.runs[29].score(ScoreKind::Overall)->workSeconds,
              1.0, 0.01);
}

// --changes says what moved in every form: a shift in waiting alone, which the processor clock's
// scores cannot see, is found on the wall clock and named so, once per score.
TEST(HistoryListing, ChangesSayWhatMoved) {
  ChangesListing listing;
  listing.source = kSource;
  listing.runs =
      generatedHistory({[](int) { return 1.0; }, [](int run) { return run < 20 ? 0.0 : 0.25; }});
  listing.changes = historyChangesOf(listing.runs, {0.02});
  ASSERT_EQ(listing.changes.size(), 4u);
  std::string table = changesTable(listing);
  for (std::size_t at; (at = table.find("\n  ")) != std::string::npos;) table.replace(at, 3, " ");
  EXPECT_NE(table.find(") slower in the waiting (wall clock), the work unchanged between"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\nWhere the runs timed both clocks"), std::string::npos) << table;
  const std::vector<std::string> rows = linesOf(changesCsv(listing));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(rows.front().ends_with(",kind,clock")) << rows.front();
  for (std::size_t row = 1; row < rows.size(); ++row)
    EXPECT_TRUE(rows[row].ends_with(",waiting,wall")) << rows[row];
  const auto json = nlohmann::json::parse(changesJson(listing));
  EXPECT_EQ(json["changes"][0]["kind"], "waiting");
  EXPECT_EQ(json["changes"][0]["clock"], "wall");
  EXPECT_NE(changesMarkdown(listing).find("slower in the waiting (wall clock)"), std::string::npos);
}

TEST(HistoryListing, TableNamesEachSetupOnceAndEachRunsSetup) {
  const auto runs = alternatingClocks();
  EXPECT_EQ(listingTable(historyListingOf(kSource, runs, nullptr, {})),
            "runs of box, 2026-12-13 10:00 to 2026-12-14 10:15 UTC, in /var/h.db\n"
            "Not like with like: 2 setups.\n"
            "Each run is judged against the run before it of its setup.\n"
            "setup A: full, ticks clock, terminal (xterm-256color)\n"
            "setup B: full, precise clock, terminal (xterm-256color); precise minimum 1 s\n"
            "\n"
            "    UTC          CPU      Video   Disk    Overall\n"
            "A*  12-13 10:00  152934   523724  523724  523724\n"
            "B*  12-13 10:05  1201716  523724  523724  523724\n"
            "A*  12-13 10:10  152934   523724  523724  523724\n"
            "B*  12-14 10:15  1081544  523724  523724  523724\n"
            "\n"
            "A difference counts when it is larger than 2% and its 95% interval excludes 1.\n"
            "Runs are reports made apart: no verdict without this machine's drift between\n"
            "runs of a setup (1 of 19 pairs); keldoran-compare --history --changes shows\n"
            "where a level shifted.\n"
            "A * marks a run or comparison that warned: its figures may be disturbed, and its\n"
            "warnings follow.\n"
            "\n"
            "* 4 of 4 runs warned:\n"
            "  CPU: runs spread 3.5% (CV above 3%) (4 of 4 runs)\n"
            "  Video: other programs used 48% of 2 cores in 1 of 3 runs (4 of 4 runs)\n"
            "  Video: steal 12% in 1 of 3 runs: taken by the hypervisor (4 of 4 runs)\n"
            "  Overall: runs spread 3.2% (CV above 3%) (4 of 4 runs)\n"
            "  Machine busy: load 2.75 on 2 cores at the end (4 of 4 runs)\n");
}

// Seven-digit scores with a verdict in every column, a setup of many columns and a path of a few
// dozen still fit 80 columns; what does not fit on a setup's line goes on the next.
TEST(HistoryListing, TableFitsEightyColumns) {
  auto runs = namedRuns(generatedHistory({[](int run) { return run < 37 ? 1.0 : 1.3; }}));
  runs.back().report.host.processorModel = "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz";
  // A comparison of two deep paths, every score slower, its rounds warned at length.
  HistoryComparison comparison;
  comparison.utcSeconds = *utcSecondsOf("2026-12-14T10:00:00+0000");
  comparison.rounds = 10;
  comparison.option = "-video";
  comparison.baselineProgram = "/home/ci/worktrees/keldoran-main/build/keldoran";
  comparison.candidateProgram = "/home/ci/worktrees/keldoran-candidate/build/keldoran";
  comparison.scores.fill(ComparisonScore{0.9, "slower"});
  comparison.candidate = {runs[0].report, runs[1].report};
  comparison.candidate[1].warnings = {
      "Frequency governor \"powersave\", not \"performance\", and the boost switched off "
      "at the end"};
  const std::string table =
      listingTable(historyListingOf({"build-7", "/home/ci/.local/share/keldoran/history.db", true},
                                    runs, nullptr, {}, std::span(&comparison, 1)));
  for (const std::string& line : linesOf(table))
    EXPECT_LE(line.size(), 80u) << line << "\n" << table;
  EXPECT_NE(table.find("1261000 faster  1261000 faster  1261000 faster  1261000 faster"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\n1*  12-14 10:00  0.900 slower    0.900 slower    0.900 slower"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\n* comparison 1, candidate:\n"), std::string::npos) << table;
  EXPECT_NE(table.find("processor Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz"),
            std::string::npos)
      << table;
}

TEST(HistoryListing, EveryFormatCarriesTheSameSetupsAndVerdicts) {
  auto runs = alternatingClocks();
  runs[0].report.test(Workload::Video)->warnings.clear();
  runs[0].report.test(Workload::Processor)->warnings = {"CPU: a warning, with a comma"};
  const HistoryListing listing = historyListingOf(kSource, runs, nullptr, {});
  const std::string warned =
      "CPU: runs spread 3.5% (CV above 3%); Video: other programs used 48% of 2 cores in 1 of 3 "
      "runs; Video: steal 12% in 1 of 3 runs: taken by the hypervisor; Overall: runs spread 3.2% "
      "(CV above 3%); Machine busy: load 2.75 on 2 cores at the end,,,,,,,,,,\n";
  EXPECT_EQ(listingCsv(listing),
            "dateTime,setup,measured,cpu,cpuVerdict,video,videoVerdict,disk,diskVerdict,overall,"
            "overallVerdict,warnings,comparison,changes,cpuWorkSeconds,cpuWallSeconds,"
            "videoWorkSeconds,videoWallSeconds,diskWorkSeconds,diskWallSeconds,"
            "overallWorkSeconds,overallWallSeconds\n"
            "2026-12-13T10:00:00+0000,A,\"full, ticks clock, terminal (xterm-256color)\",152934,,"
            "523724,,523724,,523724,,\"CPU: a warning, with a comma; Overall: runs spread 3.2% "
            "(CV above 3%); Machine busy: load 2.75 on 2 cores at the end\",,,,,,,,,,\n"
            "2026-12-13T10:05:00+0000,B,\"full, precise clock, terminal (xterm-256color); "
            "precise minimum 1 s\",1201716,,523724,,523724,,523724,," +
                warned +
                "2026-12-13T11:10:00+0100,A,\"full, ticks clock, terminal (xterm-256color)\","
                "152934,,523724,,523724,,523724,," +
                warned +
                "2026-12-14T10:15:00+0000,B,\"full, precise clock, terminal (xterm-256color); "
                "precise minimum 1 s\",1081544,,523724,,523724,,523724,," +
                warned);

  const auto json = nlohmann::json::parse(listingJson(listing));
  EXPECT_EQ(json["history"], "/var/h.db");
  EXPECT_EQ(json["host"], "box");
  EXPECT_EQ(json["setups"].size(), 2u);
  EXPECT_EQ(json["setups"][1]["measured"]["clock"], "precise");
  EXPECT_EQ(json["runs"][2]["setup"], "A");
  EXPECT_DOUBLE_EQ(json["runs"][3]["scores"]["cpu"]["ratio"].get<double>(), 1081544.0 / 1201716.0);
  EXPECT_TRUE(json["runs"][1]["scores"]["cpu"]["ratio"].is_null());
  EXPECT_TRUE(json["runs"][3]["scores"]["cpu"]["verdict"].is_null());
  EXPECT_EQ(json["runs"][1]["scores"]["video"]["median"].get<double>(), 523724);
  EXPECT_EQ(json["runs"][0]["warnings"][0], "CPU: a warning, with a comma");
  EXPECT_EQ(json["runs"][1]["warnings"].size(), 5u);

  const std::string markdown = listingMarkdown(listing);
  EXPECT_NE(markdown.find("- **B**: full, precise clock, terminal (xterm-256color); precise "
                          "minimum 1 s\n"),
            std::string::npos)
      << markdown;
  EXPECT_NE(
      markdown.find("| setup | UTC | CPU | Video | Disk | Overall |\n|---|---|--:|--:|--:|--:|\n"),
      std::string::npos)
      << markdown;
  EXPECT_NE(markdown.find("| B\\* | 2026-12-14 10:15 | 1081544 | 523724 |"), std::string::npos)
      << markdown;
  EXPECT_NE(
      markdown.find("\\* 4 of 4 runs warned:\n\n- CPU: a warning, with a comma (1 of 4 runs)\n"
                    "- Overall: runs spread 3.2% (CV above 3%) (4 of 4 runs)\n"),
      std::string::npos)
      << markdown;
}

// Imported reports and the history's comparisons hold text from outside: a terminal title set
// from a setup's TERM, a warning or a program path must reach no format as the raw byte.
TEST(HistoryListing, NoFormatPrintsAControlByteFromOutside) {
  auto runs = alternatingClocks();
  for (NamedReport& run : runs) run.report.host.displayDetail = "xterm\x1b]0;pwned\x07";
  runs[1].report.test(Workload::Processor)->warnings = {"CPU: \x1b[2J\r\nforged line"};
  HistoryComparison comparison;
  comparison.utcSeconds = *utcSecondsOf("2026-12-14T10:00:00+0000");
  comparison.rounds = 2;
  comparison.option = "-cpu";
  comparison.baselineProgram = "/tmp/\x1b]0;x\x07/keldoran";
  comparison.candidateProgram = "/tmp/\xc2\x9b" "2J/keldoran";
  comparison.scores.fill(ComparisonScore{1.0, "same"});
  comparison.candidate = {runs[0].report, runs[1].report};
  const HistoryListing listing =
      historyListingOf(kSource, runs, nullptr, {}, std::span(&comparison, 1));
  using Format = std::string (*)(const HistoryListing&);
  const std::pair<const char*, Format> formats[] = {{"table", listingTable},
                                                    {"CSV", listingCsv},
                                                    {"Markdown", listingMarkdown},
                                                    {"JSON", listingJson}};
  for (const auto& [name, format] : formats) {
    const std::string text = format(listing);
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7f)) << name << ": " << text;
    }
    EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << name << ": " << text;
    EXPECT_NE(text.find("pwned"), std::string::npos) << name << ": the text itself is shown";
  }
}

// An empty listing says which file was read, or looked for.
TEST(HistoryListing, WithoutRunsNamesTheFile) {
  const HistoryListing empty = historyListingOf(kSource, {}, nullptr, {});
  EXPECT_EQ(listingTable(empty), "no recorded runs of box in /var/h.db\n");
  const HistoryListing missing = historyListingOf({"box", "/var/h.db", false}, {}, nullptr, {});
  EXPECT_EQ(listingTable(missing), "no recorded runs of box: /var/h.db does not exist\n");
  const auto json = nlohmann::json::parse(listingJson(missing));
  EXPECT_EQ(json["historyFound"], false);
  EXPECT_TRUE(json["runs"].empty());
  EXPECT_EQ(listingCsv(missing).find('\n') + 1, listingCsv(missing).size()) << "a header alone";
}

TEST(RunSetups, NamesRunOnAfterTheAlphabet) {
  const std::vector<std::pair<std::size_t, std::string>> cases{{0, "A"},    {25, "Z"},   {26, "AA"},
                                                               {27, "AB"},  {51, "AZ"},  {52, "BA"},
                                                               {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [setup, name] : cases) EXPECT_EQ(setupName(setup), name) << setup;
}

// A setup is one series of what was measured: neither the report's age, its build, its system nor
// its warnings split it, another clock does.
TEST(RunSetups, AreSplitByWhatWasMeasuredAlone) {
  Report current = runOf("precise", "2026-12-13T10:00:00+0000", kPrecise, kOthers);
  Report older = current;
  older.formatVersion = 2;
  older.host.kernel = "Linux 5.10.0";
  older.compiler = "GNU 10.2.1";
  Report quiet = current;
  quiet.warnings.clear();
  Report ticks = current;
  ticks.clock = "ticks";
  ticks.preciseMinimumSeconds.reset();
  const std::vector<const Report*> runs{&current, &older, &quiet, &ticks};
  const RunSetups setups = runSetupsOf(runs);
  EXPECT_EQ(setups.ofRun, (std::vector<std::size_t>{0, 0, 0, 1}));
  EXPECT_EQ(setupDescriptions(setups),
            (std::vector<std::string>{
                "full, precise clock, terminal (xterm-256color); precise minimum 1 s",
                "full, ticks clock, terminal (xterm-256color)"}));
}

}  // namespace
}  // namespace keldoran
