#!/usr/bin/env python3
"""Writes a long keyboard script for the soak test: both players hold and
release their move, tool-select and use keys at random (never Escape), from a
fixed seed, so every run plays the same game.

    make_script.py SEED FRAMES > soak.script
"""
import random
import sys

# Player 1: arrows, keypad 5, Enter. Player 2: A, D, W, X, S, Ctrl.
KEYS = [72, 75, 77, 80, 76, 28, 30, 32, 17, 45, 31, 29]
# Chance a frame that a key changes: moves are held for about 16 frames, the
# tool keys tapped more briefly.
FLIP = {76: 0.12, 31: 0.12, 28: 0.08, 29: 0.08}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_script.py SEED FRAMES")
    seed, frames = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    out = sys.stdout
    out.write(f"# soak: seed {seed}, {frames} frames\n")
    out.write("fps 1000\n")
    out.write(f"start-tick {rng.randrange(1 << 32)}\n")
    # A few keys at the title, which only space leaves.
    out.write("title down w\ntitle up w\ntitle down space\ntitle up space\n")
    held = set()
    for frame in range(frames):
        for key in KEYS:
            if rng.random() < FLIP.get(key, 0.06):
                if key in held:
                    held.remove(key)
                    out.write(f"at {frame} up {key}\n")
                else:
                    held.add(key)
                    # Now and then the prefix of a grey key, as a real keyboard sends it.
                    if key in (72, 75, 77, 80) and rng.random() < 0.2:
                        out.write(f"at {frame} byte 0xE0\n")
                    out.write(f"at {frame} down {key}\n")


if __name__ == "__main__":
    main()
