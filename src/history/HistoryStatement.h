#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keldoran {

// What running a statement, or taking its next row, came to.
enum class StepOutcome { Row, Done, Failed };

// A prepared statement of the history, whichever database keeps it: parameters bound by number
// from 1, columns read by number from 0. It keeps the database's reason for its own failure.
class HistoryStatement {
 public:
  virtual ~HistoryStatement() = default;

  // Whether it was prepared; failure() says why not.
  virtual bool ready() const = 0;
  // The next row, the end, or the failure, whose reason failure() gives.
  virtual StepOutcome step() = 0;
  // Why preparing or the last step failed.
  virtual const std::string& failure() const = 0;
  // Ready to run again, its parameters unbound.
  virtual void reset() = 0;

  virtual void text(int index, std::string_view value) = 0;
  // Stored as bytes, so a query can weigh it without reading it.
  virtual void bytes(int index, std::string_view value) = 0;
  virtual void number(int index, const std::optional<double>& value) = 0;
  virtual void whole(int index, const std::optional<std::int64_t>& value) = 0;

  virtual std::string column(int index) const = 0;
  virtual std::int64_t wholeColumn(int index) const = 0;
  virtual double numberColumn(int index) const = 0;
  virtual bool isNull(int index) const = 0;
};

}  // namespace keldoran
