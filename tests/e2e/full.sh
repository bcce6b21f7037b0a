#!/usr/bin/env bash
# A whole run in an 80x30 terminal: notice, three tests, the chart, a key to end.
. "$(dirname "$0")/harness.sh"

mkdir -p "$WORK/drive"
open_pane 80 30
type_line 'stty -g > before.stty'
type_line "clear; KELDORAN_DRIVE=$WORK/drive $KELDORAN; echo \"EXIT=\$?\""
wait_for_text "KELDORAN ${VERSION/./\\.} Results" 240
wait_for_text 'Advice: ' 60
expect_row 3 "                           KELDORAN $VERSION Results"
expect_screen_has '^ +0     200   400    600   800  1000  1200   1400  1600  1800  2000'
for name in 'Pentium 90 PCI' '16Mb, 750Mb' 'Pentium 66 PCI' '486 DX2/66 VLB' '486 SX/33 ISA' \
            '386 DX/40 ISA' '4Mb, 80Mb' 'Your Computer' 'Overall Speed'; do
  expect_screen_has "^ $name"
done
row 27 | grep -Eq '^ Processor  Speed: [0-9]+' || fail "row 27: $(row 27)"
row 28 | grep -Eq '^ Video Card Speed: [0-9]+ *Advice: [A-Z]' || fail "row 28: $(row 28)"
row 29 | grep -Eq '^ Hard Disk  Speed: [0-9]+' || fail "row 29: $(row 29)"
press x
wait_for_text '^EXIT=0' 10
type_line 'stty -g | cmp - before.stty && echo SAME-TERMINAL-SETTINGS'
wait_for_text '^SAME-TERMINAL-SETTINGS' 5
expect_equal "$(ls -A "$WORK/drive")" "" "drive after the run"

# Headless with a key typed ahead: the chart's text rows and a picture of it.
output=$(cd "$WORK" && printf x | KELDORAN_DRIVE=$WORK/drive KELDORAN_SCREENSHOT=c.png "$KELDORAN" | cat)
for text in "KELDORAN $VERSION Results" 'Pentium 90 PCI' 'Your Computer' 'Processor  Speed:' \
            'Video Card Speed:' 'Hard Disk  Speed:' 'Advice: '; do
  echo "$output" | grep -q -- "$text" || fail "headless chart lacks '$text': $output"
done
[ -s "$WORK/c.png" ] || fail "no picture of the chart"
echo "PASS full"
