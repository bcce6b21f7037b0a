#!/usr/bin/env bash
# The help screen for every unknown or help option, the notice of a full run, and Ctrl+C.
. "$(dirname "$0")/harness.sh"

expected_help() {
  printf '%s\n' "" \
    "                    KELDORAN v$VERSION  Command Line Help" \
    "                    ---------------------------------" \
    "" "" \
    "         Syntax: KELDORAN -Command" \
    "" \
    "         Commands: -HELP      Displays Command Line Help" \
    "                   -CPU       Only tests the CPU Speed." \
    "                   -VIDEO     Only tests the Video Speed." \
    "                   -HDISK     Only tests the Hard Disk Speed." \
    "                   -DOC       Displays Full Color Docs." \
    ""
}

for option in "-help" "/?" "-xyz" "CPU" "--cpu" "'-cpu '"; do
  open_pane 80 25
  type_line "echo above-the-help"
  run_in_pane "$KELDORAN $option" 20
  # The same help for all; a word the program does not know ends with status 2.
  case $option in -help|/?) expected_status=0 ;; *) expected_status=2 ;; esac
  [ "$EXIT_STATUS" = "$expected_status" ] || fail "exit status $EXIT_STATUS for $option"
  command_row=$(screen | grep -n "keldoran $option" | head -n 1 | cut -d: -f1)
  [ -n "$command_row" ] || fail "command line of $option not on screen"
  actual=$(screen | sed -n "$((command_row + 1)),$((command_row + 13))p" | sed 's/ *$//')
  [ "$actual" = "$(expected_help | sed 's/ *$//')" ] || fail "help rows for $option: $actual"
  expect_screen_has '^above-the-help$'
done

# A full run first prints its notice in bright white on the line below the command.
open_pane 80 30
type_line 'stty -g > before.stty'
type_line "$KELDORAN; echo \"EXIT=\$?\""
wait_for_text '^No command-line option, loading full test\.\.\.' 5
screen_with_colours | grep -Eq $'(\e\\[[0-9;]*(97|1;37|38;2;255;255;255)m)(\e\\[[0-9;]*m)*No command-line option' \
  || fail "notice not in bright white"
# Ctrl+C ends it at once and gives the terminal back as it was.
press C-c
sleep 1
# The shell drops the rest of the command line after an interrupt, so ask it directly.
type_line 'echo BACK-AT-THE-SHELL'
wait_for_text '^BACK-AT-THE-SHELL' 5
type_line 'clear; stty -g | cmp - before.stty && echo SAME-AFTER-CTRL-C'
wait_for_text '^SAME-AFTER-CTRL-C' 5
echo "PASS help_and_start"
