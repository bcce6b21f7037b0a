#!/usr/bin/env bash
# The document viewer in an 80x25 terminal, and a hostile document that must stay text.
. "$(dirname "$0")/harness.sh"

DOCUMENT=${DOCUMENT:?path of README.DOC}
cp "$DOCUMENT" "$WORK/README.DOC"
open_pane 80 25
type_line "clear; $KELDORAN -doc; echo \"EXIT=\$?\""
wait_for_text '-= View Readme File =-' 10
expect_row 3 '                           -= View Readme File =-'
expect_row 15 '         Display to what speed (Press-A-Key/Slow/Medium/Fast)?'
press Escape q
sleep 0.3
expect_row 3 '                           -= View Readme File =-'
press p
sleep 0.5
first_line=$(head -n 1 "$DOCUMENT" | tr -d '\r')
expect_row 1 "$first_line"
press Escape
wait_for_text '^EXIT=0' 10
expect_row 1 '*** Aborted by user.'
expect_own_colours_after_text "after Escape"

# Escape sequences, control bytes and a very long line (near the 1 MiB a document may hold) are
# shown as glyphs, never obeyed.
{
  printf 'plain line\r\n'
  printf '\033]2;HACKED-TITLE\007title line\r\n'
  printf '\033[2Jclear line\r\n'
  printf '\033[?1049h\033[?25l\033[31mmode line\r\n'
  for b in $(seq 0 31) $(seq 127 255); do printf "\\$(printf '%03o' "$b")"; done
  printf '\r\n'
  head -c 1047552 /dev/zero | tr '\0' 'A'
  printf '\r\nlast line'
} > "$WORK/README.DOC"
title_before=$(tmux -L "$SOCKET" display-message -p -t e2e '#{pane_title}')
type_line "clear; $KELDORAN -doc; echo \"EXIT=\$?\""
wait_for_text '-= View Readme File =-' 10
press f
wait_for_text '^EXIT=0' 60
expect_row 1 '*** Completed.'
expect_own_colours_after_text "after the whole document"
expect_equal "$(tmux -L "$SOCKET" display-message -p -t e2e '#{pane_title}')" "$title_before" "pane title"
expect_equal "$(tmux -L "$SOCKET" display-message -p -t e2e '#{alternate_on}')" "0" "alternate screen"
expect_equal "$(tmux -L "$SOCKET" display-message -p -t e2e '#{cursor_flag}')" "1" "cursor shown"

# Standard input closed while the viewer waits for a pace: a clean end.
output=$(cd "$WORK" && "$KELDORAN" -doc </dev/null | cat)
echo "$output" | grep -q -- '-= View Readme File =-' || fail "closed input: $output"
echo "PASS doc"
