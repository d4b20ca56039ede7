#!/usr/bin/env python3
"""Writes a keyboard script for one side of a network game: the arrows, keypad 5
and Enter held and released at random from a fixed seed (never Escape). In a
network game either key set moves the player of that machine.

    make_keys.py SEED FRAMES > keys.script
"""
import random
import sys

KEYS = [72, 75, 77, 80, 76, 28]
FLIP = {76: 0.10, 28: 0.06}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_keys.py SEED FRAMES")
    seed, frames = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    out = sys.stdout
    out.write(f"# one side of a network game: seed {seed}, {frames} frames\n")
    out.write("title down space\ntitle up space\n")
    held = set()
    for frame in range(frames):
        for key in KEYS:
            if rng.random() < FLIP.get(key, 0.05):
                if key in held:
                    held.remove(key)
                    out.write(f"at {frame} up {key}\n")
                else:
                    held.add(key)
                    out.write(f"at {frame} down {key}\n")


if __name__ == "__main__":
    main()
