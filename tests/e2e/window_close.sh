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
  display=$DISPLAY server=
  if [ "$loss" = ended-server ]; then
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 >/dev/null 2>&1 &
    server=$!
    read -r -t 10 number <&"$displayfd" || fail "no X server of our own started"
    exec {displayfd}>&-
    display=:$number
  fi
  rm -f "$WORK/lost.json"
  type_line "clear; DISPLAY=$display KELDORAN_DRIVE=$WORK/drive KELDORAN_REPORT=$WORK/lost.json $KELDORAN 2>$WORK/lost.err; echo \"EXIT=\$?\""
  window=$(DISPLAY=$display timeout 60 xdotool search --sync --name '^KELDORAN$' | head -n 1)
  [ -n "$window" ] || fail "$loss: no window appeared"
  DISPLAY=$display wait_for_finished_chart "$window"
  if [ "$loss" = ended-server ]; then kill "$server"; wait "$server"; else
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

# Standard input closed: the chart's wait gives up when no window key comes.
type_line 'clear'
for wait in $(seq 1 50); do screen | grep -q '^EXIT=' || break; sleep 0.1; done
run_in_pane "KELDORAN_DISPLAY=window KELDORAN_DRIVE=$WORK/drive $KELDORAN </dev/null" 120
expect_equal "$EXIT_STATUS" 0 "exit status of a window run with standard input closed"
expect_equal "$(ls -A "$WORK/drive")" "" "drive after the runs"
echo "PASS window_close"
