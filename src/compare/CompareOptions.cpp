/*
 * Holds the table of every option keldoran-compare takes, and derives from it everything said
 * about options. That covers lookup by name for the parser, whether an option is a task word, and
 * the refusal for an option the chosen task does not serve. It also covers three renderings of the
 * same entries: --help, the README's Markdown table and the roff manual page. The help texts carry
 * backtick code marks; --help drops them, the Markdown table keeps them, and the manual turns them
 * into bold. The array's order is the order every rendering lists the options in.
 */
#include "compare/CompareOptions.h"

#include <array>
#include <string>

#include "compare/WrappedText.h"

namespace keldoran {
namespace {

constexpr TaskSet kCompare = taskBit(CompareTask::Compare);
constexpr TaskSet kHistory = taskBit(CompareTask::History);
constexpr TaskSet kImport = taskBit(CompareTask::Import);
constexpr TaskSet kRun = taskBit(CompareTask::Run);
// The tasks that compare or list figures; --import, --hosts and --import-history are left out, so
// the output formats, --svg and --threshold are refused with them.
constexpr TaskSet kNotImport = kCompare | kHistory | kRun;
// Shared by every option whose value is a percentage, so each refuses a missing value in the same
// words.
constexpr std::string_view kPercent = "needs a percentage from 0 to 100";

// An entry with serves 0 is a task word (see isTaskWord); --version and --help carry kEveryTask,
// all six task bits. The entries' order is the order of --help, the README table and the manual.
constexpr std::array kOptions{
    CompareOption{OptionId::Baseline, "--baseline", "FILE", "needs a file", kCompare | kHistory,
                  "judge every report against FILE instead of the first one"},
    CompareOption{OptionId::Threshold, "--threshold", "PCT", kPercent, kNotImport,
                  "the smallest change that counts, 0 to 100 in decimal digits (default 2)"},
    CompareOption{OptionId::FailIfSlower, "--fail-if-slower", "PCT", kPercent, kCompare | kRun,
                  "exit status 4 when a score is slower than the baseline by more than PCT with "
                  "confidence; one line on standard error per failing score; a score it could "
                  "not judge is never passed: one line says which and why, exit status 6"},
    CompareOption{OptionId::Scores, "--scores", "cpu,video,disk,overall",
                  "needs a list of cpu, video, disk, overall", kCompare | kRun,
                  "with `--fail-if-slower`: the scores the gate looks at (default all)"},
    CompareOption{OptionId::Strict, "--strict", "", "", kCompare | kRun,
                  "refuse a verdict from reports that measured differently (one line each on "
                  "standard error, exit status 1) or that carry warnings (one line per warning "
                  "naming the report, `keldoran-compare: cand.json warned: …`, then "
                  "`keldoran-compare: --strict: no verdict from warned reports`, exit status 5); "
                  "with `--run`, the warnings of every round's reports"},
    CompareOption{OptionId::Drift, "--drift", "PCT", kPercent, kCompare,
                  "reports made apart: the drift between sessions you know, instead of the "
                  "history's (`--drift 0`: the reports were made in one session)"},
    CompareOption{OptionId::Csv, "--csv", "", "", kNotImport,
                  "the same as CSV: the side-by-side rows, then each score's interval and "
                  "verdict; with `--history`, the listing"},
    CompareOption{OptionId::Markdown, "--markdown", "", "", kNotImport,
                  "the same as a Markdown table for a pull-request comment; with `--history`, the "
                  "listing"},
    CompareOption{OptionId::Json, "--json", "", "", kNotImport,
                  "the same as JSON with every value, interval (and the chance it holds) and "
                  "verdict; with `--history`, the listing"},
    CompareOption{OptionId::Svg, "--svg", "FILE", "needs a file", kNotImport,
                  "a self-contained SVG picture of what the table says: each score relative to "
                  "the baseline, each ratio's interval as an error bar where the table gives one, "
                  "the table's verdict over each bar (`no verdict` with why in a few words: "
                  "`drift unknown`, `one run a side`, `too few rounds`), the table's notes under "
                  "the legend, and in the title what the intervals hold when the runs were too "
                  "few for 95 %; never over a report"},
    CompareOption{OptionId::Html, "--html", "FILE", "needs a file", kHistory,
                  "with `--history`: one HTML page that opens from disk and loads nothing: each "
                  "setup's scores drawn over the runs with their intervals, levels and changes, "
                  "each change with its ratio and what changed there, and the comparisons; never "
                  "over a report or the history"},
    CompareOption{OptionId::History, "--history", "", "", 0,
                  "list this machine's runs and comparisons in the history, each score against "
                  "the run before it of the same setup, judged as reports made apart"},
    CompareOption{OptionId::Changes, "--changes", "", "", kHistory,
                  "with `--history`: where the level of each score shifted in each series of runs "
                  "that measured alike (the newest 1000 unless `--last` says), with the runs on "
                  "either side, the ratio and its 95 % interval, every fact of the build or the "
                  "system that differs there, and the `--run` that would confirm a change of "
                  "revision; shifts within `--threshold` are not reported"},
    CompareOption{OptionId::Host, "--host", "H", "needs a host name", kHistory | kImport,
                  "with `--history`: the runs of host H; with `--import`: the host the reports are "
                  "recorded under (default `imported`)"},
    CompareOption{OptionId::AllHosts, "--all-hosts", "", "", kHistory,
                  "with `--history`: every host of the history in turn, instead of one; with "
                  "`--html`, each its part of one page"},
    CompareOption{OptionId::Last, "--last", "N", "needs a whole number from 1 to 999999", kHistory,
                  "with `--history`: the newest N runs and comparisons (default 20)"},
    CompareOption{OptionId::Since, "--since", "DATE", "needs a date", kHistory,
                  "with `--history`: the runs from DATE on, YYYY-MM-DD (midnight UTC) or "
                  "YYYY-MM-DDTHH:MM[:SS] with Z or an offset such as +01:00"},
    CompareOption{OptionId::Import, "--import", "", "", 0,
                  "record the reports given in the history, each once"},
    CompareOption{
        OptionId::Run, "--run", "ROUNDS", "needs a number of rounds from 1 to 1000, or auto", 0,
        "run two programs, BASE and CANDIDATE, in ROUNDS interleaved rounds (1 to "
        "1000) and judge their paired ratios; a keldoran option such as `-cpu` may follow; "
        "`--run auto` adds rounds in pairs, from 8 on, until every score the gate looks at could "
        "see a change of half its PCT (without a gate, every score `--threshold`) on each clock "
        "that can measure it, or `--max-seconds` is spent, or the time left could not bring a "
        "score within twice that, and says which"},
    CompareOption{OptionId::MaxSeconds, "--max-seconds", "S",
                  "needs a whole number of seconds from 1 to 86400", kRun,
                  "with `--run`: start no round once S seconds of rounds are spent, and say how "
                  "many were done (default 600 for `--run auto`, no bound for ROUNDS)"},
    CompareOption{OptionId::Keep, "--keep", "DIR", "needs a directory", kRun,
                  "with `--run`: keep every round's report (and each side's output and standard "
                  "error when it said something) in DIR, a new directory or an empty one"},
    CompareOption{OptionId::Hosts, "--hosts", "", "", 0,
                  "list every host of the history with its number of runs (the rounds of its "
                  "comparisons too) and the UTC instants of its first and last"},
    CompareOption{OptionId::ImportHistory, "--import-history", "FILE", "needs a file", 0,
                  "copy every run and comparison of the SQLite history FILE into the history "
                  "(a fleet's server, say), each once however often it is copied: a machine "
                  "joins the fleet with its past"},
    CompareOption{OptionId::Version, "--version", "", "", kEveryTask, "print the version"},
    CompareOption{OptionId::Help, "--help", "", "", kEveryTask,
                  "print the usage and every option with what it does"},
};

// The task word that chooses each task; comparing reports needs none.
constexpr std::array<std::string_view, 6> kTaskWords{"",      "--history", "--import",
                                                     "--run", "--hosts",   "--import-history"};

// Text in roff: the README's code marks in bold, an option's minus signs and a backslash as roff
// spells them; a hyphen inside a word stays one.
std::string roffOf(std::string_view text) {
  std::string roff;
  bool code = false;
  char previous = ' ';
  for (const char character : text) {
    // Decided from the character before this one, so it must be computed before previous moves on.
    // Inside code every hyphen is a minus; outside, only one after a blank, a hyphen or an opening
    // parenthesis. `--run auto` thus becomes \fB\-\-run auto\fR, while self-contained keeps its
    // hyphen because 'f' precedes it.
    const bool optionSign = code || previous == ' ' || previous == '-' || previous == '(';
    previous = character;
    // Backticks alternate between opening bold (\fB) and returning to roman (\fR) and are not kept
    // themselves. previous then holds the backtick, so a hyphen right after a closing one stays a
    // hyphen.
    if (character == '`') {
      roff += code ? "\\fR" : "\\fB";
      code = !code;
    } else if (character == '-' && optionSign) {
      roff += "\\-";
    } else if (character == '\\') {
      roff += "\\e";
    } else {
      roff += character;
    }
  }
  return roff;
}

// An option's name in roff: every sign a minus.
std::string roffNameOf(std::string_view name) {
  std::string roff;
  // Unlike roffOf, no context is looked at: every hyphen of a name is a minus, so --fail-if-slower
  // becomes \-\-fail\-if\-slower.
  for (const char character : name) roff += character == '-' ? std::string("\\-") : std::string(1, character);
  return roff;
}

// The name, then its value after one blank when it takes one: "--threshold PCT", but "--strict"
// alone.
std::string synopsisOf(const CompareOption& option) {
  std::string text(option.name);
  if (!option.valueName.empty()) text += " " + std::string(option.valueName);
  return text;
}

}  // namespace

std::span<const CompareOption> compareOptions() {
  // A view of the static array, valid for the program's whole run.
  return kOptions;
}

const CompareOption* optionNamed(std::string_view name) {
  // -h is the only short spelling, mapped to --help before the linear search; any other word no
  // entry has yields nullptr.
  if (name == "-h") name = "--help";
  for (const CompareOption& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

bool isTaskWord(const CompareOption& option) {
  // Task words are exactly the entries serving no task: --history, --import, --run, --hosts and
  // --import-history.
  return option.serves == 0;
}

std::string notServedText(const CompareOption& option, CompareTask task) {
  // For a task other than comparing, the refusal names that task's word, taken from kTaskWords by
  // the enum's value, so kTaskWords must follow CompareTask's order.
  if (task != CompareTask::Compare)
    return "not with " + std::string(kTaskWords[static_cast<std::size_t>(task)]);
  // Comparing reports has no word of its own, so the refusal instead lists the words of the tasks
  // the option serves, joined by "or": --host, serving History and Import, gives "only with
  // --history or --import". Compare is not among those tried, being the task refused.
  std::string text = "only with ";
  bool first = true;
  for (const CompareTask other : {CompareTask::History, CompareTask::Import, CompareTask::Run,
                                  CompareTask::Hosts, CompareTask::ImportHistory}) {
    if ((option.serves & taskBit(other)) == 0) continue;
    text += (first ? "" : " or ") + std::string(kTaskWords[static_cast<std::size_t>(other)]);
    first = false;
  }
  return text;
}

std::string optionsHelpText() {
  std::string text = "options:\n";
  for (const CompareOption& option : kOptions) {
    std::string help(option.help);
    std::erase(help, '`');  // the README's code marks, which a terminal would show as they are
    text += wrappedAtBlanks(synopsisOf(option), 2, 2) + wrappedAtBlanks(help, 6, 6);
  }
  return text;
}

std::string optionsTableText() {
  std::string text = "| option | what it does |\n|---|---|\n";
  for (const CompareOption& option : kOptions)
    text += "| `" + synopsisOf(option) + "` | " + std::string(option.help) + " |\n";
  return text;
}

std::string optionsManualText() {
  std::string text;
  for (const CompareOption& option : kOptions) {
    // .TP makes a tagged paragraph: the first line (name in bold, value in italic) is the tag, and
    // the help on the next line is its body. Both pass through the roff conversions so their minus
    // signs print as such.
    text += ".TP\n\\fB" + roffNameOf(option.name) + "\\fR";
    if (!option.valueName.empty()) text += " \\fI" + roffOf(option.valueName) + "\\fR";
    text += "\n" + roffOf(option.help) + "\n";
  }
  return text;
}

}  // namespace keldoran
