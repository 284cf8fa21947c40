#!/usr/bin/env python3
"""The overview page of the sample data as headless Chromium draws it.

Runs the program on the sample data with --overview, has Chromium take a
screenshot of the page, and checks the picture: its size, that it is not
blank, and that the bars' three colours are drawn. With --compared the page
is the one of the sample's next period compared with the sample's summary,
whose change table stands under each report's facts. With --history the
page is the sample's with three earlier periods (examples/make_history.py):
its line charts must be drawn (their black lines and points) in place of
the bars, which stand below the first screen. The PNG is left where
--png says, for a person to look at (the README's picture is made this way).
Then the same for a run with --rules whose verdict is FAIL: its banner's
background and the FAIL and WARN marks are drawn (left beside the PNG, its
name ending in -verdict.png).

Exit status 0 when every check holds, 1 otherwise, 77 (skipped) when no
Chromium is installed.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 1280, 1600
# The bars' colours (the page's .ok, .nr and .bad) and the least number of
# pixels of each that the sample's first screen shows.
COLOURS = {"valid": ((0x00, 0x44, 0x88), 20000), "not reported": ((0xDD, 0xAA, 0x33), 2000),
           "invalid": ((0xBB, 0x55, 0x66), 200)}


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def read_png(path):
    """Width, height, channels and the unfiltered rows of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 0xFF
        elif kind == 2:
            row = bytearray((a + b) & 0xFF for a, b in zip(row, previous))
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(row)
        previous = row
    return width, height, channels, rows


def count_pixels(channels, rows):
    """Pixels that are not white, and pixels of each bar colour."""
    not_white = 0
    found = {name: 0 for name in COLOURS}
    wanted = {colour: name for name, (colour, _) in COLOURS.items()}
    for row in rows:
        for x in range(0, len(row), channels):
            pixel = (row[x], row[x + 1], row[x + 2])
            if pixel != (255, 255, 255):
                not_white += 1
                name = wanted.get(pixel)
                if name:
                    found[name] += 1
    return not_white, found


# A FAIL page's banner background and its level marks, and the least number
# of pixels of each in the banner (the WARN mark has the Not Reported bars'
# yellow, so only the banner's rows are counted).
VERDICT_COLOURS = {"banner": ((0xF6, 0xE4, 0xE8), 100000), "FAIL mark": ((0x99, 0x44, 0x55), 200),
                   "WARN mark": ((0xDD, 0xAA, 0x33), 2000)}


def take_screenshot(chromium, work, page, png):
    """Chromium's picture of `page` in `png`; an error message or None."""
    if os.path.exists(png):
        os.remove(png)
    profile = tempfile.mkdtemp(prefix="chromium-profile-", dir=work)
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", f"--user-data-dir={profile}", f"--window-size={WIDTH},{HEIGHT}",
               f"--screenshot={png}"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium will not start as root with its sandbox
    command.append("file://" + os.path.abspath(page))
    try:
        shot = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=180)
    except subprocess.TimeoutExpired:
        return "chromium did not finish within 180 s"
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if shot.returncode != 0 or not os.path.exists(png):
        return f"chromium made no screenshot: {shot.returncode} {shot.stderr.decode(errors='replace')[-2000:]}"
    return None


def count_colours(channels, rows, colours):
    wanted = {colour: name for name, (colour, _) in colours.items()}
    found = {name: 0 for name in colours}
    for row in rows:
        for x in range(0, len(row), channels):
            name = wanted.get((row[x], row[x + 1], row[x + 2]))
            if name:
                found[name] += 1
    return found


