#!/usr/bin/env python3
"""Runs keldoran in a pseudo-terminal that answers no question; writes what it sent to a file and
prints how many seconds passed before its first screen byte after the questions."""
import os
import pty
import select
import struct
import sys
import time
import fcntl
import termios

QUESTIONS = b"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?1;1;0S\x1b[?2;1;0S\x1b[14t\x1b[c"
output_path, *arguments = sys.argv[1:]
started = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 80, 800, 600))
    os.execv(os.environ["KELDORAN"], ["keldoran", *arguments])
sent = b""
first_screen_byte = None
while True:
    ready, _, _ = select.select([fd], [], [], 30)
    if not ready:
        break
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        break
    if not chunk:
        break
    sent += chunk
    # The start sequence ends with hiding the cursor; after it and the questions comes the screen.
    shown = sent.replace(QUESTIONS, b"")
    start = shown.find(b"\x1b[?25l")
    if first_screen_byte is None and start >= 0 and len(shown) > start + 6:
        first_screen_byte = time.monotonic() - started
os.waitpid(pid, 0)
with open(output_path, "wb") as out:
    out.write(sent)
print(f"{first_screen_byte if first_screen_byte is not None else -1:.3f}")
