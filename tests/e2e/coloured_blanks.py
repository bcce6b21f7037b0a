#!/usr/bin/env python3
"""Reads `tmux capture-pane -e -N -p` on standard input and prints the number of each row, from
FIRST_ROW on, in which a cell after the row's last printed character has a background colour of
its own: after a program ends, those cells must be in the terminal's own colours.

Usage: coloured_blanks.py FIRST_ROW
"""
import re
import sys

SEQUENCE = re.compile(r"\x1b\[([0-9;:]*)m")


def backgrounds_of(line, background):
    """Each cell's character and background in one captured row; the background carries over."""
    cells = []
    at = 0
    while at < len(line):
        match = SEQUENCE.match(line, at)
        if match:
            values = [int(v) if v else 0 for v in re.split("[;:]", match.group(1))]
            i = 0
            while i < len(values):
                value = values[i]
                if value in (0, 49):
                    background = None
                elif 40 <= value <= 47 or 100 <= value <= 107:
                    background = value
                elif value in (38, 48) and i + 1 < len(values):
                    width = 3 if values[i + 1] == 5 else 5
                    if value == 48:
                        background = tuple(values[i:i + width])
                    i += width - 1
                i += 1
            at = match.end()
            continue
        cells.append((line[at], background))
        at += 1
    return cells, background


def main():
    first_row = int(sys.argv[1])
    background = None
    for number, line in enumerate(sys.stdin.read().split("\n"), start=1):
        cells, background = backgrounds_of(line, background)
        printed = [i for i, (character, _) in enumerate(cells) if character != " "]
        after = cells[printed[-1] + 1:] if printed else cells
        if number >= first_row and any(colour is not None for _, colour in after):
            print(number)


main()
