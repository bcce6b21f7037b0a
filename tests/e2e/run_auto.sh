#!/usr/bin/env bash
# keldoran-compare --run auto on two real sides: the rounds end by one of the two reasons it
# states, said on standard error, with the result alone on standard output.
. "$(dirname "$0")/harness.sh"

compare=${BUILD_DIR:?the build directory}/keldoran-compare
cd "$WORK" || fail "no work directory"
KELDORAN_CLOCK=processor KELDORAN_MIN_SECONDS=0.05 KELDORAN_HISTORY=off \
  "$compare" --run auto --fail-if-slower 5 --max-seconds 20 "$KELDORAN" "$KELDORAN" -cpu \
  > out.txt 2> err.txt < /dev/null
status=$?

reached='^keldoran-compare: reached after [0-9]+ rounds in [0-9]+ s: every score can see 2\.5% \(half the gate'"'"'s 5%'
stopped='^keldoran-compare: stopped at --max-seconds 20 after [0-9]+ rounds?, short of 2\.5%: cpu '
gaveup='^keldoran-compare: gave up after [0-9]+ rounds? in [0-9]+ s, short of 2\.5%: cpu .*; by --max-seconds 20 it could narrow to about [0-9.]+% at best$'
endings=$(grep -Ec "$reached|$stopped|$gaveup" err.txt)
expect_equal "$endings" 1 "lines saying why the rounds ended: $(cat err.txt)"
if grep -Eq "$reached" err.txt; then
  rounds=$(grep -Eo 'reached after [0-9]+' err.txt | grep -Eo '[0-9]+$')
  [ $((rounds % 2)) = 0 ] && [ "$rounds" -ge 8 ] || fail "reached after $rounds rounds, not a pair from 8 on"
else
  rounds=$(grep -Eo '(stopped at --max-seconds 20|gave up) after [0-9]+' err.txt | grep -Eo '[0-9]+$')
fi
# The gate judges the rounds as ever: a failure or a score it could not judge is said.
case $status in
  0) ;;
  4) grep -q "^keldoran-compare: .*: cpu slower by more than 5%" err.txt || fail "status 4 unsaid: $(cat err.txt)" ;;
  6) grep -q "^keldoran-compare: .*: cpu could not be judged: " err.txt || fail "status 6 unsaid: $(cat err.txt)" ;;
  *) fail "status $status: $(cat err.txt)" ;;
esac
grep -q "^keldoran-compare: round 1 of at least 8$" err.txt || fail "no progress: $(cat err.txt)"
grep -q "^keldoran-compare: round $rounds" err.txt || fail "no line for round $rounds: $(cat err.txt)"
grep -q "^keldoran-compare" out.txt && fail "progress on standard output: $(cat out.txt)"
grep -Eq "^Interleaved: $rounds rounds? of both programs" out.txt || fail "not the rounds done: $(cat out.txt)"
echo "PASS run_auto"
