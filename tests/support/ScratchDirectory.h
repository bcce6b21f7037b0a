#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace keldoran::test {

// A fresh host directory for one test, removed with everything in it afterwards.
class ScratchDirectory {
 public:
  // Made in the host's temporary directory, or in `base` (tmpfs, say) when given.
  explicit ScratchDirectory(
      const std::filesystem::path& base = std::filesystem::temp_directory_path());
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The host path of a path in the drive's own form ("\A\B"), this directory being the root.
  std::filesystem::path hostPath(std::string_view drivePath) const;

  // The names in a host directory.
  static std::set<std::string> entries(const std::filesystem::path& directory);

  // Writes `bytes` to the file at `relative`, making its folders.
  void writeFile(const std::filesystem::path& relative, std::string_view bytes) const;

  static std::string contentOf(const std::filesystem::path& file);

 private:
  std::filesystem::path path_;
};

}  // namespace keldoran::test
