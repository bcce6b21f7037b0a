/*
 * Splits one shell line into its command word, upper-cased, and the trimmed rest, runs CD or CHDIR
 * on the drive, and returns the text printed.
 */
#include "command/CommandInterpreter.h"

#include "base/UpperCase.h"

namespace keldoran {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The old shell ends a command word at a blank or at the start of a path: "CD..", "CD\A".
bool endsCommandWord(char c) {
  return isBlank(c) || c == '\\' || c == '.' || c == ';' || c == ',' || c == '=';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string CommandInterpreter::run(std::string_view line) {
  line = trimmed(line);
  if (line.empty()) return {};
  std::size_t wordEnd = 0;
  while (wordEnd < line.size() && !endsCommandWord(line[wordEnd])) ++wordEnd;
  // Only the word is upper-cased: "cd\a" runs CD on the argument "\a" as typed, and "CD.." gets
  // "..".
  std::string word = upperCase(line.substr(0, wordEnd));
  if (word == "CD" || word == "CHDIR") return changeDirectory(trimmed(line.substr(wordEnd)));
  return "Bad command or file name\n";
}

std::string CommandInterpreter::changeDirectory(std::string_view argument) {
  // With no argument the current directory is printed after "C:"; a true result from the drive's
  // changeDirectory prints "Invalid directory".
  if (argument.empty()) return "C:" + drive_.currentDirectory() + "\n";
  if (drive_.changeDirectory(argument)) return "Invalid directory\n";
  return {};
}

}  // namespace keldoran
