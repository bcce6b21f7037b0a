#!/usr/bin/env python3
"""Finds the saved picture, scaled by a whole factor, inside a screenshot of a terminal window.

Usage: picture_in_window.py WINDOW.png PICTURE.png SCALE
Prints where the picture stands and exits 0 when every one of its pixels is there; else says how
many differ. A channel may be off by at most 3 of 255: sixel gives colours in whole percent.
"""
import subprocess
import sys

TOLERANCE = 3


def rgb_of(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return width, height, data


def main():
    window_path, picture_path, scale = sys.argv[1], sys.argv[2], int(sys.argv[3])
    window_width, window_height, window = rgb_of(window_path)
    width, height, picture = rgb_of(picture_path)

    # Each colour of the picture gets a byte of its own; a window pixel near none of them is 255.
    palette = {}
    for at in range(0, len(picture), 3):
        palette.setdefault(picture[at:at + 3], len(palette))
    assert len(palette) < 255, "a picture of the 16-colour palette"

    def nearest(colour):
        for known, index in palette.items():
            if all(abs(a - b) <= TOLERANCE for a, b in zip(colour, known)):
                return index
        return 255

    window_colours = {}
    for at in range(0, len(window), 3):
        colour = window[at:at + 3]
        if colour not in window_colours:
            window_colours[colour] = nearest(colour)
    window_rows = []
    for y in range(window_height):
        row = window[y * window_width * 3:(y + 1) * window_width * 3]
        window_rows.append(bytes(window_colours[row[x:x + 3]] for x in range(0, len(row), 3)))
    picture_rows = []
    for y in range(height):
        row = picture[y * width * 3:(y + 1) * width * 3]
        indices = bytes(palette[row[x:x + 3]] for x in range(0, len(row), 3))
        scaled = bytes(index for index in indices for _ in range(scale))
        picture_rows.extend([scaled] * scale)

    # The picture's busiest row finds the candidate places; all its rows must stand there.
    def changes(row):
        return sum(1 for a, b in zip(row, row[1:]) if a != b)

    anchor = max(range(len(picture_rows)), key=lambda y: changes(picture_rows[y]))
    best = None
    for y in range(anchor, window_height - len(picture_rows) + anchor + 1):
        start = 0
        while (left := window_rows[y].find(picture_rows[anchor], start)) >= 0:
            start = left + 1
            top = y - anchor
            wrong_rows = [row for row, expected in enumerate(picture_rows)
                          if window_rows[top + row][left:left + len(expected)] != expected]
            if not wrong_rows:
                print(f"the picture stands whole at {left},{top}")
                return 0
            if best is None or len(wrong_rows) < len(best[0]):
                best = (wrong_rows, left, top)
    if best is None:
        print(f"the picture's row {anchor} is nowhere in the window")
        return 1
    wrong_rows, left, top = best
    differing = sum(1 for row in wrong_rows for a, b in
                    zip(picture_rows[row], window_rows[top + row][left:]) if a != b)
    print(f"{differing} pixels in {len(wrong_rows)} rows differ where the picture stands best, "
          f"at {left},{top}; first wrong row {wrong_rows[0]}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
