#!/usr/bin/env bash
# A terminal that answers nothing: start-up within the cursor query's timeout and, once the
# unanswered questions for real pixels are left out, the very bytes of a run that never asked.
. "$(dirname "$0")/harness.sh"

seconds=$(KELDORAN_PIXELS=auto python3 "$(dirname "$0")/silent_pty.py" "$WORK/auto.bin" -help)
python3 -c "import sys; sys.exit(0 if 0 <= float('$seconds') < 2.0 else 1)" ||
  fail "start-up in a silent terminal took ${seconds}s"
KELDORAN_PIXELS=off python3 "$(dirname "$0")/silent_pty.py" "$WORK/off.bin" -help >/dev/null
python3 - "$WORK/auto.bin" "$WORK/off.bin" <<'PY' || fail "a silent terminal got other bytes than without the questions"
import sys
asked, never = (open(path, "rb").read() for path in sys.argv[1:3])
questions = b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?1;1;0S\x1b[?2;1;0S\x1b[14t\x1b[c"
sys.exit(0 if asked.count(questions) == 1 and asked.replace(questions, b"") == never else 1)
PY

echo "PASS silent_terminal"
