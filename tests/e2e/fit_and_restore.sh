#!/usr/bin/env bash
# The results in the terminals people have: the whole chart in 80x24 and 80x25, the summary that
# stays after the program ends, the shell's lines kept, and the terminal given back on every end.
. "$(dirname "$0")/harness.sh"

mkdir -p "$WORK/drive"
RUN="KELDORAN_DRIVE=$WORK/drive KELDORAN_REPORT=$WORK/report.json $KELDORAN"

# Cursor shown, autowrap on, normal screen: the state a shell expects.
expect_terminal_given_back() {
  local flags
  flags=$(tmux -L "$SOCKET" display-message -p -t e2e '#{cursor_flag} #{wrap_flag} #{alternate_on}')
  expect_equal "$flags" "1 1 0" "cursor shown, autowrap, alternate screen ($1)"
  # Text the shell prints after the program comes in the terminal's own colours.
  type_line 'echo PLAIN-COLOURS'
  wait_for_text '^PLAIN-COLOURS' 5
  screen_with_colours | grep -E 'PLAIN-COLOURS' | grep -v 'echo' |
    grep -Eq $'^(\e\\[(0|39|49|39;49)m)*PLAIN-COLOURS' || fail "colours not given back ($1)"
  type_line 'stty -g | cmp - before.stty && echo SAME-SETTINGS'
  wait_for_text '^SAME-SETTINGS' 5
}

# Clears the pane and waits until the last run's exit line is gone, then types the command.
run_on_clear_screen() {
  type_line 'clear'
  local waited=0
  while screen | grep -q 'EXIT='; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -ge 50 ] && fail "the screen did not clear"
  done
  type_line "$1; echo \"EXIT=\$?\""
}

# The shell printed 1 to 40 before the program: all of them are in the scrollback, in order.
expect_earlier_lines_kept() {
  local kept
  kept=$(tmux -L "$SOCKET" capture-pane -p -S - -t e2e | grep -E '^[0-9]+$' | head -n 40 | tr '\n' ' ')
  expect_equal "$kept" "$(seq 1 40 | tr '\n' ' ')" "the shell's lines in the scrollback ($1)"
}

# Which figures a line of the report holds.
report_score() { jq -r "$1" "$WORK/report.json"; }

# A key typed ahead, then input that stays open until the chart has been read, then ends.
KEYS_UNTIL_READ="(printf x; while [ ! -e $WORK/chart-read ]; do sleep 0.1; done)"
wait_for_chart() {
  wait_for_text '^ Video Card Speed: [0-9]+ *Advice: ' 120
  sleep 0.3
}
chart_read() { touch "$WORK/chart-read"; }
chart_unread() { rm -f "$WORK/chart-read"; }

for rows in 24 25; do
  open_pane 80 "$rows"
  type_line 'stty -g > before.stty'
  chart_unread
  type_line "clear; seq 1 40; $KEYS_UNTIL_READ | $RUN; echo \"EXIT=\$?\""
  wait_for_chart
  chart=$(screen)
  [ "$rows" = 24 ] && chart24=$chart
  chart_read
  for text in "KELDORAN $VERSION Results" '^ Processor  Speed: [0-9]+' '^ Video Card Speed: [0-9]+' \
              '^ Hard Disk  Speed: [0-9]+' '^ Overall Speed' '^ Your Computer' 'Advice: [A-Z]' \
              '^ +0     200   400    600   800  1000  1200   1400  1600  1800  2000'; do
    echo "$chart" | grep -Eq -- "$text" || fail "80x$rows chart lacks '$text': $chart"
  done
  wait_for_text '^EXIT=0' 20
  # The summary closes the program's output, right above the shell's next line: the heading,
  # what was measured in lines that fit the terminal, any warnings, then the scores.
  summary=$(tmux -L "$SOCKET" capture-pane -p -J -t e2e | sed -n '/^KELDORAN .* Results/,/^EXIT=0/p' | sed '$d')
  expect_equal "$(echo "$summary" | head -n 1)" "KELDORAN $VERSION Results (clock: ticks)" "heading in 80x$rows"
  expected="Processor  Speed: $(report_score .tests.cpu.score)
Video Card Speed: $(report_score .tests.video.score)
Hard Disk  Speed: $(report_score .tests.disk.score)
Overall Speed: $(report_score .overall)
Advice: $(report_score .advice)"
  expect_equal "$(echo "$summary" | tail -n 5)" "$expected" "scores in 80x$rows"
  # Warnings about how far the figures can be trusted come before them, one line each.
  measured=$(echo "$summary" | grep -v '^Warning: ' | sed '1d' | head -n -5)
  expect_equal "$(echo "$measured" | sed '1!s/^  / /' | tr -d '\n')" "Measured: $(report_score .measured)" \
    "measured lines in 80x$rows"
  echo "$summary" | awk 'length > 80 { exit 1 }' || fail "a summary line wider than 80 columns: $summary"
  expect_earlier_lines_kept "full run in 80x$rows"
  screen | grep -q 'smaller than' && fail "a notice although nothing was lost in 80x$rows"
  expect_terminal_given_back "normal end in 80x$rows"
done

