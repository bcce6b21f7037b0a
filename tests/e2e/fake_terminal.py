#!/usr/bin/env python3
"""Runs keldoran in a pseudo-terminal that plays a terminal: it answers the questions the program
asks (at once, late or never), may type Escape, and keeps the terminal open after the program has
ended, as a shell does, so that what the program left unread there is seen. Prints one JSON object:
exit status or signal, the questions asked, and the bytes left for the next program to read."""
import argparse
import fcntl
import json
import os
import select
import struct
import sys
import termios
import time

CURSOR_QUESTION = b"\x1b[6n"

parser = argparse.ArgumentParser()
parser.add_argument("--output", required=True, help="file for every byte the program sent")
parser.add_argument("--answers", choices=["none", "prompt", "late"], default="prompt",
                    help="late: only once the program has sent more after the question, that is"
                         " has stopped waiting for the answer")
parser.add_argument("--cursor-answers", choices=["none", "prompt", "late"],
                    help="how the cursor question is answered; the same as --answers by default")
parser.add_argument("--delay", type=float, default=0.0, help="seconds each answer comes later")
parser.add_argument("--kitty", action="store_true", help="answers the kitty graphics query")
parser.add_argument("--sixel", action="store_true", help="device attributes list sixel")
parser.add_argument("--text-area", help="HEIGHT;WIDTH in pixels, the answer to CSI 14 t")
parser.add_argument("--window-pixels", default="0x0", help="WIDTHxHEIGHT the window-size ioctl says")
parser.add_argument("--size", default="80x30", help="COLUMNSxROWS")
parser.add_argument("--type-escape", action="store_true",
                    help="types Escape once the program has asked where the cursor is: it reads"
                         " keys from then on, so the key waits for the program's first look")
parser.add_argument("--timeout", type=float, default=120.0, help="the most seconds the run may take")
parser.add_argument("--env", action="append", default=[],
                    help="NAME=VALUE for the program, whose environment is otherwise only PATH, HOME"
                         " and TERM, so that no multiplexer or window system of the caller counts")
parser.add_argument("arguments", nargs="*")
options = parser.parse_args()
cursor_answers = options.cursor_answers or options.answers
columns, rows = (int(value) for value in options.size.split("x"))
pixel_width, pixel_height = (int(value) for value in options.window_pixels.split("x"))


def answer_to(question):
    if question == CURSOR_QUESTION:
        return f"\x1b[{rows};1R".encode()
    if question.startswith(b"\x1b_G"):
        return b"\x1b_Gi=31;OK\x1b\\" if options.kitty else b""
    if question == b"\x1b[?1;1;0S":
        return b"\x1b[?1;0;256S" if options.sixel else b""
    if question == b"\x1b[?2;1;0S":
        return b""
    if question == b"\x1b[14t":
        return f"\x1b[4;{options.text_area}t".encode() if options.text_area else b""
    if question == b"\x1b[c":
        return b"\x1b[?62;4c" if options.sixel else b"\x1b[?62c"
    return b""


QUESTIONS = [CURSOR_QUESTION, b"\x1b[?1;1;0S", b"\x1b[?2;1;0S", b"\x1b[14t", b"\x1b[c"]


def next_question(sent, at):
    """The first question at or after `at`: (start, end, bytes), or None."""
    found = None
    for question in QUESTIONS:
        start = sent.find(question, at)
        if start >= 0 and (found is None or start < found[0]):
            found = (start, start + len(question), question)
    start = sent.find(b"\x1b_Gi=31,", at)
    if start >= 0 and (found is None or start < found[0]):
        end = sent.find(b"\x1b\\", start)
        found = (start, end + 2, sent[start:end + 2]) if end >= 0 else (start, -1, b"")
    return found


master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, pixel_width, pixel_height))
started = time.monotonic()
pid = os.fork()
if pid == 0:
    os.close(master)
    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    for fd in range(3):
        os.dup2(slave, fd)
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.getcwd(),
                   "TERM": "xterm-256color", "KELDORAN_HISTORY": "off"}
    environment.update(setting.split("=", 1) for setting in options.env)
    os.execve(os.environ["KELDORAN"], ["keldoran", *options.arguments], environment)

sent = b""
scanned = 0
asked = []
pending = []  # [end of its question in `sent`, when it was read, how answered, answer]
escape_typed = False
status = None
while status is None:
    if time.monotonic() - started > options.timeout:
        os.kill(pid, 9)
    ready, _, _ = select.select([master], [], [], 0.05)
    if ready:
        sent += os.read(master, 1 << 20)
    while True:
        found = next_question(sent, scanned)
        if found is None:
            scanned = max(scanned, len(sent) - 64)  # a question may be cut between reads
            break
        if found[1] < 0:
            scanned = found[0]
            break
        start, end, question = found
        asked.append(question.decode("latin-1"))
        kind = cursor_answers if question == CURSOR_QUESTION else options.answers
        if kind != "none" and answer_to(question):
            pending.append([end, time.monotonic(), kind, answer_to(question)])
        scanned = end
    now = time.monotonic()
    # Terminals answer in order.
    while pending:
        end, read_at, kind, answer = pending[0]
        if now - read_at < options.delay or (kind == "late" and len(sent) <= end):
            break
        os.write(master, answer)
        pending.pop(0)
    if options.type_escape and not escape_typed and CURSOR_QUESTION in sent:
        os.write(master, b"\x1b")
        escape_typed = True
    waited, code = os.waitpid(pid, os.WNOHANG)
    if waited == pid:
        status = code

# The program has gone: the rest of its output is in the terminal now, and a terminal still answers
# whatever it was asked.
while select.select([master], [], [], 0)[0]:
    sent += os.read(master, 1 << 20)
for _, _, kind, answer in pending:
    os.write(master, answer)
# The next program reads a line: what was left, up to the Enter typed now.
os.write(master, b"\n")
left = b""
while not left.endswith(b"\n") and select.select([slave], [], [], options.timeout)[0]:
    left += os.read(slave, 4096)
left = left[:-1]
with open(options.output, "wb") as out:
    out.write(sent)
json.dump({
    "exit": os.WEXITSTATUS(status) if os.WIFEXITED(status) else None,
    "signal": os.WTERMSIG(status) if os.WIFSIGNALED(status) else None,
    "questions": asked,
    "left_for_next_program": left.decode("latin-1"),
}, sys.stdout)
print()
