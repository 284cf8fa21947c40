#!/usr/bin/env python3
"""Writes three earlier periods of the sample data (examples/input.txt) for
--history: copies whose every record carries an earlier report period, with
changes that make the trend worth seeing.

    python3 examples/make_history.py examples/input.txt OUTDIR

leaves OUTDIR/input-202303.txt, input-202309.txt and input-202403.txt.
"""
import sys

# period: (foster care element 19 blanked in every Nth record, element 09
# made invalid in every Nth record, records dropped from the end)
PERIODS = {
    "202303": (2, 4, 30),
    "202309": (3, 7, 15),
    "202403": (5, 0, 0),
}


def change_record(line, period, n, blank_every, invalid_every, foster_care):
    line = line[:2] + period + line[8:]
    if foster_care and blank_every and n % blank_every == 0 and len(line) >= 67:
        line = line[:65] + "  " + line[67:]
    if foster_care and invalid_every and n % invalid_every == 0 and len(line) >= 49:
        line = line[:48] + "8" + line[49:]
    return line


def make_period(lines, period, blank_every, invalid_every, dropped):
    out, kept, section, first, n = [], [], None, False, 0
    for line in lines:
        if line.startswith("@") or line.startswith("$"):
            section, first, n = line[0], True, 0
            out.append(line)
            continue
        if first:
            first = False
            out.append(line.replace("PERIOD 202409", "PERIOD " + period))
            continue
        n += 1
        out.append(change_record(line, period, n, blank_every, invalid_every, section == "@"))
        kept.append((section, len(out) - 1))
    # Drop the last foster care records.
    foster = [i for s, i in kept if s == "@"]
    for i in sorted(foster[len(foster) - dropped:] if dropped else [], reverse=True):
        del out[i]
    return out


def main():
    source, folder = sys.argv[1], sys.argv[2]
    with open(source, newline="") as f:
        lines = f.read().split("\n")
    for period, (blank_every, invalid_every, dropped) in PERIODS.items():
        with open(f"{folder}/input-{period}.txt", "w", newline="") as f:
            f.write("\n".join(make_period(lines, period, blank_every, invalid_every, dropped)))


if __name__ == "__main__":
    main()
