#!/usr/bin/env python3
"""The overview page of the built program as a browser's parser reads it.

Runs the program with --tables and --overview on the sample data, the
generated test data and a copy of the sample data with hostile titles and a
hostile input name, parses each page with html5lib (an HTML5 parser that
reports every parse error), and checks it against the tables of the same
run: one bar per section in report order, each bar's counts, percentages and
widths, the top tables of invalid and not reported shares, each report's
totals (and its records with an invalid value against the lines of the
invalid-value listing, and against a run without the listing), that every
link leads to an anchor of the page, and that the user's text arrives as
text; and with --rules, the verdict's banner against the console's verdict:
its word and counts, every broken rule linking to its section's row, and
the rows marked.

A run with three earlier periods of the sample (--history, made by
examples/make_history.py) must show, for each report, its line charts as
SVG with a point per period and the table beside each holding the figures
worked out here from the trend table's counts, the sections whose shares
rose and fell the most, and each section's sparkline with its first and
last invalid share.

A second run compares the sample's next period with the sample's summary
(--compare, --changes): its page must show, for each report, the ten
sections of the largest shift in the change table, with the shares then and
now, and a shift in every section's row, as the change table gives them.

Exit status 0 when every check holds, 1 otherwise, 77 (skipped) when
html5lib is not installed.
"""
import argparse
import csv
import io
import os
import shutil
import subprocess
import sys
from fractions import Fraction

try:
    import html5lib
except ImportError:
    print("SKIPPED: html5lib is not installed for this Python (apt-get install python3-html5lib)")
    sys.exit(77)

SVG = "{http://www.w3.org/2000/svg}"
REPORTS = ("Foster Care", "Adoption")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def text_of(element):
    return "".join(element.itertext())


def run_program(binary, work, source_dir, name, input_name="input.txt", titles=None, rules=None, status=0,
                listing=True):
    """Runs the program on a copy of source_dir (with rules.csv holding
    `rules` and --rules when given, without --invalid-list when `listing` is
    false); returns the run's folder and its standard output."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for f in ("elements_race", "county_names"):
        shutil.copy(os.path.join(source_dir, f), folder)
    shutil.copy(os.path.join(source_dir, "input.txt"), os.path.join(folder, input_name))
    if titles is not None:
        with open(os.path.join(folder, "elements_race"), "wb") as f:
            f.write(titles)
    args = [binary, "--tables", "tables.csv", "--overview", "page.html", input_name, "fc.txt", "ad.txt"]
    if listing:
        args[1:1] = ["--invalid-list", "list.csv"]
    if rules is not None:
        with open(os.path.join(folder, "rules.csv"), "w") as f:
            f.write(rules)
        args[1:1] = ["--rules", "rules.csv"]
    result = subprocess.run(args, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    if not check(result.returncode == status, f"{name}: status {result.returncode}: {result.stderr!r}"):
        return None
    return folder, result.stdout.decode("latin-1")


def read_tables(folder):
    """Each report's sections in order, with the sums the page shows."""
    with open(os.path.join(folder, "tables.csv"), newline="", encoding="latin-1") as f:
        rows = list(csv.reader(f))
    check(rows[0] == ["report", "element", "title", "row", "value", "label", "frequency"], "tables header")
    sections = {report: [] for report in REPORTS}
    for report, element, title, kind, _value, _label, frequency in rows[1:]:
        found = sections[report]
        if not found or (found[-1]["label"], found[-1]["title"]) != (element, title):
            found.append({"label": element, "title": title, "race": False,
                          "not reported": 0, "invalid": 0, "reported": 0, "total": 0})
        s = found[-1]
        if kind == "summary":
            s["race"] = True
        if kind in ("not reported", "invalid"):
            s[kind] += int(frequency)
        if kind in ("reported", "total"):
            s[kind] = int(frequency)
    for found in sections.values():
        for s in found:
            s["valid"] = s["reported"] - s["invalid"]
    return sections


def percent(part, whole):
    """Tenths of a percent rounded half up, as "12.3%"."""
    tenths = 0 if whole == 0 else (part * 2000 + whole) // (2 * whole)
    return f"{tenths // 10}.{tenths % 10}%"


