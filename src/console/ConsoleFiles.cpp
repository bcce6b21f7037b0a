#include <string>
#include <string_view>

#include "console/Console.h"
#include "console/drive/Drive.h"

namespace keldoran {

void Console::runCommand(std::string_view line) {
  CommandOutcome outcome = host_.commands.run(drive_->root(), drive_->currentDirectory(), line);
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
  if (auto error = drive_->makeDirectory(path)) fail(*error);
}

void Console::removeDirectory(std::string_view path) {
  if (auto error = drive_->removeDirectory(path)) fail(*error);
}

void Console::deleteFile(std::string_view path) {
  if (auto error = drive_->deleteFile(path)) fail(*error);
}

void Console::openForWriting(std::string_view path) {
  if (auto error = drive_->openForWriting(path)) fail(*error);
}

void Console::writeText(std::string_view text, LineEnd lineEnd) {
  if (auto error = drive_->writeText(text)) fail(*error);
  if (lineEnd == LineEnd::End) {
    if (auto error = drive_->writeText("\r\n")) fail(*error);
  }
}

void Console::openForReading(std::string_view path) {
  if (auto error = drive_->openForReading(path)) fail(*error);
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
  if (auto error = drive_->closeAll()) fail(*error);
}

}  // namespace keldoran
