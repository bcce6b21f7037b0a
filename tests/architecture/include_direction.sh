#!/usr/bin/env bash
# Every include in src/ points down the one direction the folders allow; a header from a folder
# above (or beside) fails the build's tests with the file and the include named.
set -u
SOURCE=${SOURCE:?path of src/}
cd "$SOURCE"

# folder -> the folders its files may include from (its own always allowed)
allowed() {
  case $1 in
    base) echo "base" ;;
    figures) echo "base figures" ;;
    console/graphics* | console/drive) echo "base figures console" ;;
    console) echo "base figures console" ;;
    console/host*) echo "base figures console" ;;
    command) echo "base figures command console/drive" ;;
    bench | results | docview) echo "base figures console $1" ;;
    report) echo "base figures report" ;;
    history) echo "base figures history report" ;;
    compare) echo "base figures compare history report" ;;
    control) echo "base figures console bench results docview report history control" ;;
    .) echo "base figures console bench results docview report history control" ;;  # main.cpp picks the hosts
    *) echo "UNKNOWN" ;;
  esac
}

status=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  folder=${folder#./}
  permitted=$(allowed "$folder")
  while IFS= read -r included; do
    ok=0
    for prefix in $permitted; do
      case $included in "$prefix"/*) ok=1 ;; esac
    done
    # console's own files may not reach its host back-ends, only the interfaces in console/host/
    case $folder/$included in
      console/console/host/*/* | console/graphics/console/host/* | console/drive/console/host/*)
        ok=0 ;;
    esac
    if [ $ok = 0 ]; then
      echo "$file includes \"$included\": $folder/ may include only from: $permitted" >&2
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | grep / )
done < <(find . -name '*.cpp' -o -name '*.h' -o -name '*.h.in' | sed 's#^\./##' | sort)
[ $status = 0 ] && echo "every include points the allowed way"
exit $status
