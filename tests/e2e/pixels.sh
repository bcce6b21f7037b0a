#!/usr/bin/env bash
# Real pixels in real terminals: xterm as a VT340 (sixel) and kitty, each under Xvfb. A full run
# in each; whenever the program saves its picture (the video test's last phase, the chart) the
# terminal window must show exactly that picture, or in xterm's small default font exactly that
# picture shrunk. Then Ctrl+C in the video test must leave no image.
: "${SHRINK_PICTURE:?path of the shrink_picture program}"
for program in xvfb-run xterm kitty xdotool import convert identify python3; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program is not installed (make installs it)"
    exit 77
  fi
done
if [ -z "${PIXELS_UNDER_XVFB:-}" ]; then
  exec env PIXELS_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
. "$(dirname "$0")/harness.sh"
COMPARE_PICTURE="$(dirname "$0")/picture_in_window.py"

# True while the process is blocked opening the picture's named pipe for writing.
waits_at_pipe() {
  [ "$(cat "/proc/$1/wchan" 2>/dev/null)" = wait_for_partner ]
}

# The newest shown window of a class: kitty may replace its first window with another, so a
# window is found again for every use rather than kept.
shown_window() {
  xdotool search --onlyvisible --class "$1" 2>/dev/null | tail -n 1
}

# A screenshot of the class's shown window.
shot_of() {
  local window
  window=$(shown_window "$1")
  [ -n "$window" ] && timeout 20 import -window "$window" "$2" 2>/dev/null
}

# Screenshots the window until it holds still: the terminal has drawn all it got.
settled_shot() {
  local class=$1 into=$2 attempt still=0
  local previous="$into.previous.png"
  shot_of "$class" "$previous"
  # A terminal on a busy machine may pause half-way through a picture: three shots alike in a row.
  for attempt in $(seq 1 240); do
    sleep 0.5
    shot_of "$class" "$into" || continue
    if [ "$(compare -metric AE "$previous" "$into" null: 2>&1)" = 0 ]; then
      still=$((still + 1))
      [ "$still" -ge 3 ] && return 0
    else
      still=0
      cp "$into" "$previous"
    fi
  done
  fail "the window never held still"
}

# The saved picture as a terminal too small for it is shown it: NUMERATOR/DENOMINATOR of its size.
shrunk_picture() {
  local picture=$1 numerator=$2 denominator=$3 into=$4
  convert "$picture" -depth 8 rgb:- | "$SHRINK_PICTURE" "$numerator" "$denominator" >"$into.rgb" ||
    fail "$picture could not be shrunk"
  convert -size "$((640 * numerator / denominator))x$((480 * numerator / denominator))" -depth 8 \
    "rgb:$into.rgb" "$into"
}

