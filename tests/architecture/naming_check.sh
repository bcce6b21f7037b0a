#!/usr/bin/env bash
# Every name in src/ follows the house's conventions in .clang-tidy; a misnamed one fails the
# build's tests with its place. A sample of misnamed names proves first that the check is awake.
set -u
SOURCE=${SOURCE:?path of the project}
BUILD=${BUILD:?path of the build with compile_commands.json}
JOBS=${JOBS:-2}
command -v clang-tidy >/dev/null || { echo "clang-tidy is missing: make setup installs it" >&2; exit 1; }

output=$(mktemp)
trap 'rm -f "$output"' EXIT

# The sample needs no build flags; every name in it is wrong in its own way.
clang-tidy --quiet "$SOURCE/tests/architecture/MisnamedSample.cpp" -- -std=c++20 >"$output" 2>&1
for name in lower_type textMode Twice maxRows count; do
  if ! grep -q "'$name' \[readability-identifier-naming" "$output"; then
    echo "the naming check let '$name' in tests/architecture/MisnamedSample.cpp pass:" >&2
    cat "$output" >&2
    exit 1
  fi
done

# Our own sources, as the build compiles them; generated sources are checked where they are made.
grep -o '"file": "[^"]*"' "$BUILD/compile_commands.json" | sed 's/^"file": "//; s/"$//' |
  grep "^$SOURCE/src/" | sort -u |
  xargs -P "$JOBS" -n 6 clang-tidy -p "$BUILD" --quiet >"$output" 2>&1
# Only the naming rules count: clang may not know every library feature that g++ builds with.
if grep -q 'readability-identifier-naming' "$output"; then
  grep 'readability-identifier-naming' "$output" | sort -u >&2
  exit 1
fi
echo "every name in src/ follows the naming rules"
