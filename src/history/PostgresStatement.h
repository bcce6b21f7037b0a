#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/HistoryStatement.h"

struct pg_conn;
struct pg_result;

namespace keldoran {

// A statement of a PostgreSQL history, run with its parameters when first stepped; bytes go and
// every column comes back in binary, so stored reports are never escaped. A parameter the text
// never names is sent as a null text, so one binding serves statements that leave some out.
class PostgresStatement final : public HistoryStatement {
 public:
  PostgresStatement(pg_conn* connection, std::string sql);
  ~PostgresStatement() override;
  PostgresStatement(const PostgresStatement&) = delete;
  PostgresStatement& operator=(const PostgresStatement&) = delete;

  bool ready() const override { return true; }  // the server reads it when it runs
  StepOutcome step() override;
  const std::string& failure() const override { return failure_; }
  void reset() override;

  void text(int index, std::string_view value) override;
  void bytes(int index, std::string_view value) override;
  void number(int index, const std::optional<double>& value) override;
  void whole(int index, const std::optional<std::int64_t>& value) override;

  std::string column(int index) const override;
  std::int64_t wholeColumn(int index) const override;
  double numberColumn(int index) const override;
  bool isNull(int index) const override;

 private:
  struct Parameter {
    std::optional<std::string> value;
    bool asBytes = false;
  };
  Parameter& parameter(int index);
  StepOutcome run();

  pg_conn* connection_;
  std::string sql_;
  std::vector<bool> named_;  // by parameter number - 1: whether the text uses it
  std::vector<Parameter> parameters_;
  pg_result* result_ = nullptr;
  int row_ = -1;
  int rows_ = 0;
  std::string failure_;
};

// The server's reason in one line: its primary message, else libpq's first line.
std::string postgresReason(const pg_result* result, const pg_conn* connection);

}  // namespace keldoran