# Runs the full benchmark in a terminal window that the given command opens; `name` is the pixel
# protocol, or it and a word after a dash; `scale` is the whole factor the picture stands in the
# window at, or the shrinking (3/4) it is shown at.
pictures_in_terminal() {
  local name=$1 class=$2 scale=$3
  local protocol=${name%%-*}
  shift 3
  local run="$WORK/$name"
  mkdir -p "$run/drive"
  mkfifo "$run/picture"
  cat >"$run/inner.sh" <<SH
#!/usr/bin/env bash
cd "$run"
KELDORAN_DISPLAY=terminal KELDORAN_PIXELS=$protocol KELDORAN_DRIVE="$run/drive" \\
  KELDORAN_SCREENSHOT="$run/picture" KELDORAN_REPORT="$run/report.json" \\
  sh -c 'echo \$\$ >"$run/pid"; exec "$KELDORAN"' 2>"$run/stderr"
echo "\$?" >"$run/status"
SH
  chmod +x "$run/inner.sh"
  "$@" "$run/inner.sh" >"$run/terminal.log" 2>&1 &
  local terminal=$!
  timeout 60 xdotool search --sync --onlyvisible --class "$class" >/dev/null ||
    fail "$name: no window"
  for attempt in $(seq 1 600); do [ -s "$run/pid" ] && break; sleep 0.1; done
  local pid
  pid=$(cat "$run/pid")
  [ -n "$pid" ] || fail "$name: the program did not start"

  # Each picture: the window while the program waits to save it, then the picture itself.
  local pictures=0 waited=0 keyed=0
  while [ ! -s "$run/status" ]; do
    if waits_at_pipe "$pid"; then
      pictures=$((pictures + 1))
      settled_shot "$class" "$run/window-$pictures.png"
      cat "$run/picture" >"$run/picture-$pictures.png"
      # PIXELS_KEEP: a directory to keep the screenshots in, to look at them.
      if [ -n "${PIXELS_KEEP:-}" ]; then
        cp "$run/window-$pictures.png" "$PIXELS_KEEP/$name-window-$pictures.png"
        cp "$run/picture-$pictures.png" "$PIXELS_KEEP/$name-picture-$pictures.png" 2>/dev/null
      fi
      local expected="$run/picture-$pictures.png" factor=$scale
      if [[ $scale == */* ]]; then
        expected="$run/shrunk-$pictures.png"
        factor=1
        shrunk_picture "$run/picture-$pictures.png" "${scale%/*}" "${scale#*/}" "$expected"
      fi
      python3 "$COMPARE_PICTURE" "$run/window-$pictures.png" "$expected" "$factor" \
        >"$run/compared-$pictures" || fail "$name, picture $pictures: $(cat "$run/compared-$pictures")"
      echo "$name, picture $pictures: $(cat "$run/compared-$pictures")"
      continue
    fi
    # After the video test's picture, keys until the chart takes one; earlier ones it ignores.
    if [ "$pictures" -ge 1 ] && [ $((waited % 20)) = 19 ]; then
      xdotool windowfocus --sync "$(shown_window "$class")" key x 2>/dev/null
      keyed=$((keyed + 1))
    fi
    sleep 0.1
    waited=$((waited + 1))
    # Terminals drawn in software on a busy machine are slow: twenty minutes.
    [ "$waited" -ge 12000 ] && fail "$name: no end within twenty minutes ($pictures pictures)"
  done
  kill "$terminal" 2>/dev/null
  wait "$terminal" 2>/dev/null
  expect_equal "$(cat "$run/status")" 0 "$name: exit status ($(cat "$run/stderr"))"
  [ "$pictures" -ge 2 ] || fail "$name: $pictures pictures saved, not the video test's and the chart's"
  grep -q "\"displayPath\": \"$protocol\"" "$run/report.json" ||
    fail "$name: the report names no $protocol path"
}

# Pixels of the palette's strong colours in a screenshot; a terminal's own text and background
# are greys (kitty's) or black on white (xterm's).
coloured_pixels() {
  convert "$1" -colorspace HSL -channel G -separate +channel -threshold 40% -format '%[fx:int(mean*w*h)]' info:
}

# Ctrl+C in the video test: the program ends, and the terminal shows no image of it.
no_image_after_interrupt() {
  local name=$1 class=$2
  shift 2
  local run="$WORK/$name-interrupted"
  mkdir -p "$run/drive"
  cat >"$run/inner.sh" <<SH
#!/usr/bin/env bash
cd "$run"
trap true INT  # the program's Ctrl+C, not the window's end; the program gets the default
# Precise runs draw for half a minute: long enough to be seen and interrupted.
KELDORAN_DISPLAY=terminal KELDORAN_PIXELS=$name KELDORAN_CLOCK=precise KELDORAN_RUNS=30 KELDORAN_DRIVE="$run/drive" "$KELDORAN" -video
echo "\$?" >"$run/status"
exec sleep 600
SH
  chmod +x "$run/inner.sh"
  "$@" "$run/inner.sh" >"$run/terminal.log" 2>&1 &
  local terminal=$! attempt
  timeout 60 xdotool search --sync --onlyvisible --class "$class" >/dev/null ||
    fail "$name: no window"
  # The video test draws its colours into the window.
  for attempt in $(seq 1 600); do
    shot_of "$class" "$run/during.png" &&
      [ "$(coloured_pixels "$run/during.png")" -gt 1000 ] && break
    sleep 0.2
  done
  [ "$attempt" -lt 600 ] || fail "$name: the video test never showed its colours"
  xdotool windowfocus --sync "$(shown_window "$class")" key ctrl+c 2>/dev/null
  for attempt in $(seq 1 600); do [ -s "$run/status" ] && break; sleep 0.1; done
  [ -s "$run/status" ] || fail "$name: Ctrl+C did not end the program"
  settled_shot "$class" "$run/after.png"
  [ -z "${PIXELS_KEEP:-}" ] || cp "$run/after.png" "$PIXELS_KEEP/$name-after-interrupt.png"
  expect_equal "$(coloured_pixels "$run/after.png")" 0 "$name: coloured pixels left after Ctrl+C"
  kill "$terminal" 2>/dev/null
  wait "$terminal" 2>/dev/null
  echo "$name: no image left after Ctrl+C"
}

pictures_in_terminal sixel kldxterm 1 \
  xterm -class kldxterm -ti vt340 -fn 10x20 -geometry 80x30+0+0 -e
# xterm's default 6x13 cells: 80x30 of them less a row are 480x377, so the picture at 3/4.
pictures_in_terminal sixel-shrunk kldxtermsmall 3/4 \
  xterm -class kldxtermsmall -ti vt340 -fn 6x13 -geometry 80x30+0+0 -e
pictures_in_terminal kitty kldkitty 1 \
  env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no \
  -o initial_window_width=900 -o initial_window_height=700 --class kldkitty
no_image_after_interrupt sixel kldxtermstop \
  xterm -class kldxtermstop -ti vt340 -fn 10x20 -geometry 80x30+0+0 -e
no_image_after_interrupt kitty kldkittystop \
  env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no \
  -o initial_window_width=900 -o initial_window_height=700 --class kldkittystop
echo "PASS pixels"
