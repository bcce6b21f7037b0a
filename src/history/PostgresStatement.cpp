/*
 * Runs one history statement on a PostgreSQL server through libpq. Binding only stores each
 * parameter as text or bytes; the first step sends the SQL and every parameter in one PQexecParams
 * call, asking for every column in binary, and later steps walk that single result's rows. The
 * column readers decode a value by the type the server gives its column, and reset drops the
 * result and the parameters so the next step runs the statement afresh.
 */
#include "history/PostgresStatement.h"

#include <endian.h>
#include <libpq-fe.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace keldoran {
namespace {

// The types of the columns the history reads, as the server numbers them.
constexpr Oid kBool = 16;
constexpr Oid kBigint = 20;
constexpr Oid kSmallint = 21;
constexpr Oid kInteger = 23;
constexpr Oid kText = 25;
constexpr Oid kReal = 700;
constexpr Oid kDouble = 701;

// Reads `size` (at most 8) big-endian bytes as an unsigned number: they are copied into the low
// end of an 8-byte big-endian buffer whose high bytes stay zero, so the bytes 01 02 give 258.
std::uint64_t bigEndian(const char* data, int size) {
  std::uint64_t value = 0;
  std::memcpy(reinterpret_cast<char*>(&value) + sizeof value - static_cast<std::size_t>(size), data,
              static_cast<std::size_t>(size));
  return be64toh(value);
}

// Which $N the text names, so that the others can still be typed.
std::vector<bool> namedParameters(const std::string& sql) {
  std::vector<bool> named;
  // Each '$' followed by digits marks that parameter as used; a '$' with no digits, or $0, is
  // skipped. For "$1 ... $3" the result is true, false, true.
  for (std::size_t at = sql.find('$'); at != std::string::npos; at = sql.find('$', at + 1)) {
    std::size_t number = 0;
    std::size_t digit = at + 1;
    for (; digit < sql.size() && std::isdigit(static_cast<unsigned char>(sql[digit])); ++digit)
      number = number * 10 + static_cast<std::size_t>(sql[digit] - '0');
    if (number == 0) continue;
    if (named.size() < number) named.resize(number, false);
    named[number - 1] = true;
  }
  return named;
}

}  // namespace

std::string postgresReason(const pg_result* result, const pg_conn* connection) {
  if (result != nullptr) {
    if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) return primary;
  }
  // Without a primary message only libpq's first line is kept, so the reason stays on one line.
  std::string message = PQerrorMessage(connection);
  message = message.substr(0, message.find('\n'));
  return message.empty() ? std::string("the server gave no reason") : message;
}

PostgresStatement::PostgresStatement(pg_conn* connection, std::string sql)
    : connection_(connection), sql_(std::move(sql)), named_(namedParameters(sql_)) {}

PostgresStatement::~PostgresStatement() {
  PQclear(result_);
}

PostgresStatement::Parameter& PostgresStatement::parameter(int index) {
  const auto at = static_cast<std::size_t>(index - 1);
  if (parameters_.size() <= at) parameters_.resize(at + 1);
  return parameters_[at];
}

void PostgresStatement::reset() {
  PQclear(result_);
  result_ = nullptr;
  row_ = -1;
  rows_ = 0;
  parameters_.clear();
}

void PostgresStatement::text(int index, std::string_view value) {
  parameter(index) = {std::string(value), false};
}

void PostgresStatement::bytes(int index, std::string_view value) {
  parameter(index) = {std::string(value), true};
}

void PostgresStatement::number(int index, const std::optional<double>& value) {
  if (!value) {
    parameter(index) = {};
    return;
  }
  char written[32];
  std::snprintf(written, sizeof written, "%.17g", *value);  // every double reads back the same
  const std::string_view spelled = written;
  // The server spells what is not a finite number in its own words.
  parameter(index) = {spelled == "nan" || spelled == "-nan" ? "NaN"
                      : spelled == "inf"                    ? "Infinity"
                      : spelled == "-inf"                   ? "-Infinity"
                                                            : std::string(spelled),
                      false};
}

