#!/usr/bin/env bash
# The video test in an 80x30 terminal, headless with a picture, and aborted in its first phase.
. "$(dirname "$0")/harness.sh"

open_pane 80 30
run_in_pane "$KELDORAN -video" 120
expect_equal "$EXIT_STATUS" 0 "exit status"
expect_screen_has '^\*\*\* Video Card Score: [0-9]+'
expect_own_colours_after_text "after the score"

type_line 'clear'
type_line "sleep 0.5; $KELDORAN -video; echo \"EXIT=\$?\""
sleep 0.2
press Escape
wait_for_text '^EXIT=' 30
expect_row 1 '*** Testing Aborted By User ***'
expect_own_colours_after_text "after the abort screen"

output=$(cd "$WORK" && KELDORAN_SCREENSHOT=v.png "$KELDORAN" -video </dev/null | cat)
echo "$output" | grep -Eq '^\*\*\* Video Card Score: [0-9]+$' || fail "headless output: $output"
[ -s "$WORK/v.png" ] || fail "no picture written"
header=$(od -An -tx1 -j16 -N8 "$WORK/v.png" | tr -d ' \n')
expect_equal "$header" "00000280000001e0" "PNG width and height"
echo "PASS video"
