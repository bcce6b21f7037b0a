#!/usr/bin/env bash
# A full run with a window system: the chart appears in the window, equals pixel for pixel the
# picture the program saves of it, and a key typed into the window ends the program.
. "$(dirname "$0")/harness.sh"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

mkdir -p "$WORK/drive"
open_pane 80 30
type_line "export DISPLAY='$DISPLAY' XAUTHORITY='${XAUTHORITY:-}'"
type_line "clear; KELDORAN_DRIVE=$WORK/drive KELDORAN_SCREENSHOT=$WORK/chart.png $KELDORAN; echo \"EXIT=\$?\""
window=$(timeout 60 xdotool search --sync --name '^KELDORAN$' | head -n 1)
[ -n "$window" ] || fail "no window appeared"
wait_for_finished_chart "$window"
shot=$CHART_SHOT
expect_equal "$(identify -format '%wx%h' "$shot")" "640x480" "window size"
xdotool windowfocus "$window" 2>/dev/null; xdotool key x
wait_for_text '^EXIT=0' 20
[ -s "$WORK/chart.png" ] || fail "no picture of the chart saved"
expect_equal "$(compare -metric AE "$shot" "$WORK/chart.png" null: 2>&1)" 0 "pixels differing between the window and the saved chart"
echo "PASS window"
