#!/usr/bin/env bash
# Terminals that answer late or tell sizes no screen has. Late answers are the program's to read
# away before it gives the terminal back, so the next program never reads them; a terminal that
# has left a question unanswered is asked nothing more. A text area larger than any screen is not
# believed (cells, and the line after the run says what it said), and a large one gets at most the
# largest scale; nothing aborts.
. "$(dirname "$0")/harness.sh"
cd "$WORK" || fail "cd"

python3 - "$(dirname "$0")/fake_terminal.py" <<'PY' || fail "terminal answers"
import json, subprocess, sys

CURSOR = "\x1b[6n"
PIXELS = [CURSOR, "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", "\x1b[?1;1;0S", "\x1b[?2;1;0S",
          "\x1b[14t", "\x1b[c"]
KITTY_IMAGE = b"\x1b_Ga=T"
SIXEL_5120 = b'\x1bP0;1;0q"1;1;5120;3840'

# name, fake terminal options, arguments, questions asked, image bytes expected, absent
CASES = [
    ("late help", ["--answers", "late"], ["-help"], [CURSOR], None, None),
    ("late cpu", ["--answers", "late", "--type-escape"], ["-cpu"], [CURSOR], None, None),
    ("late pixel answers", ["--cursor-answers", "prompt", "--answers", "late", "--sixel",
                            "--type-escape"], ["-video"], PIXELS, None, None),
    ("large sixel area", ["--sixel", "--text-area", "4800;6400", "--size", "80x24",
                          "--type-escape"], ["-video"], PIXELS, SIXEL_5120, None),
    ("kitty area of 2^31", ["--kitty", "--text-area", "2147483647;2147483647",
                            "--type-escape"], ["-video"], PIXELS,
     b"exceeds 16384 pixels a side (2147483647x2147483647)", KITTY_IMAGE),
    ("kitty area of 100000", ["--kitty", "--text-area", "100000;100000",
                              "--type-escape"], ["-video"], PIXELS,
     b"exceeds 16384 pixels a side (100000x100000)", KITTY_IMAGE),
    ("kitty named, window of 65535", ["--env", "KELDORAN_PIXELS=kitty", "--window-pixels",
                                      "65535x65535", "--type-escape"], ["-video"],
     PIXELS, b"exceeds 16384 pixels a side (65535x65535)", KITTY_IMAGE),
]

failures = []
for number, (name, options, arguments, questions, present, absent) in enumerate(CASES):
    output = f"run{number}.bin"
    command = [sys.executable, sys.argv[1], "--output", output, *options, "--", *arguments]
    result = json.loads(subprocess.run(command, check=True, capture_output=True).stdout)
    sent = open(output, "rb").read()
    problems = []
    if result["exit"] != 0:
        problems.append(f"ended with {result}")
    if result["left_for_next_program"]:
        problems.append(f"left {result['left_for_next_program']!r} for the next program")
    if result["questions"] != questions:
        problems.append(f"asked {result['questions']!r}")
    if present is not None and present not in sent:
        problems.append(f"sent no {present!r}")
    if absent is not None and absent in sent:
        problems.append(f"sent {absent!r}")
    if problems:
        failures.append(f"{name}: " + "; ".join(problems))
print("\n".join(failures), file=sys.stderr)
sys.exit(1 if failures else 0)
PY

echo "PASS terminal_answers"
