#!/usr/bin/env python3
"""Draws the preview's arrow pointer (res/pointer.cur): 32 x 32, monochrome, hot spot top-left."""
import pathlib
import struct

SIZE = 32
# B black, W white, anything else transparent; the tip is the hot spot.
ART = """
B
BB
BWB
BWWB
BWWWB
BWWWWB
BWWWWWB
BWWWWWWB
BWWWWWWWB
BWWWWWWWWB
BWWWWWWWWWB
BWWWWWWWWWWB
BWWWWWWBBBBBB
BWWWBWWB
BWWBBWWWB
BWB  BWWB
BB   BWWWB
B     BWWB
      BWWWB
       BWWB
       BBBB
"""


def rows():
    lines = ART.strip("\n").split("\n")
    lines += [""] * (SIZE - len(lines))
    return [line.ljust(SIZE)[:SIZE] for line in lines]


def pack(bits):
    out = bytearray()
    for start in range(0, SIZE, 8):
        byte = 0
        for bit in bits[start:start + 8]:
            byte = (byte << 1) | bit
        out.append(byte)
    return bytes(out)


def main():
    image, mask = b"", b""
    for line in reversed(rows()):  # bitmaps run bottom-up
        image += pack([1 if c == "W" else 0 for c in line])
        mask += pack([0 if c in "BW" else 1 for c in line])
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 1, 0, len(image) + len(mask), 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    body = header + palette + image + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, 0, 0, len(body), 6 + 16)
    target = pathlib.Path(__file__).resolve().parent.parent / "res" / "pointer.cur"
    target.write_bytes(directory + entry + body)


if __name__ == "__main__":
    main()
