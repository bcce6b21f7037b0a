#!/usr/bin/env bash
# Every include in src/ points down the one direction the folders allow; a header from a folder
# above (or beside) fails the build's tests with the file and the include named. Two files that
# include each other fail too; a header and its source count as one file (control/Program.h and
# control/Program.cpp). A sample tree proves first that the check is awake.
set -u
SOURCE=${SOURCE:?path of src/}
SAMPLE=$(cd "$(dirname "$0")/include_sample" && pwd)

# folder -> where its files may include from: "name" is that folder and all below it, "name/"
# that folder's own files only (host/ is the interfaces, not the back-ends beneath them).
allowed() {
  case $1 in
    base) echo "base" ;;
    figures) echo "base figures" ;;
    screen | screen/*) echo "base screen" ;;
    host) echo "base figures screen host/" ;;
    host/*) echo "base figures screen host/ $1" ;;  # a back-end: never the Console, nor another
    console/graphics) echo "base figures screen console/graphics" ;;
    console/drive) echo "base figures console/drive" ;;
    console) echo "base figures screen host/ console" ;;
    command) echo "base figures command console/drive" ;;
    bench | results | docview) echo "base figures screen console $1" ;;
    report) echo "base figures report" ;;
    history) echo "base figures history report" ;;
    compare) echo "base figures compare history report" ;;
    control) echo "base figures screen host console bench results docview report history control" ;;
    .) echo "base figures screen host console bench results docview report history control" ;;  # main.cpp picks the hosts
    *) echo "UNKNOWN" ;;
  esac
}

# The floors inside compare/: main.cpp, then its control that runs one task, then the tasks, then
# the pieces they are made of; a file includes only from its own floor or those below.
floorOf() {
  case $1 in
    compare/main.cpp) echo 3 ;;
    compare/CompareControl.*) echo 2 ;;
    compare/*Task.*) echo 1 ;;
    compare/*) echo 0 ;;
    *) echo 0 ;;
  esac
}

# True when `included` lies where `prefix` allows (see allowed).
permits() {
  local prefix=$1 included=$2
  case $prefix in
    */) [[ $included == "$prefix"* && ${included#"$prefix"} != */* ]] ;;
    *) [[ $included == "$prefix"/* ]] ;;
  esac
}

# A file's unit: its path without the extension, so a header and its source are one.
unitOf() {
  local path=${1%.in}
  echo "${path%.*}"
}

# Names on standard output every include of the tree under $1 that breaks a rule.
faultsIn() (
  cd "$1" || exit 1
  edges=$(mktemp)
  trap 'rm -f "$edges"' EXIT
  while IFS= read -r file; do
    folder=$(dirname "$file")
    folder=${folder#./}
    permitted=$(allowed "$folder")
    while IFS= read -r included; do
      ok=0
      for prefix in $permitted; do
        permits "$prefix" "$included" && ok=1
      done
      [ $ok = 0 ] &&
        echo "$file includes \"$included\": $folder/ may include only from: $permitted"
      [ "$folder" = compare ] && [ "$(floorOf "$included")" -gt "$(floorOf "$file")" ] &&
        echo "$file includes \"$included\": a floor of compare/ above its own"
      echo "$(unitOf "$file") $(unitOf "$included")" >>"$edges"
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | grep /)
  done < <(find . -name '*.cpp' -o -name '*.h' -o -name '*.h.in' | sed 's#^\./##' | sort)
  # Each pair of files that include each other, named once.
  awk '$1 != $2 { edge[$1 " " $2] = 1 }
       END { for (e in edge) { split(e, u, " ")
               if (u[1] < u[2] && ((u[2] " " u[1]) in edge))
                 print u[1] " and " u[2] " include each other" } }' "$edges" | sort
)

sampleFaults=$(faultsIn "$SAMPLE")
for expected in 'base/Word.h includes "control/Alpha.h": base/ may include only from: base' \
                'host/pane/PaneDisplay.h includes "console/Console.h": host/pane/ may include only from: base figures screen host/ host/pane' \
                'control/Alpha and control/Beta include each other' \
                'compare/ChartTask.cpp includes "compare/CompareControl.h": a floor of compare/ above its own'; do
  if ! grep -qxF "$expected" <<<"$sampleFaults"; then
    echo "the include check let this pass in tests/architecture/include_sample: $expected" >&2
    echo "it found: $sampleFaults" >&2
    exit 1
  fi
done
if [ "$(wc -l <<<"$sampleFaults")" != 4 ]; then
  echo "the include check found more than the sample's four faults: $sampleFaults" >&2
  exit 1
fi

faults=$(faultsIn "$SOURCE")
if [ -n "$faults" ]; then
  echo "$faults" >&2
  exit 1
fi
echo "every include points the allowed way, and no two files include each other"
