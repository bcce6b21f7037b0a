#!/usr/bin/env bash
# The README's CI example, run as written from a clone: its `git worktree` and `make` lines are
# stood in for by copies of this build (a build of the same tree), and its compare line runs for
# real, ten interleaved rounds of the two builds: the same build twice passes, a slower one fails.
. "$(dirname "$0")/harness.sh"

BUILD_DIR=${BUILD_DIR:?the build tree}
README=${README:?README.md}
block=$(awk '/^A CI job that fails/ {found=1} found && /^```sh$/ {inside=1; next}
             inside && /^```$/ {exit} inside {print}' "$README")
[ -n "$block" ] || fail "no CI example in the README"

# Stand-ins on the PATH: a build of the same tree where the example builds one.
shims=$WORK/shims
mkdir -p "$shims" "$WORK/clone/ci"
cat > "$shims/git" <<SHIM
#!/bin/sh
[ "\$1 \$2" = "worktree add" ] || { echo "git: unexpected \$*" >&2; exit 1; }
mkdir -p "\$3"
SHIM
cat > "$shims/make" <<SHIM
#!/bin/sh
directory=.
if [ "\$1" = "-C" ]; then directory=\$2; shift 2; fi
[ "\$1" = "program" ] || { echo "make: unexpected \$*" >&2; exit 1; }
mkdir -p "\$directory/build"
cp "$BUILD_DIR/keldoran" "$BUILD_DIR/keldoran-command" "$BUILD_DIR/keldoran-compare" \
   "$BUILD_DIR/README.DOC" "\$directory/build/"
# The candidate (the clone itself) built slower when asked: its every tangent costs five.
if [ -n "\$SLOWER" ] && [ "\$directory" = . ]; then
  mv build/keldoran build/keldoran.real
  printf '#!/bin/sh\\nLD_PRELOAD="%s" exec "%s" "\$@"\\n' "$SLOWER_PROCESSOR" "\$PWD/build/keldoran.real" > build/keldoran
  chmod +x build/keldoran
fi
SHIM
chmod +x "$shims/git" "$shims/make"

cd "$WORK/clone/ci" || fail "cd"
mkdir -p "$WORK/drive"
output=$(PATH="$shims:$PATH" KELDORAN_DRIVE="$WORK/drive" bash -e -c "$block" 2>"$WORK/errors")
status=$?
expect_equal "$status" "0" "the example's status (one build against itself is not slower)"
echo "$output" | grep -q "^Interleaved: 10 rounds" || fail "not an interleaved comparison: $output"
echo "$output" | grep -q "^CPU " || fail "no CPU verdict: $output"
grep -q "round 10 of 10" "$WORK/errors" || fail "no progress: $(cat "$WORK/errors")"

# The same example with a candidate slowed by some 20 %: the gate fails it.
rm -rf "$WORK/clone" && mkdir -p "$WORK/clone/ci" && cd "$WORK/clone/ci" || fail "cd"
output=$(PATH="$shims:$PATH" SLOWER=1 KELDORAN_DRIVE="$WORK/drive" bash -e -c "$block" 2>"$WORK/errors")
status=$?
expect_equal "$status" "4" "the example's status with a slower candidate: $(cat "$WORK/errors")"
grep -q "^keldoran-compare: ./build/keldoran: cpu slower by more than 5% with 95% confidence" \
  "$WORK/errors" || fail "no line of the gate: $(cat "$WORK/errors")"
echo "PASS readme_ci"