def check_bar(where, svg, s):
    parts = {rect.get("class"): (int(rect.get("x", "0")), int(rect.get("width"))) for rect in svg.iter(SVG + "rect")}
    if s["total"] == 0:
        check(list(parts) == ["none"], f"{where}: a section without records has an empty bar")
        return
    counts = {"ok": s["valid"], "nr": s["not reported"], "bad": s["invalid"]}
    check(set(parts) == {k for k, c in counts.items() if c > 0}, f"{where}: bar parts {sorted(parts)}")
    x = 0
    for k in ("ok", "nr", "bad"):
        if k not in parts:
            continue
        start, width = parts[k]
        exact = Fraction(counts[k] * 1000, s["total"])
        check(start == x, f"{where}: part {k} starts at {start}, not {x}")
        check(width >= 4 and abs(width - exact) <= 12, f"{where}: part {k} is {width} wide for {float(exact):.1f}")
        x += width
    check(x == 1000, f"{where}: the bar's parts add up to {x}")


def check_report(name, report, element, sections):
    if not check(element is not None, f"{name}: no section for the {report} report"):
        return
    table = next((t for t in element.iter("table") if t.get("class") == "sections"), None)
    if not sections:
        check(table is None, f"{name}: {report}: a report that was not written has no rows")
        return
    rows = list(table.find("tbody").iter("tr"))
    bars = [svg for svg in table.iter(SVG + "svg") if svg.get("class") == "bar"]
    check(len(rows) == len(sections) and len(bars) == len(sections),
          f"{name}: {report}: {len(rows)} rows and {len(bars)} bars for {len(sections)} sections")
    ids = {}
    for tr, s in zip(rows, sections):
        where = f"{name}: {report} {s['label']}"
        cells = list(tr)
        # A row a rule marks carries the level's word after its label.
        check((cells[0].text or "").strip() == s["label"], f"{where}: label {text_of(cells[0])!r}")
        if s["title"].isascii():
            check(text_of(cells[1]) == s["title"], f"{where}: title {text_of(cells[1])!r}")
        expected = [f"{s[k]} ({percent(s[k], s['total'])})" for k in ("valid", "not reported", "invalid")]
        shown = [text_of(c) for c in cells[3:6]]
        check(shown == expected, f"{where}: numbers {shown}, tables give {expected}")
        check(text_of(cells[6]) == str(s["total"]), f"{where}: total {text_of(cells[6])}")
        check_bar(where, cells[2].find(SVG + "svg"), s)
        ids[tr.get("id")] = s
    # The top table: the ten highest invalid shares, ties in report order.
    worst = sorted((s for s in sections if s["invalid"] > 0 and not s["race"] and s["total"] > 0),
                   key=lambda s: -Fraction(s["invalid"], s["total"]))[:10]
    top = next((t for t in element.iter("table") if t.get("class") == "top"), None)
    links = [a.get("href") for a in top.iter("a")] if top is not None else []
    check([ids.get(h[1:], {}).get("label") for h in links] == [s["label"] for s in worst],
          f"{name}: {report}: top table {links}")
    # Beside it the ten highest not reported shares, ties in report order.
    blank = sorted((s for s in sections if s["not reported"] > 0 and not s["race"] and s["total"] > 0),
                   key=lambda s: -Fraction(s["not reported"], s["total"]))[:10]
    top = next((t for t in element.iter("table") if t.get("class") == "top-blank"), None)
    rows = list(top.find("tbody").iter("tr")) if top is not None else []
    check([ids.get(tr.find("td/a").get("href")[1:], {}).get("label") for tr in rows] == [s["label"] for s in blank],
          f"{name}: {report}: not reported table {[text_of(tr) for tr in rows]}")
    for tr, s in zip(rows, blank):
        expected = f"{s['not reported']} ({percent(s['not reported'], s['total'])})"
        check(text_of(list(tr)[2]) == expected, f"{name}: {report} {s['label']}: not reported {text_of(list(tr)[2])!r}")


