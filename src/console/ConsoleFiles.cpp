#include <string>
#include <string_view>

#include "base/StopSignal.h"
#include "console/Console.h"
#include "console/drive/Drive.h"

namespace keldoran {
namespace {

// Stop signals are held from just before an operation that makes something on the drive for as
// long as anything made is still there, so that an interrupted run can remove it.
class DriveOperation {
 public:
  explicit DriveOperation(const Drive& drive) : drive_(drive) { holdStopSignals(true); }
  ~DriveOperation() { holdStopSignals(drive_.holdsCreated()); }
  DriveOperation(const DriveOperation&) = delete;
  DriveOperation& operator=(const DriveOperation&) = delete;

 private:
  const Drive& drive_;
};

}  // namespace

void Console::changeDrive(const std::function<std::optional<ErrorCode>()>& operation) {
  showAllDrawn();
  std::optional<ErrorCode> error;
  {
    const DriveOperation held(*drive_);
    error = operation();
  }
  settleDriveOperation(error);
}

void Console::settleDriveOperation(std::optional<ErrorCode> error) {
  honourStopRequests();
  if (!error) return;
  failureReason_ = drive_->lastRefusal();
  fail(*error);
}

void Console::runCommand(std::string_view line) {
  showAllDrawn();
  // The interpreter reaches the drive by the name its root has now, wherever it was moved to.
  CommandOutcome outcome = host_.commands.run(drive_->rootNow(), drive_->currentDirectory(), line);
  // A stop signal may have ended the interpreter too: that is the stop, not its failure.
  honourStopRequests();
  if (outcome.status == LaunchStatus::OutOfMemory) fail(ErrorCode::OutOfMemory);
  if (outcome.status != LaunchStatus::Ran) fail(ErrorCode::IllegalFunctionCall);
  // The interpreter's directory change is the program's own from now on.
  if (drive_->setCurrentDirectory(outcome.finalDirectory)) fail(ErrorCode::IllegalFunctionCall);
  std::string_view output = outcome.output;
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    printText(output.substr(0, end), LineEnd::End);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
  }
}

void Console::changeDirectory(std::string_view path) {
  if (auto error = drive_->changeDirectory(path)) fail(*error);
}

void Console::makeDirectory(std::string_view path) {
  changeDrive([&] { return drive_->makeDirectory(path); });
}

void Console::claimScratch(std::span<const ScratchTree> trees) {
  // Nothing is held while waiting, so a stop then ends the program at once.
  if (!drive_->lockScratch(Drive::DriveWait::No)) {
    showAllDrawn();
    notice("waiting for another run to finish with the drive " + drive_->root().string());
    drive_->lockScratch(Drive::DriveWait::Yes);
  }
  changeDrive([&] { return drive_->claimScratch(trees); });
}

void Console::releaseScratch() {
  removeScratch();
  honourStopRequests();
}

void Console::removeDirectory(std::string_view path) {
  changeDrive([&] { return drive_->removeDirectory(path); });
}

void Console::deleteFile(std::string_view path) {
  changeDrive([&] { return drive_->deleteFile(path); });
}

void Console::openForWriting(std::string_view path) {
  changeDrive([&] { return drive_->openForWriting(path); });
}

void Console::writeText(std::string_view text, LineEnd lineEnd) {
  showAllDrawn();
  std::optional<ErrorCode> error = drive_->writeText(text);
  if (!error && lineEnd == LineEnd::End) error = drive_->writeText("\r\n");
  settleDriveOperation(error);
}

void Console::openForReading(std::string_view path) {
  if (auto error = drive_->openForReading(path)) fail(*error);
}

void Console::openDocument(std::string_view name, std::size_t largestBytes) {
  std::optional<ErrorCode> error = drive_->openWholeForReading(name, largestBytes);
  const bool missing = error == ErrorCode::FileNotFound || error == ErrorCode::PathNotFound;
  if (missing && !settings_.documentDirectory.empty()) {
    if (!drive_->openHostFileWholeForReading(settings_.documentDirectory / std::string(name),
                                             largestBytes))
      return;
  }
  if (error) fail(*error);
}

std::string Console::readLine() {
  std::string line;
  if (auto error = drive_->readLine(line)) fail(*error);
  return line;
}

bool Console::atEndOfFile() {
  bool atEnd = true;
  if (auto error = drive_->atEndOfFile(atEnd)) fail(*error);
  return atEnd;
}

void Console::closeAll() {
  settleDriveOperation(drive_->closeAll());
}

}  // namespace keldoran
