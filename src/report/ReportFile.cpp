#include "report/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "report/ReportReader.h"

namespace keldoran {
namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

struct Unreadable {
  std::string why;
};

// Closes the descriptor on every way out.
struct OpenFile {
  int descriptor = -1;
  ~OpenFile() {
    if (descriptor >= 0) close(descriptor);
  }
};

// The file's text when it is a regular file of at most kLargestReportBytes, else why not.
std::variant<std::string, Unreadable> cappedTextOf(const std::filesystem::path& file) {
  const auto cannotRead = [](const std::string& why) { return Unreadable{"cannot read: " + why}; };
  // Non-blocking, so that opening a FIFO with no writer returns instead of waiting for one.
  const OpenFile input{open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (input.descriptor < 0) return cannotRead(std::strerror(errno));
  struct stat status {};
  if (fstat(input.descriptor, &status) != 0) return cannotRead(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return cannotRead(kindOf(status.st_mode));

  std::string text(kLargestReportBytes + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t count = read(input.descriptor, text.data() + length, text.size() - length);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return cannotRead(std::strerror(errno));
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  if (length > kLargestReportBytes)
    return cannotRead("larger than " + std::to_string(kLargestReportBytes >> 20) +
                      " MiB, too large for a report");
  text.resize(length);
  return text;
}

}  // namespace

std::variant<Report, std::string> readReportFile(const std::filesystem::path& file) {
  auto text = cappedTextOf(file);
  if (auto* unreadable = std::get_if<Unreadable>(&text)) return std::move(unreadable->why);
  return parseReport(std::get<std::string>(text));
}

bool isReportFile(const std::filesystem::path& file) {
  const auto text = cappedTextOf(file);
  return std::holds_alternative<std::string>(text) && isReportText(std::get<std::string>(text));
}

}  // namespace keldoran
