/*
 * Gives each test its own newly made host directory and deletes it, with everything in it, when
 * the object goes out of scope. The constructor either sets path_ or throws. hostPath and
 * writeFile build on path_, while the static entries and contentOf read back any host directory or
 * file.
 */
#include "ScratchDirectory.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace keldoran::test {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory(const fs::path& base) {
  // mkdtemp replaces the six trailing X characters in place, so the pattern must live in a
  // writable string.
  std::string pattern = (base / "keldoran-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // A test may have made a folder read-only; give it back so everything below can go.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // Owner rights go back on the root first, because the iterator cannot list a directory it may
  // not read or enter.
  std::error_code walking;
  for (fs::recursive_directory_iterator entry(path_, walking), end; !walking && entry != end;
       entry.increment(walking)) {
    // Only directories need their rights restored, since deleting a file takes write permission on
    // its folder. The recursive iterator descends into a directory only after visiting it here, so
    // the directory is already opened up by then.
    if (entry->is_directory(ignored)) {
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

fs::path ScratchDirectory::hostPath(std::string_view drivePath) const {
  fs::path host = path_;
  std::size_t start = 0;
  // Each backslash-separated piece becomes one path component, and empty pieces add nothing. For
  // "\A\B": start 0 finds end 0 and skips it. Start 1 adds "A". Start 3 finds no backslash, so end
  // clamps to 4 and "B" is added. An empty string gives path_ itself.
  while (start < drivePath.size()) {
    const std::size_t end = std::min(drivePath.find('\\', start), drivePath.size());
    if (end > start) host /= std::string(drivePath.substr(start, end - start));
    start = end + 1;
  }
  return host;
}

std::set<std::string> ScratchDirectory::entries(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void ScratchDirectory::writeFile(const fs::path& relative, std::string_view bytes) const {
  const fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("could not write " + file.string());
}

std::string ScratchDirectory::contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace keldoran::test
