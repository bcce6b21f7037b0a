/*
 * Rewrites the history's portable SQL into one database's words and builds the text-length guards:
 * sqlIn renders parameter marks and brace words, cappedText nulls an overlong text inside a query,
 * and the overlong helpers word the refusal.
 */
#include "history/HistoryStore.h"

#include <cctype>

namespace keldoran {

std::string sqlIn(const SqlDialect& dialect, std::string_view portable) {
  std::string sql;
  sql.reserve(portable.size() + 32);
  for (std::size_t at = 0; at < portable.size(); ++at) {
    const char c = portable[at];
    // Only the '?' is replaced and the digits after it are copied as they stand, so with a mark of
    // '$' the text ?3 becomes $3; a '?' with no digit after it stays as it is.
    if (c == '?' && at + 1 < portable.size() &&
        std::isdigit(static_cast<unsigned char>(portable[at + 1]))) {
      sql += dialect.parameterMark;
      continue;
    }
    const std::size_t end = c == '{' ? portable.find('}', at) : std::string_view::npos;
    if (end == std::string_view::npos) {
      sql += c;
      continue;
    }
    const std::string_view word = portable.substr(at + 1, end - at - 1);
    // A brace word the dialect does not know is kept whole, braces included; a '{' with no later
    // '}' is copied as a single character.
    const std::string_view rendered = word == "key"      ? dialect.key
                                      : word == "whole"  ? dialect.whole
                                      : word == "bytes"  ? dialect.bytes
                                      : word == "number" ? dialect.number
                                      : word == "tables" ? dialect.tables
                                                         : portable.substr(at, end - at + 1);
    sql += rendered;
    at = end;
  }
  return sql;
}

std::string cappedText(std::string_view column) {
  const std::string name(column);
  // For host this gives CASE WHEN octet_length(host) <= 4096 THEN host END, and with no ELSE a
  // longer value comes back null.
  return "CASE WHEN octet_length(" + name + ") <= " + std::to_string(kLongestHistoryText) +
         " THEN " + name + " END";
}

std::string overlongWords(std::string_view what) {
  return std::string(what) + " is longer than " + std::to_string(kLongestHistoryText) + " bytes";
}

std::optional<std::string> overlongText(std::string_view what, std::string_view text) {
  if (text.size() <= kLongestHistoryText) return std::nullopt;
  return overlongWords(what);
}

}  // namespace keldoran
