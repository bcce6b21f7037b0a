# Drives build/keldoran in real terminals (tmux panes) and headless, the way a person or a script
# would. Sourced by the scenario scripts; each scenario exits non-zero on the first failure.
set -u

KELDORAN=${KELDORAN:?path of the keldoran binary}
HARNESS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOCKET_BASE="keldoran-e2e-$$-$RANDOM"
SOCKET=$SOCKET_BASE-0
PANES=0
WORK=$(mktemp -d)
close_pane() { tmux -L "$SOCKET" kill-server 2>/dev/null; PANE_OPEN=; }
trap 'close_pane; sleep 0.2; rm -rf "$WORK" 2>/dev/null' EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${PANE_OPEN:-}" ]; then
    echo "--- screen ---" >&2
    tmux -L "$SOCKET" capture-pane -p -t e2e >&2
  fi
  exit 1
}

# Opens a shell in a fresh pane of the given size; the prompt is "$ ".
open_pane() {
  local columns=$1 rows=$2
  close_pane
  PANES=$((PANES + 1))
  SOCKET=$SOCKET_BASE-$PANES
  tmux -L "$SOCKET" -f /dev/null new-session -d -s e2e -x "$columns" -y "$rows" \
    "env -i PATH=/usr/bin:/bin HOME=$WORK TERM=xterm-256color PS1='$ ' bash --norc --noprofile"
  tmux -L "$SOCKET" set-option -g status off >/dev/null
  tmux -L "$SOCKET" resize-window -t e2e -x "$columns" -y "$rows" 2>/dev/null
  PANE_OPEN=1
  wait_for_text '^\$' 10
  tmux -L "$SOCKET" send-keys -t e2e "cd $WORK" Enter
  tmux -L "$SOCKET" send-keys -t e2e 'clear' Enter
  sleep 0.3
}

type_line() { tmux -L "$SOCKET" send-keys -t e2e -l "$1"; tmux -L "$SOCKET" send-keys -t e2e Enter; }
press() { tmux -L "$SOCKET" send-keys -t e2e "$@"; }
screen() { tmux -L "$SOCKET" capture-pane -p -t e2e; }
screen_with_colours() { tmux -L "$SOCKET" capture-pane -e -p -t e2e; }
row() { screen | sed -n "${1}p"; }

# Waits until a line of the screen matches the pattern (grep -E).
wait_for_text() {
  local pattern=$1 seconds=${2:-30} waited=0
  while ! screen | grep -Eq -- "$pattern"; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -ge $((seconds * 10)) ] && fail "no line matching '$pattern' within ${seconds}s"
  done
}

# Runs a command line in the pane and waits for its exit status.
run_in_pane() {
  local command=$1 seconds=${2:-60}
  type_line "$command; echo \"EXIT=\$?\""
  wait_for_text '^EXIT=[0-9]+' "$seconds"
  EXIT_STATUS=$(screen | sed -n 's/^EXIT=\([0-9]*\).*/\1/p' | tail -n 1)
}

expect_row() {
  local number=$1 expected=$2 actual
  actual=$(row "$number")
  [ "${actual%"${actual##*[! ]}"}" = "$expected" ] || fail "row $number is '$actual', expected '$expected'"
}

# After the program ends, the cells after each row's last character are in the terminal's own
# colours, not left in a background of the program's.
expect_own_colours_after_text() {
  local rows
  rows=$(tmux -L "$SOCKET" capture-pane -e -N -p -t e2e |
    python3 "$HARNESS_DIR/coloured_blanks.py" 1) || fail "cannot read the pane's colours"
  [ -z "$rows" ] || fail "rows with blanks in the program's colours after its text ($1): $(echo $rows)"
}

expect_screen_has() { screen | grep -Eq -- "$1" || fail "screen lacks '$1'"; }
expect_equal() { [ "$1" = "$2" ] || fail "${3:-value}: '$1', expected '$2'"; }

# Waits until the window holds still with the chart's blue in its corner (the tests before the
# chart change it all the time); CHART_SHOT is then a capture of the finished chart.
wait_for_finished_chart() {
  local window=$1 stable=0 previous= attempt corner
  for attempt in $(seq 1 400); do
    sleep 0.4
    import -window "$window" "$WORK/shot-$attempt.png" 2>/dev/null || fail "cannot capture the window"
    corner=$(/usr/bin/convert "$WORK/shot-$attempt.png" -format '%[pixel:p{1,1}]' info:)
    if [ -n "$previous" ] && [ "$(compare -metric AE "$previous" "$WORK/shot-$attempt.png" null: 2>&1)" = 0 ] \
       && [ "$corner" = "srgb(0,0,170)" ]; then
      stable=$((stable + 1))
      if [ "$stable" -ge 3 ]; then
        CHART_SHOT=$WORK/shot-$attempt.png
        return
      fi
    else
      stable=0
    fi
    previous=$WORK/shot-$attempt.png
  done
  fail "the window never held the finished chart"
}