void PostgresStatement::whole(int index, const std::optional<std::int64_t>& value) {
  parameter(index) = {value ? std::optional(std::to_string(*value)) : std::nullopt, false};
}

StepOutcome PostgresStatement::run() {
  // Counted up to the highest parameter the text names or the caller bound, so a statement naming
  // $3 with only ?1 bound still sends three, the rest null.
  const std::size_t count = std::max(named_.size(), parameters_.size());
  parameters_.resize(count);
  std::vector<Oid> types(count, 0);
  std::vector<const char*> values(count, nullptr);
  std::vector<int> lengths(count, 0);
  std::vector<int> formats(count, 0);
  for (std::size_t at = 0; at < count; ++at) {
    const Parameter& given = parameters_[at];
    // A parameter the text never names is given the text type, since the server has nothing to
    // infer its type from; a named one is left at 0 for the server to infer.
    if (at >= named_.size() || !named_[at]) types[at] = kText;
    if (given.value) values[at] = given.value->data();
    lengths[at] = given.value ? static_cast<int>(given.value->size()) : 0;
    formats[at] = given.asBytes ? 1 : 0;
  }
  // The last argument asks for every column in binary, which the readers below decode.
  result_ = PQexecParams(connection_, sql_.c_str(), static_cast<int>(count), types.data(),
                         values.data(), lengths.data(), formats.data(), 1);
  const ExecStatusType status = PQresultStatus(result_);
  // A query returns Row here only so that step can advance onto its first row; a statement without
  // rows ends at once as Done.
  if (status == PGRES_TUPLES_OK) {
    rows_ = PQntuples(result_);
    return StepOutcome::Row;
  }
  if (status == PGRES_COMMAND_OK) return StepOutcome::Done;
  failure_ = postgresReason(result_, connection_);
  return StepOutcome::Failed;
}

StepOutcome PostgresStatement::step() {
  if (result_ == nullptr) {
    const StepOutcome ran = run();
    if (ran != StepOutcome::Row) return ran;
  }
  // row_ starts at -1, so a result of two rows gives Row, Row, then Done.
  ++row_;
  return row_ < rows_ ? StepOutcome::Row : StepOutcome::Done;
}

std::string PostgresStatement::column(int index) const {
  if (PQgetisnull(result_, row_, index)) return {};
  return std::string(PQgetvalue(result_, row_, index),
                     static_cast<std::size_t>(PQgetlength(result_, row_, index)));
}

std::int64_t PostgresStatement::wholeColumn(int index) const {
  if (PQgetisnull(result_, row_, index)) return 0;
  const char* data = PQgetvalue(result_, row_, index);
  // Decoded by the column's server type: the casts sign-extend smallint and integer, text is
  // parsed as base-10 digits, and a real or double is truncated toward zero through numberColumn.
  switch (PQftype(result_, index)) {
    case kBool:
      return data[0] != 0;
    case kSmallint:
      return static_cast<std::int16_t>(bigEndian(data, 2));
    case kInteger:
      return static_cast<std::int32_t>(bigEndian(data, 4));
    case kBigint:
      return static_cast<std::int64_t>(bigEndian(data, 8));
    case kText:
      return std::strtoll(column(index).c_str(), nullptr, 10);
    case kReal:
    case kDouble:
      return static_cast<std::int64_t>(numberColumn(index));
    default:
      return 0;  // no column the history reads as a number is of another type
  }
}

double PostgresStatement::numberColumn(int index) const {
  if (PQgetisnull(result_, row_, index)) return 0;
  const char* data = PQgetvalue(result_, row_, index);
  // A double's eight bytes and a real's four are reinterpreted as the float they hold; any other
  // type goes to wholeColumn, which sends only a real or double back here, so the two never loop.
  switch (PQftype(result_, index)) {
    case kDouble: {
      const std::uint64_t bits = bigEndian(data, 8);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case kReal: {
      const auto bits = static_cast<std::uint32_t>(bigEndian(data, 4));
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    default:
      return static_cast<double>(wholeColumn(index));
  }
}

bool PostgresStatement::isNull(int index) const {
  return PQgetisnull(result_, row_, index) != 0;
}

}  // namespace keldoran
