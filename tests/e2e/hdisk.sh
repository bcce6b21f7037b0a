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
rm -rf "$drive/~KLDTMP~" "$drive/~~KDTEMP"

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
