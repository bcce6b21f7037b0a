#pragma once

#include <filesystem>

namespace keldoran {

// Where the program's companions lie: beside it in the build tree, or where `make install` put
// them relative to the installed program (libexec/keldoran, share/keldoran), wherever the tree
// was installed. The first place that holds the file wins.
std::filesystem::path commandInterpreterPath();
// Empty when no installed README.DOC can be found.
std::filesystem::path documentDirectory();

// The same search from a given program directory.
std::filesystem::path commandInterpreterPath(const std::filesystem::path& programDirectory);
std::filesystem::path documentDirectory(const std::filesystem::path& programDirectory);

}  // namespace keldoran
