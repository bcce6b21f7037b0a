#!/usr/bin/env bash
# make install into a staging tree: the program, its helper in libexec, its document and man
# page in share; run from an empty directory, it finds both.
. "$(dirname "$0")/harness.sh"

BUILD_DIR=${BUILD_DIR:?the build tree}
stage=$WORK/stage
DESTDIR=$stage cmake --install "$BUILD_DIR" --prefix /usr >/dev/null || fail "cmake --install"
for file in usr/bin/keldoran usr/libexec/keldoran/keldoran-command usr/share/keldoran/README.DOC \
            usr/share/man/man1/keldoran.1 usr/share/man/man1/keldoran-compare.1; do
  [ -f "$stage/$file" ] || fail "not installed: $file"
done
[ ! -e "$stage/usr/bin/keldoran-command" ] || fail "the helper is installed in bin"
man -l "$stage/usr/share/man/man1/keldoran.1" 2>/dev/null | grep -q 'EXIT STATUS' \
  || grep -q '^\.SH EXIT STATUS' "$stage/usr/share/man/man1/keldoran.1" || fail "man page"
for page in keldoran keldoran-compare; do
  errors=$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z "$stage/usr/share/man/man1/$page.1" 2>&1)
  [ -z "$errors" ] || fail "man page $page.1 does not read cleanly: $errors"
done

installed=$stage/usr/bin/keldoran
expect_equal "$("$installed" --version)" "keldoran ${VERSION:?}" "--version"
mkdir "$WORK/empty"
cd "$WORK/empty" || fail "cd"
# Escape typed ahead is read with the first line, so the document was found and opened.
output=$(printf 'f\033' | "$installed" -doc | cat)
echo "$output" | grep -q '^\*\*\* Aborted by user\.$' || fail "installed viewer: $output"
output=$("$installed" -hdisk </dev/null | cat)
echo "$output" | grep -Eq '^\*\*\* Hard Disk Drive Score: [0-9]+$' || fail "installed helper: $output"
expect_equal "$(ls -A "$WORK/empty")" "" "the empty directory after the runs"
echo "PASS install"
