#!/usr/bin/env python3
"""Compares two sets of traces field by field, leaving out the fields named.

    scripts/trace-fields.py OLD_DIR NEW_DIR [--except fb,screen]

For every NAME.trace in OLD_DIR, NEW_DIR/NAME.trace must have the same number of
lines, and each line the same fields in the same order with the same values,
except the fields given with --except (by default none), whose values may
differ. A field that only one side has counts as a difference, unless it is
one of the excepted ones. Prints the first difference of each trace and exits
with 1 if there was any, else prints a summary and exits with 0.
"""
import argparse
import pathlib
import sys


def fields(line):
    out = []
    for word in line.split():
        name, _, value = word.partition("=")
        out.append((name, value))
    return out


def compare(old_path, new_path, skip):
    old_lines = old_path.read_text().splitlines()
    new_lines = new_path.read_text().splitlines()
    if len(old_lines) != len(new_lines):
        return f"{len(old_lines)} lines, now {len(new_lines)}"
    for number, (a, b) in enumerate(zip(old_lines, new_lines), 1):
        kept_a = [f for f in fields(a) if f[0] not in skip]
        kept_b = [f for f in fields(b) if f[0] not in skip]
        if kept_a != kept_b:
            return f"line {number}: {a!r} became {b!r}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--except", dest="skip", default="", help="fields that may differ")
    args = parser.parse_args()
    skip = {name for name in args.skip.split(",") if name}
    old_dir, new_dir = pathlib.Path(args.old), pathlib.Path(args.new)
    traces = sorted(old_dir.glob("*.trace"))
    if not traces:
        print(f"{old_dir}: no traces", file=sys.stderr)
        return 1
    bad = 0
    lines = 0
    for old in traces:
        new = new_dir / old.name
        if not new.exists():
            print(f"{new}: missing", file=sys.stderr)
            bad += 1
            continue
        problem = compare(old, new, skip)
        if problem:
            print(f"{old.name}: {problem}", file=sys.stderr)
            bad += 1
        lines += len(old.read_text().splitlines())
    if bad:
        return 1
    kept = "every field" if not skip else "every field but " + ", ".join(sorted(skip))
    print(f"{len(traces)} traces, {lines} lines: {kept} the same")
    return 0


if __name__ == "__main__":
    sys.exit(main())
