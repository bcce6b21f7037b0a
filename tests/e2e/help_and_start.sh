#!/usr/bin/env bash
# The help screen for every way to ask for it, one line for an unknown option, the notice of a
# full run, and Ctrl+C.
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
    "" \
    "         Also:     -?         Displays Command Line Help (so do --help, -h)" \
    "                   --version  Shows the program's version." \
    "         Settings: KELDORAN_DISPLAY, KELDORAN_CLOCK, KELDORAN_DRIVE," \
    "                   KELDORAN_SCREENSHOT, KELDORAN_REPORT, KELDORAN_RUNS," \
    "                   KELDORAN_MAX_SECONDS, KELDORAN_MIN_SECONDS," \
    "                   KELDORAN_HISTORY, KELDORAN_PIXELS" \
    "         Reports:  KELDORAN_REPORT=a.json, then keldoran-compare a.json b.json" \
    "         Every setting: README.md's settings table, or man keldoran."
}

for option in "-help" "/?" "--help" "-h" "-xyz" "CPU" "--cpu" "'-cpu '"; do
  # The help and a line naming a mistyped word fit 24 rows; the line typed before stays above.
  open_pane 80 27
  type_line "echo above-the-help"
  run_in_pane "$KELDORAN $option" 20
  command_row=$(screen | grep -n "keldoran $option" | head -n 1 | cut -d: -f1)
  [ -n "$command_row" ] || fail "command line of $option not on screen"
  case $option in
    -help|/?|--help|-h)
      expect_equal "$EXIT_STATUS" 0 "exit status of $option"
      actual=$(screen | sed -n "$((command_row + 1)),$((command_row + 21))p" | sed 's/ *$//')
      [ "$actual" = "$(expected_help | sed 's/ *$//')" ] || fail "help rows for $option: $actual"
      ;;
    *)
      # A word the program does not know: one line naming it, the same help below, status 2.
      expect_equal "$EXIT_STATUS" 2 "exit status of $option"
      word=$(eval "printf '%s' $option")
      case $option in
        -xyz) hint="keldoran --help lists the options" ;;
        *) hint="did you mean -cpu?" ;;
      esac
      expect_equal "$(row $((command_row + 1)))" \
        "keldoran: unknown option \"$word\"; $hint" "line for $option"
      actual=$(screen | sed -n "$((command_row + 2)),$((command_row + 22))p" | sed 's/ *$//')
      [ "$actual" = "$(expected_help | sed 's/ *$//')" ] || fail "help rows for $option: $actual"
      ;;
  esac
  expect_screen_has '^above-the-help$'
done

# Piped, the help is the same text, and an unknown word gets it too, its one line on standard error.
expect_equal "$("$KELDORAN" '-?' </dev/null | sed 's/ *$//')" "$(expected_help | sed 's/ *$//')" "piped help"
expect_equal "$("$KELDORAN" --cpu </dev/null 2>/dev/null | sed 's/ *$//')" "$(expected_help | sed 's/ *$//')" "piped unknown option"
expect_equal "$("$KELDORAN" --cpu 2>&1 >/dev/null </dev/null)" \
  'keldoran: unknown option "--cpu"; did you mean -cpu?' "piped unknown option's line"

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