def read_listed_records(folder):
    """The number of records of each report that the listing has rows for."""
    with open(os.path.join(folder, "list.csv"), newline="", encoding="latin-1") as f:
        rows = list(csv.reader(f))
    lines = {report: set() for report in REPORTS}
    for r in rows[1:]:
        lines[r[0]].add(r[1])
    return {report: len(found) for report, found in lines.items()}


def check_totals(name, report, element, sections, listed_records):
    """The report's totals against its tables and the listing."""
    totals = next((dl for dl in element.iter("dl") if dl.get("id", "").endswith("-totals")), None)
    if not sections:
        check(totals is None, f"{name}: {report}: totals of a report that was not written")
        return None
    if not check(totals is not None, f"{name}: {report}: no totals"):
        return None
    shown = dict(zip((text_of(dt) for dt in totals.iter("dt")), (text_of(dd) for dd in totals.iter("dd"))))
    values = sum(s["total"] for s in sections if not s["race"])
    invalid = sum(s["invalid"] for s in sections if not s["race"])
    check(shown.get("Values counted") == str(values), f"{name}: {report}: values counted {shown}, not {values}")
    expected = f"{invalid} ({percent(invalid, values)} of values counted)"
    check(shown.get("Invalid values") == expected, f"{name}: {report}: invalid values {shown}, not {expected}")
    records_shown = shown.get("Records with an invalid value", "")
    if listed_records is not None:
        records = int(next(text_of(dd) for dt, dd in zip(element.iter("dt"), element.iter("dd"))
                           if text_of(dt) == "Records"))
        expected = f"{listed_records[report]} ({percent(listed_records[report], records)} of records)"
        check(records_shown == expected, f"{name}: {report}: records with an invalid value {records_shown!r}, "
                                         f"the listing gives {expected!r}")
    return records_shown


def check_links(name, doc):
    ids = [e.get("id") for e in doc.iter() if e.get("id")]
    check(len(ids) == len(set(ids)), f"{name}: an id is used twice")
    for a in doc.iter("a"):
        href = a.get("href", "")
        check(href.startswith("#") and href[1:] in ids, f"{name}: a link to {href!r}, which the page lacks")
    for section in doc.iter("section"):
        if text_of(section.find("h2")) not in (report + " report" for report in REPORTS):
            continue  # the verdict's banner
        nav = section.find("nav")
        targets = [a.get("href") for a in nav.iter("a")] if nav is not None else []
        check("#F" in targets and "#A" in targets, f"{name}: a report's links do not reach both reports")


def check_page(name, folder, size_limit=200_000, listing=True, records_shown=None):
    with open(os.path.join(folder, "page.html"), "rb") as f:
        data = f.read()
    print(f"{name}: page of {len(data)} bytes")
    check(len(data) < size_limit, f"{name}: the page has {len(data)} bytes")
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        doc = parser.parse(data)
    except html5lib.html5parser.ParseError as e:
        check(False, f"{name}: parse error: {e} {parser.errors}")
        return None
    check(not parser.errors, f"{name}: parse errors {parser.errors}")
    check(not any(e.tag in ("script", "link", "img", "iframe", "object") for e in doc.iter()),
          f"{name}: the page holds an element that runs or fetches something")
    tables = read_tables(folder)
    listed_records = read_listed_records(folder) if listing else None
    for report in REPORTS:
        element = next((s for s in doc.iter("section") if text_of(s.find("h2")) == report + " report"), None)
        check_report(name, report, element, tables[report])
        if element is not None:
            shown = check_totals(name, report, element, tables[report], listed_records)
            if records_shown is not None:
                records_shown[report] = shown
    check_links(name, doc)
    header = text_of(doc.find(".//header"))
    check(("list.csv" in header) == listing, f"{name}: the page does not name the listing")
    return doc


