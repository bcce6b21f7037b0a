#!/usr/bin/env bash
# Real pixels in real terminals: xterm as a VT340 (sixel) and kitty, each under Xvfb, show the
# finished chart exactly as the saved picture. Two full runs drawn by terminals in software: by hand.
. "$(dirname "$0")/harness.sh"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

# Runs the full benchmark in a terminal window started by the given command; when the chart
# stands, compares the picture's place in the window with the saved chart, scaled 1, allowing
# `fuzz` per colour channel (sixel colours are given in whole percent).
chart_in_terminal() {
  local name=$1 class=$2 crop=$3 fuzz=$4
  shift 4
  local run="$WORK/$name"
  mkdir -p "$run/drive"
  cat >"$run/inner.sh" <<SH
#!/usr/bin/env bash
cd "$run"
KELDORAN_DISPLAY=terminal KELDORAN_DRIVE="$run/drive" KELDORAN_SCREENSHOT="$run/chart.png" \\
  KELDORAN_REPORT="$run/report.json" "$KELDORAN" 2>"$run/stderr"
echo "\$?" >"$run/status"
SH
  chmod +x "$run/inner.sh"
  "$@" "$run/inner.sh" >"$run/terminal.log" 2>&1 &
  local terminal=$!
  local window
  window=$(timeout 60 xdotool search --sync --class "$class" | head -n 1)
  [ -n "$window" ] || fail "$name: no window"
  # The chart stands when the screenshot holds still with its blue at the picture's corner.
  local previous= attempt corner shot stable=0
  for attempt in $(seq 1 900); do
    sleep 1
    shot="$run/shot-$attempt.png"
    import -window "$window" "$shot" 2>/dev/null || continue
    convert "$shot" -crop "$crop" +repage "$run/crop-$attempt.png"
    corner=$(convert "$run/crop-$attempt.png" -format '%[pixel:p{2,2}]' info:)
    # The chart's blue: sixel colours are whole percent, so 171 there.
    if [ -n "$previous" ] && [[ "$corner" =~ ^srgb\(0,0,17[01]\)$ ]] &&
      [ "$(compare -metric AE "$previous" "$run/crop-$attempt.png" null: 2>&1)" = 0 ]; then
      stable=$((stable + 1))
      [ "$stable" -ge 5 ] && break
    else
      stable=0
    fi
    previous="$run/crop-$attempt.png"
  done
  cp "$shot" "$WORK/$name-window.png"
  xdotool windowfocus --sync "$window" key x 2>/dev/null
  for attempt in $(seq 1 100); do [ -s "$run/status" ] && break; sleep 0.2; done
  kill "$terminal" 2>/dev/null
  wait "$terminal" 2>/dev/null
  expect_equal "$(cat "$run/status" 2>/dev/null)" 0 "$name: exit status"
  [ -s "$run/chart.png" ] || fail "$name: no picture of the chart saved"
  expect_equal "$(compare -metric AE -fuzz "$fuzz" "$run/crop-$attempt.png" "$run/chart.png" null: 2>&1)" 0 \
    "$name: pixels differing between the terminal and the saved chart"
  grep -q "\"displayPath\": \"$name\"" "$run/report.json" || fail "$name: the report names no $name path"
}

# xterm: 80x30 cells of 10x20 and a 2-pixel border; a sixel image keeps a row free below it, so
# the picture stands at column 9, row 3.
chart_in_terminal sixel kldxterm 640x480+82+42 1% \
  xterm -class kldxterm -ti vt340 -fn 10x20 -geometry 80x30+0+0 -e
# kitty: 900x700 pixels, 100x35 cells of 9x20; centred to the pixel, no border.
chart_in_terminal kitty kldkitty 640x480+130+110 0 \
  env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no \
  -o initial_window_width=900 -o initial_window_height=700 --class kldkitty
echo "PASS pixels"
