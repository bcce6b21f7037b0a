#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace keldoran {

// The folder --keep names, held by one descriptor: made new, or an empty directory found there,
// never reached through a link. Every file put in it is created new, so nothing planted there is
// written through, and a FIFO found there never holds the program up.
class KeptFolder {
 public:
  // The folder, or why it cannot be kept in, in a few words.
  static std::variant<KeptFolder, std::string> open(const std::filesystem::path& path);

  KeptFolder(KeptFolder&& other) noexcept;
  KeptFolder& operator=(KeptFolder&&) = delete;
  KeptFolder(const KeptFolder&) = delete;
  ~KeptFolder();

  // Copies every regular file of `from` in, each created new; the first that cannot be, with why.
  std::optional<std::string> copyFilesOf(const std::filesystem::path& from) const;

 private:
  KeptFolder(int descriptor, std::filesystem::path path);

  int descriptor_ = -1;
  std::filesystem::path path_;
};

}  // namespace keldoran