def read_changes(folder):
    """The change table's rows by (report, element, row)."""
    with open(os.path.join(folder, "changes.csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    check(rows[0] == ["report", "element", "title", "row", "value", "label", "count_then", "count_now",
                      "share_then", "share_now", "change"], "changes header")
    found = {}
    order = {report: [] for report in REPORTS}
    for r in rows[1:]:
        if r[3] in ("valid", "not reported", "invalid", "shift", "records"):
            found[(r[0], r[1], r[3])] = r
        if r[3] == "shift":
            order[r[0]].append(r[1])
    return found, order


def check_compared(name, doc, folder):
    changes, order = read_changes(folder)
    for report in REPORTS:
        where = f"{name}: {report}"
        element = next((s for s in doc.iter("section") if text_of(s.find("h2")) == report + " report"), None)
        if not check(element is not None, f"{where}: no section"):
            continue
        records = changes[(report, "", "records")]
        facts = text_of(element)
        check(f"Previous records{records[6]} (change {records[10]}%)" in facts, f"{where}: previous records")
        # The ten largest shifts, ties in report order, none that rounds to 0.
        shifts = [(label, float(changes[(report, label, "shift")][10])) for label in order[report]
                  if changes[(report, label, "shift")][10] not in ("", "0.00")]
        largest = sorted(shifts, key=lambda x: -x[1])[:10]
        table = next((t for t in element.iter("table") if t.get("class") == "changes"), None)
        if not check(table is not None, f"{where}: no change table"):
            continue
        rows = list(table.find("tbody").iter("tr"))
        check(len(rows) == len(largest), f"{where}: {len(rows)} rows in the change table, not {len(largest)}")
        ids = {tr.get("id") for t in element.iter("table") if t.get("class") == "sections"
               for tr in t.find("tbody").iter("tr")}
        for tr, (label, shift) in zip(rows, largest):
            cells = list(tr)
            link = cells[0].find("a")
            check(text_of(cells[0]) == label, f"{where}: change table row {text_of(cells[0])}, not {label}")
            check(link is not None and link.get("href")[1:] in ids, f"{where} {label}: link to no row")
            check(text_of(cells[5]) == changes[(report, label, "shift")][10], f"{where} {label}: shift {text_of(cells[5])}")
            parts = [changes[(report, label, k)] for k in ("valid", "not reported", "invalid")]
            total_then = sum(int(p[6]) for p in parts)
            total_now = sum(int(p[7]) for p in parts)
            for cell, p in zip(cells[2:5], parts):
                expected = f"{percent(int(p[6]), total_then)} \u2192 {percent(int(p[7]), total_now)}"
                check(text_of(cell) == expected, f"{where} {label}: shares {text_of(cell)!r}, not {expected!r}")
        # Every section's row ends with its shift.
        for t in element.iter("table"):
            if t.get("class") != "sections":
                continue
            check([text_of(th) for th in t.find("thead").iter("th")][-1] == "Shift", f"{where}: no shift column")
            for tr in t.find("tbody").iter("tr"):
                cells = list(tr)
                label = text_of(cells[0])
                shift = changes.get((report, label, "shift"))
                expected = shift[10] if shift else "new"
                if tr.get("id", "").endswith("-races"):
                    expected = ""
                check(text_of(cells[-1]) == expected, f"{where} {label}: shift cell {text_of(cells[-1])!r}")


def share_text(part, whole):
    """100 part / whole with two decimals, half away from zero."""
    if whole == 0:
        return "0.00"
    hundredths = (part * 20000 + whole) // (2 * whole)
    return f"{hundredths // 100}.{hundredths % 100:02d}"


