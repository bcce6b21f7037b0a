#!/usr/bin/env bash
# A terminal that answers nothing: left without the cursor's answer the program asks nothing more,
# a run of text screens asks no pixel question even when a protocol is named, and nothing is left
# for the next program.
. "$(dirname "$0")/harness.sh"
cd "$WORK" || fail "cd"

python3 - "$(dirname "$0")/fake_terminal.py" <<'PY' || fail "a silent terminal"
import json, subprocess, sys

def run(name, terminal_options, arguments):
    command = [sys.executable, sys.argv[1], "--answers", "none", "--output", name + ".bin",
               *terminal_options, "--", *arguments]
    result = json.loads(subprocess.run(command, check=True, capture_output=True).stdout)
    assert result["exit"] == 0, (name, result)
    assert result["left_for_next_program"] == "", (name, result)
    return result, open(name + ".bin", "rb").read()

# Escape typed at the start ends the video test at its first look at the keys.
video, _ = run("video", ["--type-escape"], ["-video"])
assert video["questions"] == ["\x1b[6n"], video
asked, asked_bytes = run("help-kitty", ["--env", "KELDORAN_PIXELS=kitty"], ["-help"])
_, never_bytes = run("help-off", ["--env", "KELDORAN_PIXELS=off"], ["-help"])
assert asked["questions"] == ["\x1b[6n"], asked
assert asked_bytes == never_bytes, "the help's bytes differ with pixels asked for"
PY

echo "PASS silent_terminal"
