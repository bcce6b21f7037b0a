/*
 * Locates the command interpreter and the document directory from the running program's directory,
 * taken from the /proc/self/exe link. The spot beside the program is tried before the configured
 * path relative to it.
 */
#include "host/system/InstallLayout.h"

#include <system_error>

namespace keldoran {
namespace {

constexpr const char* kInterpreterName = "keldoran-command";
constexpr const char* kDocumentName = "README.DOC";

std::filesystem::path runningProgramDirectory() {
  std::error_code error;
  // On failure read_symlink yields an empty path, so the searches then look relative to the
  // current directory.
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

bool isThere(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

std::filesystem::path commandInterpreterPath(const std::filesystem::path& programDirectory) {
  const std::filesystem::path beside = programDirectory / kInterpreterName;
  const std::filesystem::path installed =
      programDirectory / KELDORAN_LIBEXEC_FROM_BIN / kInterpreterName;
  // The installed copy is taken only when none lies beside the program; with neither, the beside
  // path is still returned.
  if (!isThere(beside) && isThere(installed)) return installed.lexically_normal();
  return beside;
}

std::filesystem::path documentDirectory(const std::filesystem::path& programDirectory) {
  for (const std::filesystem::path& directory :
       {programDirectory, programDirectory / KELDORAN_DATA_FROM_BIN}) {
    if (isThere(directory / kDocumentName)) return directory.lexically_normal();
  }
  return {};
}

std::filesystem::path commandInterpreterPath() {
  return commandInterpreterPath(runningProgramDirectory());
}

std::filesystem::path documentDirectory() {
  return documentDirectory(runningProgramDirectory());
}

}  // namespace keldoran
