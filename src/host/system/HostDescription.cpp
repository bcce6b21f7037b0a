/*
 * Gathers facts about the Linux host for a report. The processor model and operating system come
 * from key lines in system files, the core count from the standard library and the kernel from
 * uname. The drive root's file system type and mount source come from statfs and the mount table.
 * Each fact that cannot be read is left at its default.
 */
#include "host/system/HostDescription.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace keldoran {
namespace {

std::string trimmed(std::string text) {
  // Spaces, tabs and double quotes are cut from both ends, and line ends from the tail. For
  // example, ` "Name 1"\r` gives `Name 1`, and text of only spaces, tabs and quotes gives an empty
  // string.
  const auto first = text.find_first_not_of(" \t\"");
  const auto last = text.find_last_not_of(" \t\"\r\n");
  return first == std::string::npos ? std::string{} : text.substr(first, last - first + 1);
}

// The value of the first "key: value" or "key=value" line starting with key.
std::string fieldOf(const std::filesystem::path& file, const std::string& key, char separator) {
  std::ifstream input(file);
  std::string line;
  while (std::getline(input, line)) {
    // The key is matched as a prefix, so a longer key with the same start also matches. A missing
    // file reads as no lines and gives an empty string.
    if (line.rfind(key, 0) != 0) continue;
    const auto split = line.find(separator);
    if (split != std::string::npos) return trimmed(line.substr(split + 1));
  }
  return {};
}

std::string fileSystemName(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0xEF53:
      return "ext2/3/4";
    case 0x01021994:
      return "tmpfs";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x794C7630:
      return "overlayfs";
    case 0x6969:
      return "nfs";
    case 0x4D44:
      return "vfat";
    case 0x2011BAB0:
      return "exfat";
    case 0x5346544E:
      return "ntfs";
    case 0x65735546:
      return "fuse";
    case 0x2FC12FC1:
      return "zfs";
    case 0x01021997:
      return "9p";
    case 0xFF534D42:
      return "cifs";
    default:
      break;
  }
  // Types without a name come out in hex; for example, 0x1234 gives "0x1234".
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(type));
  return hex;
}

// The source of the mount that holds `path`, from the mount table, matched by device number.
std::string mountSourceOf(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {};
  const std::string device =
      std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  std::string source;
  // There is no early return, so when several mount lines share the device number, the last one's
  // source wins.
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, majorMinor;
    fields >> id >> parent >> majorMinor;
    if (majorMinor != device) continue;
    const auto separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    // After " - " come the file system type and then the source; the type is read only to reach
    // the source.
    std::istringstream tail(line.substr(separator + 3));
    std::string type;
    tail >> type >> source;
  }
  return source;
}

}  // namespace

HostFacts describeHost(const std::filesystem::path& driveRoot) {
  HostFacts host;
  host.processorModel = fieldOf("/proc/cpuinfo", "model name", ':');
  // hardware_concurrency gives 0 when the count is not known.
  host.coreCount = std::thread::hardware_concurrency();
  host.operatingSystem = fieldOf("/etc/os-release", "PRETTY_NAME", '=');
  utsname names{};
  if (uname(&names) == 0) host.kernel = std::string(names.sysname) + " " + names.release;
  struct statfs fileSystem {};
  if (statfs(driveRoot.c_str(), &fileSystem) == 0)
    host.driveFileSystem = fileSystemName(fileSystem.f_type);
  host.driveDevice = mountSourceOf(driveRoot);
  return host;
}

}  // namespace keldoran