# In 80x30 the chart stands one cell row per terminal row, as it always did.
open_pane 80 30
chart_unread
type_line "clear; $KEYS_UNTIL_READ | $RUN; echo \"EXIT=\$?\""
wait_for_chart
expect_row 3 "                           KELDORAN $VERSION Results"
row 6 | grep -q '^ Pentium 90 PCI ' || fail "row 6: $(row 6)"
row 22 | grep -q '^ Your Computer ' || fail "row 22: $(row 22)"
row 25 | grep -Eq '^ +0     200' || fail "row 25: $(row 25)"
row 27 | grep -Eq '^ Processor  Speed: [0-9]+' || fail "row 27: $(row 27)"
# Made smaller while the chart waits: drawn again at once, folded as a chart drawn in 80x24 is.
text_rows() { grep -nE '^ (Pentium 90|Your Computer|Overall Speed|Processor|Hard Disk)|^ +0     200' | cut -d: -f1 | tr '\n' ' '; }
tmux -L "$SOCKET" resize-window -t e2e -x 80 -y 24
sleep 1.5
expect_equal "$(screen | text_rows)" "$(echo "$chart24" | text_rows)" "text rows of the chart made smaller"
chart_read
wait_for_text '^EXIT=0' 20

# A single test: the score screen stays above the summary and is not said again.
open_pane 80 25
run_in_pane "clear; seq 1 40; KELDORAN_DRIVE=$WORK/drive $KELDORAN -cpu" 60
expect_earlier_lines_kept "-cpu"
expect_equal "$(screen | grep -c 'CPU Score')" 1 "score lines after -cpu"
expect_equal "$(screen | grep -A1 '^\*\*\* CPU Score' | tail -n 1)" "KELDORAN $VERSION Results (clock: ticks)" \
  "heading below the score screen"

# Help from the bottom row of a full terminal: the shell's lines scroll up and stay.
open_pane 80 24
for n in $(seq 1 30); do type_line "echo earlier-$n"; done
wait_for_text '^earlier-30$' 5
run_in_pane "$KELDORAN -help" 20
# The help and its command take 22 of the 24 rows: the lines above go on into the scrollback.
expect_screen_has 'keldoran -help'
kept=$(tmux -L "$SOCKET" capture-pane -p -S - -t e2e)
echo "$kept" | grep -q '^earlier-28$' || fail "earlier-28 not kept"
command_row=$(echo "$kept" | grep -n 'keldoran -help' | tail -n 1 | cut -d: -f1)
kept_row() { echo "$kept" | sed -n "${1}p" | sed 's/ *$//'; }
expect_equal "$(kept_row $((command_row - 1)))" "earlier-30" "line above the command"
expect_equal "$(kept_row $((command_row + 2)))" \
  "                    KELDORAN v$VERSION  Command Line Help" "help heading below the command"
expect_equal "$(kept_row $((command_row + 13)))" "" "help's closing empty line"

# With keys from /dev/null the cursor is still asked of the terminal: the help starts right
# below the command line, not at the bottom of the terminal.
open_pane 80 30
run_in_pane "$KELDORAN -help </dev/null" 20
expect_equal "$(row 3 | sed 's/ *$//')" "                    KELDORAN v$VERSION  Command Line Help" \
  "help heading below a command line whose input is /dev/null"

# Every other way out of a full run gives the terminal back too.
open_pane 80 24
type_line 'stty -g > before.stty'
run_on_clear_screen "$RUN"
press Escape
wait_for_text '^EXIT=' 30
expect_equal "$(row 1 | sed 's/ *$//')" '*** Testing Aborted By User ***' "abort screen"
expect_equal "$(screen | grep -c 'Aborted')" 1 "abort said once"
expect_terminal_given_back "Escape"

mkdir -p "$WORK/drive/~KLDTMP~"
run_on_clear_screen "$RUN"
wait_for_text '^EXIT=' 120
expect_equal "$(row 2 | sed 's/ *$//')" 'Run-Time error # 75 at line # 74 has occured.' "fatal-error screen"
expect_equal "$(screen | grep -c 'Run-Time error')" 1 "error said once"
expect_terminal_given_back "fatal error"
rmdir "$WORK/drive/~KLDTMP~"

# Ctrl+Z at the chart gives the terminal back while the program is stopped; fg takes it again
# and shows the chart anew, and a key ends the run as ever.
run_on_clear_screen "$RUN"
wait_for_text '^ Video Card Speed: [0-9]+ *Advice: ' 120
sleep 0.5
press C-z
wait_for_text 'Stopped' 10
expect_terminal_given_back "Ctrl+Z"
type_line 'clear; fg; echo "EXIT=$?"'
wait_for_text '^ Video Card Speed: [0-9]+ *Advice: ' 10
flags=$(tmux -L "$SOCKET" display-message -p -t e2e '#{cursor_flag} #{wrap_flag} #{alternate_on}')
expect_equal "$flags" "0 0 1" "cursor hidden, no autowrap, alternate screen after fg"
press x
wait_for_text '^EXIT=0' 20
expect_terminal_given_back "Ctrl+Z and fg"

run_on_clear_screen "$RUN"
sleep 0.5
press C-c
sleep 1
type_line 'echo BACK-AT-THE-SHELL'
wait_for_text '^BACK-AT-THE-SHELL' 5
expect_terminal_given_back "Ctrl+C"

# Headless, the output ends with the summary's scores, and its warnings are the report's.
output=$(cd "$WORK" && KELDORAN_DRIVE=$WORK/drive KELDORAN_REPORT=$WORK/report.json "$KELDORAN" </dev/null | cat)
tail=$(echo "$output" | tail -n 5)
expect_equal "$(echo "$output" | sed -n 's/^Warning: //p')" \
  "$(jq -r '(.tests.cpu, .tests.video, .tests.disk | .warnings[]), .overallWarnings[], .warnings[]' "$WORK/report.json")" \
  "headless warnings"
expected="Processor  Speed: $(report_score .tests.cpu.score)
Video Card Speed: $(report_score .tests.video.score)
Hard Disk  Speed: $(report_score .tests.disk.score)
Overall Speed: $(report_score .overall)
Advice: $(report_score .advice)"
expect_equal "$tail" "$expected" "headless summary"
echo "PASS fit_and_restore"
