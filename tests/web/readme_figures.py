#!/usr/bin/env python3
"""The README's figure for the web page against the page built: the size it
gives in its section "In a web browser" ("`build-web/morvel-freq.html`
(about N KB;", KB of 1000 bytes) must be the built page's within 3%.

Exit status 0 when it holds, 1 otherwise.
"""
import argparse
import os
import re
import sys


def read_stated_size(readme):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n## In a web browser\n", 1)
    if len(section) < 2:
        return None
    found = re.search(r"`build-web/morvel-freq\.html`\s+\(about\s+([\d,]+)\s+KB;", section[1].split("\n## ", 1)[0])
    return int(found.group(1).replace(",", "")) * 1000 if found else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("--page", required=True, help="the built morvel-freq.html")
    args = parser.parse_args()
    stated = read_stated_size(args.readme)
    if stated is None:
        print(f"FAILED: {args.readme} gives no size for the page (\"`build-web/morvel-freq.html` (about N KB;\")")
        return 1
    size = os.path.getsize(args.page)
    print(f"the README says about {stated // 1000} KB; the page is {size} bytes ({size / 1000:.0f} KB)")
    if abs(size - stated) > 0.03 * size:
        print(f"FAILED: the README's size is off by {abs(size - stated) / size:.1%} (at most 3%)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
