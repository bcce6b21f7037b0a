#pragma once

#include <sys/types.h>

#include <string>
#include <variant>
#include <vector>

namespace keldoran {

// Where one of a child's standard streams goes: nowhere (/dev/null), a file made new (or emptied),
// or a descriptor of this program's.
struct ChildStream {
  enum class Kind { Null, NewFile, Descriptor };
  Kind kind = Kind::Null;
  std::string file;     // NewFile
  int descriptor = -1;  // Descriptor
};

// A program started as a new process: both programs start every child through this one launcher.
struct ChildPlan {
  std::string program;                  // the path it is started as, never looked up on PATH
  std::vector<std::string> arguments;   // after its own name
  std::vector<std::string> environment;  // NAME=value each; empty: none at all
  ChildStream input;
  ChildStream output;
  ChildStream errors;
  // Whether the child may go on once this program has ended, even when it is killed outright.
  enum class ParentDeath { ChildOutlives, ChildEnds };
  ParentDeath parentDeath = ParentDeath::ChildOutlives;
};

// How a child ended: by its exit status, or by a signal.
struct ChildEnd {
  bool signalled = false;
  int code = 0;  // the exit status, or the signal's number
};

// A child started, or why not.
struct ChildStart {
  pid_t child = -1;
  int error = 0;  // an errno; 0: started
};

// The child started with every stop signal at its default action.
ChildStart startChild(const ChildPlan& plan);

// Waits until the child has ended; why not, when waiting failed (an errno).
std::variant<ChildEnd, int> waitForChild(pid_t child);
// The same while stop signals are held: each one this program is sent meanwhile is passed on to
// the child, and the first is recorded again once the child has ended, for the caller to stop by.
std::variant<ChildEnd, int> waitForChildPassingStops(pid_t child);

}  // namespace keldoran