def read_trend(folder):
    """The trend table's rows by report: {label: [(period, row)]} and the periods' records."""
    with open(os.path.join(folder, "trend.csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    sections = {report: {} for report in REPORTS}
    records = {report: {} for report in REPORTS}
    for r in rows:
        sections[r["report"]].setdefault(r["element"], []).append((int(r["period"]), r))
        records[r["report"]][int(r["period"])] = r["records"]
    return sections, records


def check_chart(where, figure, expected):
    """A chart's SVG (a point a period that has a figure) and its table's figures."""
    svg = figure.find(".//" + SVG + "svg")
    if not check(svg is not None and svg.get("role") == "img" and svg.get("aria-label"), f"{where}: no labelled SVG"):
        return
    line = svg.find(".//" + SVG + "polyline")
    points = line.get("points").split() if line is not None else []
    check(len(points) == len([e for e in expected if e is not None]), f"{where}: {len(points)} points")
    xs = [float(p.split(",")[0]) for p in points]
    check(xs == sorted(xs), f"{where}: the points go back in time")
    rows = figure.find(".//table").find("tbody").findall("tr")
    shown = [text_of(tr.findall("td")[0]) for tr in rows]
    check(shown == [e if e is not None else "\u2013" for e in expected], f"{where}: table {shown}, not {expected}")


def check_history(name, doc, folder, periods):
    sections, records = read_trend(folder)
    for report in REPORTS:
        letter = report[0]
        part = next((e for e in doc.iter("div") if e.get("id") == letter + "-history"), None)
        if not check(part is not None, f"{name}: no history part for {report}"):
            continue
        check(f"Over the last {periods} periods" in text_of(part), f"{name}: {report}: no heading")
        sums = {p: [0, 0, 0] for p in range(1, periods + 1)}
        for label, rows in sections[report].items():
            for p, r in rows:
                sums[p][0] += int(r["total"])
                sums[p][1] += int(r["invalid"])
                sums[p][2] += int(r["not_reported"])
        figures = {f.get("id"): f for f in part.iter("figure")}
        expected = {
            "records": [records[report].get(p) for p in range(1, periods + 1)],
            "invalid": [share_text(sums[p][1], sums[p][0]) + "%" if sums[p][0] else None for p in sums],
            "blank": [share_text(sums[p][2], sums[p][0]) + "%" if sums[p][0] else None for p in sums],
        }
        for kind, want in expected.items():
            figure = figures.get(f"{letter}-history-{kind}")
            if check(figure is not None, f"{name}: {report}: no {kind} chart"):
                check_chart(f"{name}: {report} {kind}", figure, want)
        # Every section moved is shown with its first and last shares and its
        # change, worked out from the counts; rising ones rose, falling ones fell.
        for div in part.iter("div"):
            heading, table = div.find("h4"), div.find("table")
            if heading is None or table is None:
                continue
            kind = "invalid" if text_of(heading).startswith("Invalid") else "not_reported"
            rising = "rose" in text_of(heading)
            for tr in table.find("tbody").findall("tr"):
                cells = [text_of(td) for td in tr.findall("td")]
                rows = sections[report].get(cells[0], [])
                if not check(len(rows) >= 2 and rows[-1][0] == periods, f"{name}: {cells[0]} moved without a history"):
                    continue
                first, last = rows[0][1], rows[-1][1]
                change = (Fraction(100 * int(last[kind]), int(last["total"])) -
                          Fraction(100 * int(first[kind]), int(first["total"])))
                check(cells[2] == f"{first[kind + '_share']}% \u2192 {last[kind + '_share']}%",
                      f"{name}: {report} {cells[0]} shows {cells[2]}")
                magnitude = abs(change) * 100
                hundredths = int(magnitude) + (1 if magnitude - int(magnitude) >= Fraction(1, 2) else 0)
                want = ("-" if change < 0 else "") + f"{hundredths // 100}.{hundredths % 100:02d}"
                check(cells[3] == want and (change > 0) == rising, f"{name}: {report} {cells[0]} moved {cells[3]}, not {want}")
        # Each section's sparkline: its first and last invalid share.
        section = next(s for s in doc.iter("section") if text_of(s.find("h2")) == report + " report")
        table = next(t for t in section.iter("table") if t.get("class") == "sections")
        for tr in table.find("tbody").findall("tr"):
            label = text_of(tr.find("th")).split(" ")[0]
            cell = tr.findall("td")[-1]
            rows = sections[report].get(label, [])
            if len(rows) >= 2 and rows[-1][0] == periods:
                want = f"{rows[0][1]['invalid_share']}% \u2192 {rows[-1][1]['invalid_share']}%"
                check(text_of(cell) == want and cell.find(".//" + SVG + "polyline") is not None,
                      f"{name}: {report} {label}: sparkline cell {text_of(cell)!r}, not {want!r}")
            else:
                check(text_of(cell) == "", f"{name}: {report} {label}: a sparkline without a history")


def check_verdict(name, doc, console):
    """The banner against the console's verdict, its links and the marks."""
    lines = console.splitlines()
    broken = [line for line in lines if line[:6] in ("FAIL  ", "WARN  ")]
    closing = next((line for line in lines if line.startswith("Verdict: ")), "")
    word, counts = closing[9:13], closing[15:-1]
    banner = next((e for e in doc.iter("section") if e.get("class", "").startswith("verdict")), None)
    if not check(banner is not None, f"{name}: no verdict banner"):
        return
    check(banner.get("class") == "verdict v-" + word.lower(), f"{name}: banner class {banner.get('class')}")
    check(text_of(banner.find("h2")) == "Verdict: " + word, f"{name}: banner heading {text_of(banner.find('h2'))!r}")
    check(text_of(banner.find("p")).startswith(counts + ", by the rules in rules.csv"),
          f"{name}: banner counts {text_of(banner.find('p'))!r}, console {counts!r}")
    items = list(banner.iter("li"))
    check([" ".join(text_of(li).split(" ", 1)) for li in items] == [line[:4] + " " + line[6:] for line in broken],
          f"{name}: banner lists {[text_of(li) for li in items]}, console {broken}")
    rows = {tr.get("id"): tr for tr in doc.iter("tr") if tr.get("id")}
    reports = {h2.get("id") for h2 in doc.iter("h2") if h2.get("id") in ("F", "A")}
    worst = {}
    for li in items:
        level = text_of(li)[:4]
        target = li.find("a").get("href")[1:]
        if target in reports:
            continue
        if check(target in rows, f"{name}: {text_of(li)!r} links to {target!r}, no such row"):
            cells = list(rows[target])
            place = f"{REPORTS[target[0] == 'A']} {(cells[0].text or '').strip()} {text_of(cells[1])}"
            check(text_of(li.find("a")) == place, f"{name}: {text_of(li)!r} links to the row of {place!r}")
            worst[target] = "FAIL" if "FAIL" in (level, worst.get(target)) else "WARN"
    marked = {i: tr.get("class") for i, tr in rows.items() if tr.get("class")}
    check(marked == {i: "m-" + w.lower() for i, w in worst.items()}, f"{name}: rows marked {marked}, broken {worst}")
    for i, tr in rows.items():
        badge = [text_of(span) for span in tr[0].iter("span")]
        check(badge == ([worst[i]] if i in worst else []), f"{name}: row {i} shows {badge}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    os.makedirs(args.work, exist_ok=True)

    for name, data in (("sample", "examples"), ("generated", "tests/data/generated")):
        run = run_program(args.binary, args.work, os.path.join(args.source, data), name)
        with_listing, without = {}, {}
        if run:
            doc = check_page(name, run[0], records_shown=with_listing)
            check(doc is None or not any(e.get("class", "").startswith("verdict") for e in doc.iter()),
                  f"{name}: a page without rules has a verdict")
        # The page alone counts the records with an invalid value as the listing does.
        run = run_program(args.binary, args.work, os.path.join(args.source, data), name + "-alone", listing=False)
        if run:
            check_page(name + "-alone", run[0], listing=False, records_shown=without)
            check(with_listing == without and len(without) == 2,
                  f"{name}: records with an invalid value {without} without the listing, {with_listing} with it")

    # The sample's next period compared with the sample.
    sample = os.path.join(args.source, "examples")
    folder = os.path.join(args.work, "compared")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(sample, folder)
    first = subprocess.run([args.binary, "--summary", "previous.json", "input.txt", "fc1.txt", "ad1.txt"], cwd=folder,
                           stdin=subprocess.DEVNULL, capture_output=True)
    second = subprocess.run([args.binary, "--compare", "previous.json", "--changes", "changes.csv", "--invalid-list",
                             "list.csv", "--tables", "tables.csv", "--overview", "page.html", "input-next.txt",
                             "fc.txt", "ad.txt"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    if check(first.returncode == 0 and second.returncode == 0, f"compared: the runs failed: {second.stderr!r}"):
        doc = check_page("compared", folder)
        if doc is not None:
            check_compared("compared", doc, folder)

    # Three earlier periods of the sample, given out of order.
    folder = os.path.join(args.work, "history")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(sample, folder)
    subprocess.run([sys.executable, os.path.abspath(os.path.join(sample, "make_history.py")), "input.txt", "."], cwd=folder,
                   check=True)
    history = []
    for period in ("202309", "202303", "202403"):
        made = subprocess.run([args.binary, "--summary", f"s{period}.json", f"input-{period}.txt", f"fc{period}.txt",
                               f"ad{period}.txt"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
        check(made.returncode == 0, f"history: the run of {period} failed: {made.stderr!r}")
        history += ["--history", f"s{period}.json"]
    run = subprocess.run([args.binary] + history + ["--trend", "trend.csv", "--invalid-list", "list.csv", "--tables",
                         "tables.csv", "--overview", "page.html", "input.txt", "fc.txt", "ad.txt"], cwd=folder,
                         stdin=subprocess.DEVNULL, capture_output=True)
    if check(run.returncode == 0, f"history: the run failed: {run.stderr!r}"):
        doc = check_page("history", folder)
        if doc is not None:
            check_history("history", doc, folder, 4)

    # Hostile text: markup, quotes, bytes that are not UTF-8, a control byte.
    sample = os.path.join(args.source, "examples")
    with open(os.path.join(sample, "elements_race"), "rb") as f:
        titles = f.read()
    hostile = {
        b"F 07": (b"<script>alert('x')</script> & \"q\"", "<script>alert('x')</script> & \"q\""),
        b"F 09": (b"Caf\xe9 \xc3\xa9 \x80 \x01 end", "Caf\u00e9 \u00e9 \u20ac \u2401 end"),
        b"A 04": (b"<b>bold</b><img src=x onerror=alert(1)>", "<b>bold</b><img src=x onerror=alert(1)>"),
    }
    titles = b"".join(key + b" " + raw + b"\n" for key, (raw, _) in hostile.items()) + titles
    input_name = "in<&>\"'put.txt"
    run = run_program(args.binary, args.work, sample, "hostile", input_name, titles)
    folder = run[0] if run else None
    doc = check_page("hostile", folder) if folder else None
    if doc is not None:
        titles_shown = {}
        for section in doc.iter("section"):
            report = "F" if text_of(section.find("h2")).startswith("Foster") else "A"
            for table in section.iter("table"):
                if table.get("class") == "sections":
                    for tr in table.find("tbody").iter("tr"):
                        cells = list(tr)
                        titles_shown[f"{report} {text_of(cells[0])}"] = text_of(cells[1])
        for key, (_, shown) in hostile.items():
            label = key.decode()
            check(titles_shown.get(label) == shown, f"hostile: {label} shows {titles_shown.get(label)!r}")
        header = text_of(doc.find(".//header"))
        check(input_name in header and input_name in text_of(doc.find(".//title")),
              "hostile: the input name is not shown as text")
        check(not any(e.tag in ("b", "img") for e in doc.iter()), "hostile: a title became markup")
        # The tables give the titles as the file holds them.
        with open(os.path.join(folder, "tables.csv"), "rb") as f:
            raw_tables = f.read()
        for key, (raw, _) in hostile.items():
            quoted = b'"' + raw.replace(b'"', b'""') + b'"' if b'"' in raw else raw
            check(b"," + quoted + b"," in raw_tables, f"hostile: the tables lack the title of {key.decode()}")

    # The verdict: the sample's example rules and a failing record count.
    with open(os.path.join(sample, "rules.csv")) as f:
        rules = f.read() + "Adoption,*,records,min 100,fail\n"
    run = run_program(args.binary, args.work, sample, "rules", rules=rules, status=1)
    doc = check_page("rules", run[0]) if run else None
    if doc is not None:
        check_verdict("rules", doc, run[1])

    for failure in failures:
        print("FAILED:", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