def check_verdict_page(chromium, args, failures):
    folder = os.path.join(args.work, "rules")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(os.path.join(args.source, "examples"), folder)
    with open(os.path.join(folder, "rules.csv"), "a") as f:
        f.write("Adoption,*,records,min 100,fail\n")
    run = subprocess.run([args.binary, "--rules", "rules.csv", "--overview", "overview.html", "input.txt",
                          "fc_report.txt", "adoption_report.txt"], cwd=folder, stdin=subprocess.DEVNULL,
                         capture_output=True)
    if run.returncode != 1:
        failures.append(f"the run with rules gave status {run.returncode}: {run.stderr}")
        return
    png = os.path.abspath(args.png)
    png = png[:-4] + "-verdict.png" if png.endswith(".png") else png + "-verdict.png"
    error = take_screenshot(chromium, args.work, os.path.join(folder, "overview.html"), png)
    if error:
        failures.append(error)
        return
    _, _, channels, rows = read_png(png)
    banner = bytes(VERDICT_COLOURS["banner"][0])
    in_banner = [y for y, row in enumerate(rows)
                 if any(bytes(row[x:x + 3]) == banner for x in range(0, len(row), channels))]
    found = count_colours(channels, rows[:in_banner[-1] + 1] if in_banner else [], VERDICT_COLOURS)
    print(f"{png}: verdict colours {found}")
    for name, (_, least) in VERDICT_COLOURS.items():
        if found[name] < least:
            failures.append(f"verdict page: {found[name]} pixels of the {name} colour, fewer than {least}")


# The charts' lines and points are pure black, which no text of the page is.
CHART_BLACK = (0, 0, 0)
LEAST_CHART_PIXELS = 600


def prepare_history(args, folder):
    """The three earlier periods' summaries; the run's command, or None."""
    subprocess.run([sys.executable, os.path.join(os.path.abspath(args.source), "examples", "make_history.py"),
                    "input.txt", "."], cwd=folder, check=True)
    command = [args.binary]
    for period in ("202403", "202303", "202309"):
        made = subprocess.run([args.binary, "--summary", f"s{period}.json", f"input-{period}.txt", "fc.txt",
                               "ad.txt"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
        if made.returncode != 0:
            print(f"FAILED: the run of {period} failed:", made.stderr)
            return None
        command += ["--history", f"s{period}.json"]
    return command + ["--overview", "overview.html", "input.txt", "fc_report.txt", "adoption_report.txt"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--png", required=True)
    parser.add_argument("--compared", action="store_true")
    parser.add_argument("--history", action="store_true")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    chromium = find_chromium()
    if not chromium:
        print("SKIPPED: no chromium installed (apt-get install chromium)")
        return 77

    folder = os.path.join(args.work, "sample")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(os.path.join(args.source, "examples"), folder)
    command = [args.binary, "--invalid-list", "invalid.csv", "--overview", "overview.html", "input.txt",
               "fc_report.txt", "adoption_report.txt"]
    if args.compared:
        first = subprocess.run([args.binary, "--summary", "previous.json", "input.txt", "fc1.txt", "ad1.txt"],
                               cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
        if first.returncode != 0:
            print("FAILED: the first period's run failed:", first.stderr)
            return 1
        command = [args.binary, "--compare", "previous.json", "--changes", "changes.csv", "--overview",
                   "overview.html", "input-next.txt", "fc_report.txt", "adoption_report.txt"]
    if args.history:
        command = prepare_history(args, folder)
        if command is None:
            return 1
    run = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    if run.returncode != 0:
        print("FAILED: the run failed:", run.stderr)
        return 1

    png = os.path.abspath(args.png)
    error = take_screenshot(chromium, args.work, os.path.join(folder, "overview.html"), png)
    if error:
        print("FAILED:", error)
        return 1

    failures = []
    width, height, channels, rows = read_png(png)
    if (width, height) != (WIDTH, HEIGHT):
        failures.append(f"the screenshot is {width}x{height}, not {WIDTH}x{HEIGHT}")
    not_white, found = count_pixels(channels, rows)
    print(f"{png}: {width}x{height}, {not_white} pixels not white, bar colours {found}")
    if not_white < width * height // 20:
        failures.append(f"only {not_white} pixels are not white")
    if args.history:
        black = count_colours(channels, rows, {"chart": (CHART_BLACK, 0)})["chart"]
        print(f"{png}: {black} pixels of the charts' black")
        if black < LEAST_CHART_PIXELS:
            failures.append(f"{black} pixels of the charts' black, fewer than {LEAST_CHART_PIXELS}")
    else:
        for name, (_, least) in COLOURS.items():
            if found[name] < least:
                failures.append(f"{found[name]} pixels of the {name} colour, fewer than {least}")
    check_verdict_page(chromium, args, failures)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
