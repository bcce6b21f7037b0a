#!/usr/bin/env bash
# Closing the window acts as Escape would at that point: the video test aborts with status 0,
# the chart ends normally and the report is written. A window run with standard input closed
# ends by itself.
. "$(dirname "$0")/harness.sh"

if [ -z "${DISPLAY:-}" ]; then
  # A large desktop gives a large window scale, so the video test lasts long enough to be closed.
  exec xvfb-run -a -s "-screen 0 3840x2400x24" bash "$0" "$@"
fi
REQUEST_CLOSE=${REQUEST_CLOSE:?path of the request_close helper}
CUT_X_SERVER="$(dirname "$0")/x_server_cut.py"

# An X server of this test's own, which it may end: OWN_SERVER is its process, OWN_NUMBER its
# display number.
start_own_server() {
  local displayfd
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 >/dev/null 2>&1 &
  OWN_SERVER=$!
  read -r -t 30 OWN_NUMBER <&"$displayfd" || fail "no X server of our own started"
  exec {displayfd}>&-
}
end_own_server() { kill "$OWN_SERVER"; wait "$OWN_SERVER"; OWN_SERVER=; }
OWN_SERVER= cutter=
# The harness's own ending, and neither an X server of ours nor the cutting helper outlives the test.
trap '[ -n "$OWN_SERVER" ] && kill "$OWN_SERVER"; [ -n "$cutter" ] && kill "$cutter"
      close_pane; sleep 0.2; rm -rf "$WORK" 2>/dev/null' EXIT

# The terminal as the shell had it before: its modes, the cursor shown, autowrap on, the main
# screen.
expect_terminal_restored() {
  type_line "clear; stty -g | cmp - before.stty && echo SAME-AFTER-$1"
  wait_for_text "^SAME-AFTER-$1" 10
  expect_equal "$(tmux -L "$SOCKET" display-message -p -t e2e '#{cursor_flag} #{wrap_flag} #{alternate_on}')" \
    "1 1 0" "$1: cursor shown, autowrap, main screen"
}

# The window system lost, as status 4 says: one line on standard error, nothing left on the drive.
expect_window_lost() {
  wait_for_text "^EXIT-$1=" 60
  expect_screen_has "^EXIT-$1=4"
  expect_equal "$(cat "$WORK/lost.err")" "keldoran: the window system went away; the program ended there" "$1: standard error"
  expect_equal "$(ls -A "$WORK/drive")" "" "$1: drive"
}

mkdir -p "$WORK/drive"
open_pane 80 25
type_line "export DISPLAY='$DISPLAY' XAUTHORITY='${XAUTHORITY:-}'"
type_line 'clear; stty -g > before.stty'

