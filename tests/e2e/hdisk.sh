#!/usr/bin/env bash
# The disk test on a drive of its own: its score, nothing left behind, and its failures.
. "$(dirname "$0")/harness.sh"

drive=$WORK/drive
mkdir -p "$drive/sub dir"
touch "$drive/keep.txt"
before=$(cd "$drive" && find . | sort)

open_pane 80 25
run_in_pane "cd '$drive/sub dir' && KELDORAN_DRIVE='$drive' $KELDORAN -hdisk; cd $WORK" 120
expect_equal "$EXIT_STATUS" 0 "exit status"
expect_screen_has '^\*\*\* Hard Disk Drive Score: [0-9]+'
expect_equal "$(cd "$drive" && find . | sort)" "$before" "drive contents after the test"

output=$(KELDORAN_DRIVE=$drive "$KELDORAN" -hdisk </dev/null | cat)
echo "$output" | grep -Eq '^\*\*\* Hard Disk Drive Score: [0-9]+$' || fail "headless output: $output"

# A scratch directory left by an interrupted run stops the test at once, creating nothing, and
# the fatal-error screen gives the terminal back as it found it.
mkdir "$drive/~KLDTMP~"
type_line 'clear; stty -g > before.stty'
run_in_pane "KELDORAN_DRIVE='$drive' $KELDORAN -hdisk" 60
expect_equal "$EXIT_STATUS" 1 "exit status after the fatal-error screen"
expect_row 1 'CRITICAL ERROR!'
expect_row 2 'Run-Time error # 75 at line # 74 has occured.'
type_line 'stty -g | cmp - before.stty && echo SAME-AFTER-FAILURE'
wait_for_text '^SAME-AFTER-FAILURE' 5
output=$(KELDORAN_DRIVE=$drive "$KELDORAN" -hdisk </dev/null | cat)
echo "$output" | grep -q '^Run-Time error # 75 at line # 74 has occured.$' || fail "leftover: $output"
expect_equal "$(ls -A "$drive/~KLDTMP~")" "" "leftover scratch directory"
rmdir "$drive/~KLDTMP~"

# No command interpreter beside the program: error 5 at line 74.
mkdir "$WORK/alone"
cp "$KELDORAN" "$WORK/alone/keldoran"
output=$(KELDORAN_DRIVE=$drive "$WORK/alone/keldoran" -hdisk </dev/null | cat)
echo "$output" | grep -q '^Run-Time error # 5 at line # 74 has occured.$' || fail "no interpreter: $output"
expect_equal "$(cd "$drive" && find . | sort)" "$before" "drive contents after error 5"

# A file of the user's where the second tree goes: error 75 late in the script, and what the run
# made before it is removed all the same.
echo mine > "$drive/~~KDTEMP"
output=$(KELDORAN_DRIVE=$drive "$KELDORAN" -hdisk </dev/null | cat)
echo "$output" | grep -q '^Run-Time error # 75 at line # 74 has occured.$' || fail "file in the way: $output"
expect_equal "$(cat "$drive/~~KDTEMP")" mine "the user's file"
rm "$drive/~~KDTEMP"
expect_equal "$(cd "$drive" && find . | sort)" "$before" "drive contents after error 75"

# Runs started together on one drive take it in turn: each completes with its own score and
# nothing is left. The drive is held for a moment first, so that every run waits and says so.
for count in 2 4; do
  flock "$drive" sleep 1 &
  sleep 0.3
  for run in $(seq "$count"); do
    (cd "$drive" && KELDORAN_DRIVE=$drive "$KELDORAN" -hdisk </dev/null >"$WORK/out.$run" 2>"$WORK/err.$run"
     echo $? >"$WORK/status.$run") &
  done
  wait
  for run in $(seq "$count"); do
    expect_equal "$(cat "$WORK/status.$run")" 0 "status of run $run of $count"
    grep -Eq '^\*\*\* Hard Disk Drive Score: [0-9]+$' "$WORK/out.$run" ||
      fail "run $run of $count: $(cat "$WORK/out.$run" "$WORK/err.$run")"
    grep -q "^keldoran: waiting for another run to finish with the drive $drive\$" "$WORK/err.$run" ||
      fail "run $run of $count did not say that it waited: $(cat "$WORK/err.$run")"
  done
  expect_equal "$(cd "$drive" && find . | sort)" "$before" "drive contents after $count runs together"
done

# A read-only drive gives 70 and a full one 61; mounting needs root.
if [ "$(id -u)" = 0 ] && mkdir "$WORK/small" && mount -t tmpfs -o size=4k tmpfs "$WORK/small" 2>/dev/null; then
  output=$(KELDORAN_DRIVE=$WORK/small "$KELDORAN" -hdisk </dev/null | cat)
  umount "$WORK/small"
  echo "$output" | grep -q '^Run-Time error # 61 at line # 74 has occured.$' || fail "full drive: $output"
  mount -t tmpfs -o ro,size=64k tmpfs "$WORK/small"
  output=$(KELDORAN_DRIVE=$WORK/small "$KELDORAN" -hdisk </dev/null | cat)
  umount "$WORK/small"
  echo "$output" | grep -q '^Run-Time error # 70 at line # 74 has occured.$' || fail "read-only drive: $output"
else
  echo "SKIP full and read-only drives: mounting a tmpfs is not allowed here"
fi
echo "PASS hdisk"
