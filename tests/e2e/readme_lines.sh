#!/usr/bin/env bash
# Every `sh` line of README.md, then every `$` line of README.DOC, run as written and in order in a
# fresh clone after `make program`, the way a newcomer types them. The clone has `main` checked
# out, as a CI job's clone has; `make` is stood in for by copies of this build (a build of the
# same tree), and `make test` by this suite, which is running it.
. "$(dirname "$0")/harness.sh"

BUILD_DIR=${BUILD_DIR:?the build tree}
README=${README:?README.md}
DOCUMENT=${DOCUMENT:?README.DOC}
SOURCE_DIR=$(cd "$(dirname "$README")" && pwd)
git -C "$SOURCE_DIR" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIP: no git checkout"; exit 77; }

readme_lines=$(awk '/^```sh$/ {inside=1; next} inside && /^```$/ {inside=0} inside {print}' "$README")
document_lines=$(tr -d '\r' < "$DOCUMENT" | sed -n 's/^ *\$ //p')
[ -n "$readme_lines" ] || fail "no sh lines in the README"
[ -n "$document_lines" ] || fail "no \$ lines in README.DOC"

# The clone a CI job has: its own branch `main` checked out, `origin/main` beside it.
git clone -q "$SOURCE_DIR" "$WORK/keldoran" || fail "clone"
git -C "$WORK/keldoran" checkout -q -B main || fail "main checked out"

shims=$WORK/shims
mkdir -p "$shims"
cat > "$shims/make" <<SHIM
#!/bin/sh
directory=.
if [ "\$1" = "-C" ]; then directory=\$2; shift 2; fi
[ -f "\$directory/Makefile" ] || { echo "make: no Makefile in \$directory" >&2; exit 2; }
case \$1 in
  program|run)
    mkdir -p "\$directory/build"
    cp "$BUILD_DIR/keldoran" "$BUILD_DIR/keldoran-command" "$BUILD_DIR/keldoran-compare" \\
       "$BUILD_DIR/README.DOC" "\$directory/build/"
    # The candidate (the clone itself) built slower when asked: its every tangent costs five.
    if [ -n "\$SLOWER" ] && [ "\$directory" = . ]; then
      mv build/keldoran build/keldoran.real
      printf '#!/bin/sh\\nLD_PRELOAD="%s" exec "%s" "\$@"\\n' "$SLOWER_PROCESSOR" "\$PWD/build/keldoran.real" > build/keldoran
      chmod +x build/keldoran
    fi
    [ "\$1" = run ] && (cd "\$directory" && ./build/keldoran)
    exit 0 ;;
  test) echo "make test: this suite is running it" >&2; exit 0 ;;
  *) exec /usr/bin/make -C "\$directory" "\$@" ;;
esac
SHIM
chmod +x "$shims/make"

# The lines in one shell, stopping at the first line whose status is not 0 and naming it.
run_lines() {
  local name=$1 lines=$2 line
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    printf '%s\n' "$line"
    printf 'status=$?; [ $status = 0 ] || { echo %q" ended with $status" >&2; exit 1; }\n' "$line"
  done <<< "$lines" > "$WORK/$name.sh"
  (cd "$WORK/keldoran" && PATH="$shims:$PATH" bash "$WORK/$name.sh") \
    > "$WORK/$name.out" 2> "$WORK/$name.err" < /dev/null
  local status=$?
  [ "$status" = 0 ] || fail "$name lines ended with $status: $(tail -n 5 "$WORK/$name.err")"
}

# The settings the README shows keep the measuring short; the history is the test's own.
export KELDORAN_MIN_SECONDS=0.1 KELDORAN_HISTORY=$WORK/history.db
# One session, as one person types them: README.DOC's lines find the programs the README put on
# the PATH.
run_lines readme "$readme_lines
$document_lines"

readme_output=$(cat "$WORK/readme.out")
echo "$readme_output" | grep -Eq "^Interleaved: [0-9]+ rounds" || fail "no interleaved comparison: $readme_output"
echo "$readme_output" | grep -q "^CPU " || fail "no CPU verdict: $readme_output"
grep -q "^keldoran-compare: round 1 of at least 8$" "$WORK/readme.err" || fail "no progress: $(cat "$WORK/readme.err")"
grep -Eq "^keldoran-compare: (reached after|stopped at --max-seconds|gave up after) " "$WORK/readme.err" ||
  fail "not said why the rounds ended: $(cat "$WORK/readme.err")"
[ -f "$WORK/keldoran-main/Makefile" ] || fail "no baseline work tree beside the clone"
# The report example's report is the version README.DOC shows.
version=$(jq -r .formatVersion "$WORK/keldoran/today.json") || fail "no report from the example"
tr -d '\r' < "$DOCUMENT" | grep -q "(format version $version)" || fail "README.DOC shows another version than $version"
grep -q '"formatVersion": '"$version" "$DOCUMENT" || fail "README.DOC's example is not version $version"

# The CI block once more in a clone of its own, with a candidate slowed by some 20 %: the gate
# fails it.
ci_block=$(awk '/^A CI job that fails/ {found=1} found && /^```sh$/ {inside=1; next}
                inside && /^```$/ {exit} inside {print}' "$README")
[ -n "$ci_block" ] || fail "no CI block in the README"
mkdir -p "$WORK/slower" && git clone -q "$SOURCE_DIR" "$WORK/slower/keldoran" || fail "clone"
(cd "$WORK/slower/keldoran" && PATH="$shims:$PATH" SLOWER=1 bash -c "$ci_block") \
  > /dev/null 2> "$WORK/slower.err" < /dev/null
status=$?
expect_equal "$status" "4" "the CI block's status with a slower candidate: $(cat "$WORK/slower.err")"
grep -q "^keldoran-compare: ./build/keldoran: cpu slower by more than 5% with 95% confidence" \
  "$WORK/slower.err" || fail "no line of the gate: $(cat "$WORK/slower.err")"
echo "PASS readme_lines"