# During the video test: the abort screen, the terminal as it was, status 0.
type_line "clear; KELDORAN_DISPLAY=window $KELDORAN -video; echo \"EXIT=\$?\""
window=
for attempt in $(seq 1 1500); do
  window=$(xdotool search --name '^KELDORAN$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.02
done
[ -n "$window" ] || fail "no window appeared"
"$REQUEST_CLOSE" "$window"
wait_for_text '^EXIT=' 30
expect_screen_has '^EXIT=0'
expect_screen_has '^\*\*\* Testing Aborted By User \*\*\*'
type_line 'stty -g | cmp - before.stty && echo SAME-AFTER-CLOSE'
wait_for_text '^SAME-AFTER-CLOSE' 5

# During the chart: the normal end, with the report written.
type_line "clear; KELDORAN_DRIVE=$WORK/drive KELDORAN_REPORT=$WORK/r.json $KELDORAN; echo \"EXIT=\$?\""
window=$(timeout 60 xdotool search --sync --name '^KELDORAN$' | head -n 1)
[ -n "$window" ] || fail "no window appeared for the full run"
wait_for_finished_chart "$window"
"$REQUEST_CLOSE" "$window"
wait_for_text '^EXIT=' 20
expect_screen_has '^EXIT=0'
[ -s "$WORK/r.json" ] || fail "no report written after the chart ended by closing the window"
grep -q '"runMode": "full"' "$WORK/r.json" || fail "report: $(cat "$WORK/r.json")"

# The window system lost at the chart, by the window destroyed from outside or by the X server
# ending: the terminal as it was, the summary and report kept, one line on standard error,
# status 4, nothing left on the drive.
for loss in destroyed-window ended-server; do
  display=$DISPLAY
  if [ "$loss" = ended-server ]; then
    start_own_server
    display=:$OWN_NUMBER
  fi
  rm -f "$WORK/lost.json"
  type_line "clear; DISPLAY=$display KELDORAN_DRIVE=$WORK/drive KELDORAN_REPORT=$WORK/lost.json $KELDORAN 2>$WORK/lost.err; echo \"EXIT=\$?\""
  window=$(DISPLAY=$display timeout 60 xdotool search --sync --name '^KELDORAN$' | head -n 1)
  [ -n "$window" ] || fail "$loss: no window appeared"
  DISPLAY=$display wait_for_finished_chart "$window"
  if [ "$loss" = ended-server ]; then end_own_server; else
    xdotool windowclose "$window"
  fi
  wait_for_text '^EXIT=' 30
  expect_screen_has '^EXIT=4'
  expect_screen_has '^Overall Speed: [0-9]+'
  expect_equal "$(cat "$WORK/lost.err")" "keldoran: the window system went away; the program ended there" "$loss: standard error"
  grep -q '"runMode": "full"' "$WORK/lost.json" || fail "$loss: no report"
  type_line "clear; stty -g | cmp - before.stty && echo SAME-AFTER-$loss"
  wait_for_text "^SAME-AFTER-$loss" 5
  expect_equal "$(ls -A "$WORK/drive")" "" "$loss: drive"
done

# The X server gone before the window exists, or just after it appeared, ends the run the same
# way: while the program asks whether a window system answers (the server's answers cut halfway
# through the start-up conversation), in the first text screens, at the window just mapped, and
# during a test that never opens one (the disk test, held at the drive's lock until the server has
# gone; the loss is found when the program lets the window system go, and its score is kept).
start_own_server
coproc CUT { exec python3 "$CUT_X_SERVER" "$OWN_NUMBER" "$WORK/conversation"; }
cutter=$CUT_PID
read -r -t 30 cut_number <&"${CUT[0]}" || fail "the cutting helper did not start"
DISPLAY=127.0.0.1:$cut_number KELDORAN_DISPLAY=window KELDORAN_HISTORY=off "$KELDORAN" -help \
  </dev/null >/dev/null 2>&1 || fail "a run through the cutting helper failed"
kill "$cutter"
wait "$cutter" 2>/dev/null
cutter=
conversation=$(cat "$WORK/conversation")
[ "$conversation" -gt 1000 ] || fail "the start-up conversation took only $conversation bytes"
coproc CUT { exec python3 "$CUT_X_SERVER" "$OWN_NUMBER" "$WORK/conversation" $((conversation / 2)); }
cutter=$CUT_PID
read -r -t 30 cut_number <&"${CUT[0]}" || fail "the cutting helper did not start"
type_line "clear; DISPLAY=127.0.0.1:$cut_number KELDORAN_DISPLAY=window $KELDORAN -help 2>$WORK/lost.err; echo \"EXIT-probe=\$?\""
expect_window_lost probe
wait "$cutter" 2>/dev/null
cutter=
expect_terminal_restored probe

for moment in text-screen window-mapped; do
  type_line "clear; DISPLAY=:$OWN_NUMBER KELDORAN_DISPLAY=window KELDORAN_DRIVE=$WORK/drive $KELDORAN 2>$WORK/lost.err; echo \"EXIT-$moment=\$?\""
  if [ "$moment" = text-screen ]; then
    wait_for_text 'Computer Speed Testing Program' 30
  else
    window=$(DISPLAY=:$OWN_NUMBER timeout 60 xdotool search --sync --name '^KELDORAN$' | head -n 1)
    [ -n "$window" ] || fail "$moment: no window appeared"
  fi
  end_own_server
  expect_window_lost "$moment"
  expect_terminal_restored "$moment"
  start_own_server
done

rm -f "$WORK/lost.json"
exec {drivelock}<"$WORK/drive"
flock -x "$drivelock"
type_line "clear; DISPLAY=:$OWN_NUMBER KELDORAN_DISPLAY=window KELDORAN_DRIVE=$WORK/drive KELDORAN_REPORT=$WORK/lost.json $KELDORAN -hdisk 2>$WORK/lost.err; echo \"EXIT-disk=\$?\""
# Waiting for the lock (a blocked flock on the drive's inode), the program has long asked.
drive_inode=$(stat -c %i "$WORK/drive")
for attempt in $(seq 1 600); do
  grep -Eq -- "-> FLOCK .*:$drive_inode " /proc/locks && break
  sleep 0.1
done
grep -Eq -- "-> FLOCK .*:$drive_inode " /proc/locks || fail "disk: the run never waited for the drive"
end_own_server
exec {drivelock}<&-
expect_window_lost disk
expect_screen_has '^\*\*\* Hard Disk Drive Score: [0-9]+'
expect_screen_has '^KELDORAN [0-9.]+ Results'
grep -q '"runMode": "disk"' "$WORK/lost.json" || fail "disk: no report"
expect_terminal_restored disk

# Standard input closed: the chart's wait gives up when no window key comes.
type_line 'clear'
for wait in $(seq 1 50); do screen | grep -q '^EXIT=' || break; sleep 0.1; done
run_in_pane "KELDORAN_DISPLAY=window KELDORAN_DRIVE=$WORK/drive $KELDORAN </dev/null" 120
expect_equal "$EXIT_STATUS" 0 "exit status of a window run with standard input closed"
expect_equal "$(ls -A "$WORK/drive")" "" "drive after the runs"
echo "PASS window_close"
