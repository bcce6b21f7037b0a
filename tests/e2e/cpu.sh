#!/usr/bin/env bash
# The processor test in a real terminal, headless, and aborted with Escape typed ahead.
. "$(dirname "$0")/harness.sh"

open_pane 80 25
type_line 'stty -g > before.stty'
for option in -cpu /CPU -Cpu; do
  run_in_pane "$KELDORAN $option" 60
  expect_equal "$EXIT_STATUS" 0 "exit status of $option"
  expect_screen_has '^\*\*\* CPU Score: [0-9]+ $|^\*\*\* CPU Score: [0-9]+$'
  type_line 'clear'
  # The next run's exit line must not be mistaken for this one's.
  for _ in $(seq 50); do screen | grep -q '^EXIT=' || break; sleep 0.1; done
done
type_line 'stty -g > after.stty; cmp before.stty after.stty && echo SAME-TERMINAL-SETTINGS'
wait_for_text '^SAME-TERMINAL-SETTINGS' 5

# Escape typed before the program even starts aborts at the first pass.
type_line 'clear'
type_line "sleep 0.5; $KELDORAN -cpu; echo \"EXIT=\$?\""
sleep 0.2
press Escape
wait_for_text '^EXIT=' 30
expect_row 1 '*** Testing Aborted By User ***'
expect_screen_has '^EXIT=0'
type_line 'stty -g > after.stty; cmp before.stty after.stty && echo SAME-AFTER-ESCAPE'
wait_for_text '^SAME-AFTER-ESCAPE' 5

# Repeated runs in the usual terminal of 80x24: the progress line between runs shows, each for a
# second, and nothing of the screen is lost below the terminal.
open_pane 80 24
type_line "KELDORAN_RUNS=4 $KELDORAN -cpu; echo \"EXIT=\$?\""
wait_for_text '^Run [1-3] of 4: CPU [0-9]+' 60
wait_for_text '^EXIT=' 60
expect_screen_has '^EXIT=0'
screen | grep -q 'smaller than' && fail "a part of the screen was lost in 80x24: $(screen)"

# Headless: the score as plain text.
output=$("$KELDORAN" -cpu </dev/null | cat)
echo "$output" | grep -Eq '^\*\*\* CPU Score: [0-9]+$' || fail "headless output: $output"
echo "PASS cpu"
