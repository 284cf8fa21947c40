#!/usr/bin/env python3
"""The web page, morvel-freq.html, in headless Chromium driven by Selenium.

Opens the built page from file:// and, for each worked case of the shared
cases folder and for the sample data, gives it the data file and the two
reference files, runs it, downloads every output with LF and with CR LF line
ends and compares each byte with the expected file: the case's expected
reports, and for every other output what the console program (a Linux build,
--console) writes for the same command line under faketime. Each worked case
runs again with a rules file and its first run's summary as the earlier one,
and so does the README's two-period example (and the sample with a rules
file that fails and one that passes): the summary, the change table and
every other output must be the console program's, and the verdict shown its
lines. Then a run after a reload with the remembered reference and rules
files, a run with the network switched off, "Count" with a file still to
choose (no run may start), and a bad data file and a clashing earlier
summary, whose messages must be the console program's. No request may leave the page: none in the page's
performance log but the page itself and its blob: URLs, none from the page or
its worker in Chromium's net log, and no Content-Security-Policy violation in
the console. A screenshot of the page after the sample run is left at
--screenshot.

With --benchmark FILE it measures instead: the page's time for FILE against
the console program's, and the memory Chromium's processes grow by.

Exit status 0 when every check holds, 1 otherwise, 77 (skipped) when Selenium,
Chromium or ChromeDriver is not installed.
"""
import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

CLOCK = "2025-03-07 14:05:00"
# Set before the page's own script: the page then reads the worked cases'
# clock, 2025-03-07 14:05 local time, as the run's date.
FIXED_CLOCK_SCRIPT = """(() => {
  const Real = Date;
  const fixed = new Real(2025, 2, 7, 14, 5, 0).getTime();
  class Fixed extends Real {
    constructor(...args) { if (args.length) super(...args); else super(fixed); }
    static now() { return fixed; }
  }
  globalThis.Date = Fixed;
})();"""
REFERENCE_FILES = ("elements_race", "county_names")
# The change rules that examples/rules.csv holds as comments, as the README's
# comparison adds them.
CHANGE_RULES = b"*,*,records change,10%,warn\n*,*,shift,10pp,warn\n"
# What each verdict means, as the page says it.
MEANINGS = {"PASS": "Fit to send", "WARN": "Fit to send, with warnings", "FAIL": "Not fit to send: {} failed"}
# Counts the workers the page starts: none may start for a run refused.
COUNT_WORKERS_SCRIPT = """(() => {
  const Real = Worker;
  globalThis.morvelWorkersStarted = 0;
  globalThis.Worker = class extends Real {
    constructor(...args) { super(...args); ++globalThis.morvelWorkersStarted; }
  };
})();"""
WINDOW = (1000, 1300)


def find_program(*names):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def output_names(data_name):
    """The page's names for the outputs of a data file."""
    dot = data_name.rfind(".")
    base = data_name[:dot] if dot > 0 else data_name
    return [base + "-foster-care.txt", base + "-adoption.txt", base + "-invalid.csv", base + "-tables.csv",
            base + "-overview.html", base + "-summary.json", base + "-changes.csv", base + "-trend.csv"]


def page_command_line(data_name, rules=None, previous=None, history=()):
    """The console program's command line for what the page runs, with a rules file, an earlier summary and
    the earlier periods' summaries."""
    fc, ad, invalid, tables, overview, summary, changes, trend = output_names(data_name)
    args = ["--invalid-list", invalid, "--tables", tables, "--overview", overview, "--summary", summary]
    if previous:
        args += ["--compare", previous, "--changes", changes]
    if history:
        for earlier in history:
            args += ["--history", earlier]
        args += ["--trend", trend]
    if rules:
        args += ["--rules", rules]
    return args + ["--", data_name, fc, ad]


def run_console(console, folder, args):
    """The console program in a copy of `folder` at the cases' clock: its status, console bytes and files left."""
    scratch = tempfile.mkdtemp(prefix="console-")
    try:
        for name in os.listdir(folder):
            if os.path.isfile(os.path.join(folder, name)):
                shutil.copyfile(os.path.join(folder, name), os.path.join(scratch, name))
        before = set(os.listdir(scratch))
        run = subprocess.run(["faketime", CLOCK, console] + args, cwd=scratch, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=600)
        left = {name: read(os.path.join(scratch, name)) for name in set(os.listdir(scratch)) - before}
        return run.returncode, run.stdout + run.stderr, left
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def to_crlf(data):
    return data.replace(b"\n", b"\r\n")


class Page:
    """One Chromium with the page open."""

    def __init__(self, page_path, work, net_log=None, window=WINDOW, url=None):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.url = url or "file://" + os.path.abspath(page_path)
        self.profile = tempfile.mkdtemp(prefix="chromium-profile-", dir=work)
        self.downloads = os.path.join(work, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        options = webdriver.ChromeOptions()
        options.binary_location = find_program("chromium", "chromium-browser")
        for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--hide-scrollbars", f"--window-size={window[0]},{window[1]}",
                     f"--user-data-dir={self.profile}"):
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium will not start as root with its sandbox
        if net_log:
            options.add_argument(f"--log-net-log={net_log}")
        options.add_experimental_option("prefs", {
            "download.default_directory": self.downloads, "download.prompt_for_download": False,
            "profile.default_content_setting_values.automatic_downloads": 1})
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(find_program("chromedriver")), options=options)
        self.driver.set_script_timeout(600)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIXED_CLOCK_SCRIPT})
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_WORKERS_SCRIPT})
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": self.downloads})
        self.driver.get_log("performance")  # what the browser did before the page opened
        self.driver.get(self.url)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def find(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def give_files(self, data=None, elements=None, counties=None, rules=None, previous=None, history=()):
        for field, path in (("#data-file", data), ("#elements-file", elements), ("#counties-file", counties),
                            ("#rules-file", rules), ("#previous-file", previous)):
            if path:
                self.find(field).send_keys(os.path.abspath(path))
        if history:
            self.find("#history-files").send_keys("\n".join(os.path.abspath(p) for p in history))

    def text(self, id):
        return self.driver.execute_script(f"return document.getElementById('{id}').textContent")

    def run(self, timeout=600, until=("done",)):
        """Presses the button and waits for the run's end (or another state of `until`); its status (a number,
        'error', or None for a run that did not start)."""
        self.find("#run").click()
        deadline = time.monotonic() + timeout
        while self.driver.execute_script("return document.body.dataset.run") not in until:
            if time.monotonic() > deadline:
                raise RuntimeError("the run did not finish")
            time.sleep(0.05)
        status = self.driver.execute_script("return document.body.dataset.status")
        return int(status) if status and status.isdigit() else status

    def ask_for_extra_outputs(self, wanted):
        """Ticks or clears the boxes of the invalid-value list, the tables and the overview."""
        for box in ("#want-invalid-list", "#want-tables", "#want-overview", "#want-summary"):
            if self.find(box).is_selected() != wanted:
                self.find(box).click()

    def console_text(self):
        return self.driver.execute_script("return document.getElementById('console').textContent")

    def offered(self):
        """The names of the offered downloads and their sizes."""
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#downloads li')].map(li => "
            "[li.querySelector('a') ? li.querySelector('a').download : li.textContent.split(' (')[0], li.textContent])")

    def choose_line_ends(self, crlf, timeout=60, wait=True):
        """Chooses the line ends and waits for the downloads offered with them."""
        self.find("#line-ends-crlf" if crlf else "#line-ends-lf").click()
        deadline = time.monotonic() + timeout
        while wait and self.driver.execute_script("return document.body.dataset.links") != ("crlf" if crlf else "lf"):
            if time.monotonic() > deadline:
                raise RuntimeError("the downloads were not offered anew")
            time.sleep(0.05)

    def download_all(self, timeout=60):
        """Clicks every download link, one after the other; the files' bytes by name."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        from selenium.webdriver.common.by import By
        got = {}
        for link in self.driver.find_elements(By.CSS_SELECTOR, "#downloads a"):
            name = link.get_attribute("download")
            link.click()
            deadline = time.monotonic() + timeout
            while True:
                present = os.listdir(self.downloads)
                if name in present and not any(n.endswith(".crdownload") for n in present):
                    break
                if time.monotonic() > deadline:
                    raise RuntimeError(f"the download of {name} did not finish: {sorted(present)}")
                time.sleep(0.05)
            got[name] = read(os.path.join(self.downloads, name))
        return got

    def requests_seen(self):
        """Every request in the page's performance log: (url, type)."""
        seen = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                seen.append((message["params"]["request"]["url"], message["params"].get("type")))
            elif message["method"] == "Network.webSocketCreated":
                seen.append((message["params"]["url"], "WebSocket"))
        return seen

    def console_problems(self):
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] in ("SEVERE", "WARNING")]


class Checks:
    def __init__(self):
        self.failures = []
        self.passed = 0

    def equal(self, what, got, expected):
        if got == expected:
            self.passed += 1
            return
        detail = ""
        if isinstance(got, bytes) and isinstance(expected, bytes):
            at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
            detail = f" (first difference at byte {at} of {len(got)} / {len(expected)}: " \
                     f"{got[max(0, at - 20):at + 20]!r} / {expected[max(0, at - 20):at + 20]!r})"
        elif isinstance(got, dict) and isinstance(expected, dict):
            differ = sorted(k for k in set(got) | set(expected) if got.get(k) != expected.get(k))
            detail = f": these differ: {differ}"
        else:
            detail = f": {got!r}, expected {expected!r}"
        self.failures.append(what + detail)

    def true(self, what, condition):
        if condition:
            self.passed += 1
        else:
            self.failures.append(what)


def case_expectations(case_folder, data_name, console, rules=None, previous=None, history=()):
    """The files a case's run must give, by the page's names, and the console's bytes and status (or None)."""
    fc, ad = output_names(data_name)[:2]
    expected, console_bytes, status = {}, None, None
    if console:
        status, console_bytes, expected = run_console(console, case_folder,
                                                      page_command_line(data_name, rules, previous, history))
    answers = os.path.join(case_folder, "answers.txt")
    shared_expected = os.path.join(case_folder, "expected")
    if os.path.isdir(shared_expected) and os.path.exists(answers):
        # The case's own reports, under the names typed at its prompts; the
        # report header names the input as typed ("./input.txt" in one case),
        # where the page gives the file's own name.
        typed = read(answers).split()
        for page_name, typed_name in ((fc, typed[1]), (ad, typed[2])):
            path = os.path.join(shared_expected, typed_name.decode())
            if not os.path.exists(path):
                continue
            report = read(path)
            if typed[0] != data_name.encode():
                header = b"\nFile: " + typed[0] + b"\n"
                if header not in report:
                    raise RuntimeError(f"{path} has no header line naming {typed[0]!r}")
                report = report.replace(header, b"\nFile: " + data_name.encode() + b"\n", 1)
            if page_name in expected and expected[page_name] != report:
                raise RuntimeError(f"the console program's {page_name} differs from {path}: check the console build")
            expected[page_name] = report
    return expected, console_bytes, status


def check_verdict(page, checks, label, console_bytes):
    """The verdict shown: the console's lines after its processing line, and the sentence for its verdict."""
    console_text = console_bytes.decode()
    lines = console_text.split("Processing File...............\n", 1)[1].rstrip("\n")
    verdict = lines.split("\n")[-1].split()  # Verdict: FAIL (1 failed, ...
    checks.equal(f"{label}: verdict lines", page.text("verdict-lines"), lines)
    failed = int(verdict[2].lstrip("("))
    meaning = MEANINGS[verdict[1]].format(f"{failed} rule" if failed == 1 else f"{failed} rules")
    checks.equal(f"{label}: what the verdict means", page.text("verdict-meaning"), meaning)
    checks.equal(f"{label}: verdict shown", page.driver.execute_script(
        "return document.getElementById('verdict').hidden ? null : document.body.dataset.verdict"), verdict[1])
    return verdict[1]


def check_case(page, checks, label, folder, console, screenshot=None, data_name="input.txt", rules=None,
               previous=None, history=()):
    """One run of the page on folder's files, its rules file, earlier summary and earlier periods' summaries
    (names in folder, or None)."""
    expected, console_bytes, console_status = case_expectations(folder, data_name, console, rules, previous, history)
    page.find("#forget").click()
    page.find("#previous-clear").click()
    page.find("#history-clear").click()
    page.give_files(os.path.join(folder, data_name), os.path.join(folder, "elements_race"),
                    os.path.join(folder, "county_names"), rules and os.path.join(folder, rules),
                    previous and os.path.join(folder, previous), [os.path.join(folder, h) for h in history])
    page.choose_line_ends(False, wait=False)
    status = page.run()
    checks.equal(f"{label}: exit status", status, 0 if console_status is None else console_status)
    checks.equal(f"{label}: progress", page.driver.execute_script("return document.getElementById('progress').value"),
                 1)
    if console_bytes is not None:
        checks.equal(f"{label}: console text", page.console_text(), console_bytes.decode().lstrip("\n"))
        checks.equal(f"{label}: outputs offered", sorted(n for n, _ in page.offered()), sorted(expected))
        if rules:
            check_verdict(page, checks, label, console_bytes)
        else:
            checks.true(f"{label}: no verdict shown without rules",
                        page.driver.execute_script("return document.getElementById('verdict').hidden"))
    if screenshot:
        page.driver.save_screenshot(screenshot)
    for crlf in (False, True):
        page.choose_line_ends(crlf)
        got = page.download_all()
        for name, want in sorted(expected.items()):
            checks.true(f"{label}: {name} downloaded", name in got)
            if name in got:
                checks.equal(f"{label}: {name} ({'CR LF' if crlf else 'LF'})", got[name], to_crlf(want) if crlf else want)
    return expected


def make_large_sample(work, source, copies=400):
    """The sample data with its foster care records repeated: a data file larger than one of the
    page's read windows and outputs larger than one of its chunks."""
    sample = os.path.join(source, "examples")
    folder = os.path.join(work, "large-sample")
    os.makedirs(folder, exist_ok=True)
    for name in REFERENCE_FILES:
        shutil.copyfile(os.path.join(sample, name), os.path.join(folder, name))
    lines = read(os.path.join(sample, "input.txt")).split(b"\n")
    adoption = next(i for i, line in enumerate(lines) if line.startswith(b"$"))
    with open(os.path.join(folder, "input.txt"), "wb") as f:
        f.write(b"\n".join(lines[:2]) + b"\n")
        f.write((b"\n".join(lines[2:adoption]) + b"\n") * copies)
        f.write(b"\n".join(lines[adoption:]))
    return folder


def make_folder(work, label, copies, written):
    """A scratch folder for one run: files copied (name -> path) and files written (name -> bytes)."""
    folder = os.path.join(work, label)
    os.makedirs(folder, exist_ok=True)
    for name, path in copies.items():
        shutil.copyfile(path, os.path.join(folder, name))
    for name, data in written.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return folder


def check_judged_runs(page, checks, work, source, cases, console, screenshot):
    """Runs with a rules file and an earlier summary: each worked case against its own first run, the
    README's two periods, and the sample with a rules file that fails and one that passes. Returns the
    last run's folder and rules file's name, which the page remembers."""
    sample = os.path.join(source, "examples")
    rules = read(os.path.join(sample, "rules.csv"))
    files = {name: os.path.join(sample, name) for name in REFERENCE_FILES + ("input.txt", "input-next.txt")}
    for case in cases:
        label = os.path.basename(case) + " judged"
        first = run_console(console, case, page_command_line("input.txt"))[2]["input-summary.json"]
        folder = make_folder(work, label, {n: os.path.join(case, n) for n in REFERENCE_FILES + ("input.txt",)},
                             {"compared.csv": rules + CHANGE_RULES, "last-period-summary.json": first})
        check_case(page, checks, label, folder, console, rules="compared.csv", previous="last-period-summary.json")
    # The README's comparison: the next period against the first period's summary, with the change rules.
    folder = make_folder(work, "two-periods", files, {"rules.csv": rules, "compared.csv": rules + CHANGE_RULES})
    first = check_case(page, checks, "first period", folder, console, rules="rules.csv", screenshot=screenshot)
    with open(os.path.join(folder, "input-summary.json"), "wb") as f:
        f.write(first["input-summary.json"])
    check_case(page, checks, "next period", folder, console, data_name="input-next.txt", rules="compared.csv",
               previous="input-summary.json")
    # The README's stricter and more lenient rules: FAIL (status 1) and PASS (the history's run between).
    folder = make_folder(work, "fail-and-pass", files, {
        "strict.csv": rules + b"Adoption,*,records,min 100,fail\n",
        "lenient.csv": b"report,element,measure,limit,level\n*,*,invalid,5%,fail\n"})
    check_history_run(page, checks, work, source, console, screenshot)
    check_case(page, checks, "failing rules", folder, console, rules="strict.csv")
    check_case(page, checks, "passing rules", folder, console, rules="lenient.csv")
    return folder, "lenient.csv"


def check_history_run(page, checks, work, source, console, screenshot):
    """The sample with three earlier periods (examples/make_history.py), chosen out of order, and a rule on
    the invalid rise: every output, the trend table and the page's charts among them, the console program's."""
    sample = os.path.join(source, "examples")
    folder = make_folder(work, "history", {name: os.path.join(sample, name) for name in REFERENCE_FILES + ("input.txt",)},
                         {"rise.csv": b"report,element,measure,limit,level\n*,*,invalid rise,0.5pp,warn\n"})
    subprocess.run([sys.executable, os.path.join(os.path.abspath(sample), "make_history.py"), "input.txt", "."],
                   cwd=folder, check=True)
    history = []
    for period in ("202403", "202303", "202309"):
        made = run_console(console, folder, ["--summary", f"s{period}.json", f"input-{period}.txt", "fc.txt", "ad.txt"])
        with open(os.path.join(folder, f"s{period}.json"), "wb") as f:
            f.write(made[2][f"s{period}.json"])
        history.append(f"s{period}.json")
    shot = None
    if screenshot:
        shot = screenshot[:-4] + "-history.png" if screenshot.endswith(".png") else screenshot + "-history.png"
    expected = check_case(page, checks, "history", folder, console, rules="rise.csv", history=history)
    checks.true("history: a trend table offered", "input-trend.csv" in expected)
    overview = page.driver.execute_script("return document.getElementById('overview')")
    checks.true("history: the overview shown", overview is not None and overview.is_displayed())
    if shot and overview is not None:
        page.driver.execute_script(
            "const frame = document.getElementById('overview'); frame.scrollIntoView();"
            "const part = frame.contentDocument.getElementById('F-history'); if (part) part.scrollIntoView();")
        time.sleep(0.3)
        page.driver.save_screenshot(shot)
        charts = page.driver.execute_script(
            "return document.getElementById('overview').contentDocument.querySelectorAll('svg.line polyline').length")
        checks.equal("history: line charts in the shown overview", charts, 6)


def check_refusals(page, checks, source):
    """"Count" with a file still to choose: no run starts, and the page names every file missing."""
    sample = os.path.join(source, "examples")
    data, elements, counties = (os.path.join(sample, n) for n in ("input.txt", "elements_race", "county_names"))
    refusals = (("nothing chosen", {}, ["the data file", "elements_race", "county_names"]),
                ("the data file alone", {"data": data}, ["elements_race", "county_names"]),
                ("no county_names", {"data": data, "elements": elements}, ["county_names"]),
                ("no data file", {"elements": elements, "counties": counties}, ["the data file"]))
    for label, given, missing in refusals:
        page.find("#forget").click()
        page.driver.refresh()
        checks.true(f"{label}: no rules file after Forget", page.text("rules-note").startswith("none"))
        page.give_files(**given)
        checks.equal(f"{label}: refused", page.run(until=("refused", "done")), None)
        status = page.find("#status").text
        for name in ("the data file", "elements_race", "county_names"):
            checks.equal(f"{label}: {name} named as missing in {status!r}", name in status, name in missing)
        checks.equal(f"{label}: workers started", page.driver.execute_script("return morvelWorkersStarted"), 0)
        checks.equal(f"{label}: console, progress and downloads", [page.console_text(), page.text("progress-note"),
                                                                   page.offered()], ["", "", []])


def check_memory_note(page, checks, work):
    """The outputs that may outgrow what a run may take are named before the run, and can be left out."""
    sizes = {}
    for mib in (20, 40):
        sizes[mib] = os.path.join(work, f"data-{mib}mib.txt")
        with open(sizes[mib], "wb") as f:
            f.truncate(mib * 1048576)  # chosen, never read: its bytes do not matter

    def note():
        return page.driver.execute_script(
            "const n = document.getElementById('memory-note'); return n.hidden ? null : n.textContent")

    def boxes():
        return [page.find(b).is_selected() for b in ("#want-invalid-list", "#want-tables")]

    page.driver.refresh()
    page.ask_for_extra_outputs(True)
    checks.equal("no data file: memory note", note(), None)
    # (data file, action, the note names the list, the tables, boxes ticked after)
    steps = ((20, None, None, [True, True]),
             (40, None, ("the invalid-value list and the frequency tables", "41,943,040 bytes"), [True, True]),
             (40, "#leave-out", None, [False, False]),
             (40, "#want-tables", ("the frequency tables", "Leave out the frequency tables"), [False, True]),
             (20, None, None, [False, True]))
    for mib, action, named, ticked in steps:
        page.give_files(sizes[mib])
        if action:
            page.driver.execute_script("arguments[0].click()", page.find(action))  # a hidden button too: the checks say
        label = f"memory note, {mib} MiB data file{', after ' + action if action else ''}"
        shown = note()
        if named is None:
            checks.equal(label, shown, None)
        else:
            checks.true(f"{label}: {shown!r} names {named}", shown is not None and all(n in shown for n in named))
            checks.true(f"{label}: {shown!r} names no invalid-value list",
                        shown is not None and ("invalid-value list" in named[0] or "invalid-value list" not in shown))
        checks.equal(f"{label}: boxes ticked", boxes(), ticked)
    page.ask_for_extra_outputs(True)


# The page's origin-private folder: emptied, or read whole (name -> base64).
EMPTY_PRIVATE_FOLDER = """const done = arguments[arguments.length - 1];
(async () => {
  const root = await navigator.storage.getDirectory();
  for await (const name of root.keys()) await root.removeEntry(name);
  use_output_folder(root);
})().then(() => done(null), (e) => done(String(e)));"""
READ_PRIVATE_FOLDER = """const done = arguments[arguments.length - 1];
(async () => {
  const files = {};
  for await (const [name, handle] of (await navigator.storage.getDirectory()).entries()) {
    const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    files[name] = btoa(text);
  }
  return files;
})().then(done, (e) => done(String(e)));"""


def serve_folder(folder):
    """An HTTP server on 127.0.0.1 for `folder`, in a thread: (server, its address)."""
    import functools
    import http.server

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def check_folder_runs(args, checks, large):
    """Outputs written to a folder (the page's origin-private one, from a local server, in place of the
    folder a user picks): the folder then holds every output, the console program's bytes, and nothing else."""
    import base64
    server, address = serve_folder(os.path.dirname(os.path.abspath(args.page)))
    page = Page(args.page, args.work, url=address + os.path.basename(args.page))
    try:
        sample = os.path.join(args.source, "examples")
        # (label, data folder, CR LF line ends); the second run replaces the first one's files
        for label, folder, crlf in (("folder, sample data", sample, False), ("folder, large sample", large, True),
                                    ("folder, large sample again", large, False)):
            checks.equal(f"{label}: folder emptied", page.driver.execute_async_script(EMPTY_PRIVATE_FOLDER)
                         if label == "folder, sample data" else None, None)
            page.choose_line_ends(crlf, wait=False)
            page.give_files(os.path.join(folder, "input.txt"), os.path.join(folder, "elements_race"),
                            os.path.join(folder, "county_names"))
            checks.equal(f"{label}: exit status", page.run(), 0)
            want = run_console(args.console, folder, page_command_line("input.txt"))[2]
            if crlf:
                want = {name: to_crlf(data) for name, data in want.items()}
            got = page.driver.execute_async_script(READ_PRIVATE_FOLDER)
            got = {name: base64.b64decode(data) for name, data in got.items()} if isinstance(got, dict) else got
            checks.equal(f"{label}: the folder's files", got, want)
            offered = page.offered()
            checks.true(f"{label}: offered in the folder: {offered}",
                        sorted(n for n, _ in offered) == sorted(want) and all("in the folder" in t for _, t in offered))
            checks.true(f"{label}: the folder named", "the folder " in page.text("folder-note"))
    finally:
        page.close()
        server.shutdown()


def check_failures(page, checks, work, source, console):
    """A bad data file and an earlier summary named as the run's summary: the console program's messages, no
    outputs."""
    sample = os.path.join(source, "examples")
    page.find("#forget").click()
    page.driver.refresh()
    bad = os.path.join(work, "bad-data")
    os.makedirs(bad, exist_ok=True)
    for name in REFERENCE_FILES:
        shutil.copyfile(os.path.join(sample, name), os.path.join(bad, name))
    with open(os.path.join(bad, "bad.txt"), "wb") as f:
        f.write(b"this file holds\nno section marker\n")
    clash = os.path.join(work, "clashing-summary")
    os.makedirs(clash, exist_ok=True)
    for name in REFERENCE_FILES + ("input.txt",):
        shutil.copyfile(os.path.join(sample, name), os.path.join(clash, name))
    if console:
        status, _, left = run_console(console, clash, page_command_line("input.txt"))
        with open(os.path.join(clash, "input-summary.json"), "wb") as f:
            f.write(left["input-summary.json"])
    with open(os.path.join(clash, "other-program.json"), "wb") as f:
        f.write(b'{"format": "another program"}')
    runs = (("bad data file", bad, "bad.txt", None, "\nNo Delimiters found in the Input file bad.txt.\n"),
            ("earlier summary named as the run's", clash, "input.txt", "input-summary.json",
             "\nUnable to open summary input-summary.json.\ninput-summary.json is the previous summary.\n"),
            ("another program's summary", clash, "input.txt", "other-program.json",
             "\nUnable to read previous summary other-program.json: not a morvel-freq summary.\n"))
    for label, folder, data_name, previous, message in runs:
        page.give_files(os.path.join(folder, data_name), os.path.join(folder, "elements_race"),
                        os.path.join(folder, "county_names"), previous=previous and os.path.join(folder, previous))
        checks.equal(f"{label}: exit status", page.run(), 255)
        text = page.console_text()
        checks.true(f"{label}: the message {message!r} in {text!r}", message + "Terminating program.\n" in text)
        if console:
            status, console_bytes, left = run_console(console, folder, page_command_line(data_name, None, previous))
            checks.equal(f"{label}: the console program's status", status, 255)
            checks.equal(f"{label}: console text", text, console_bytes.decode().lstrip("\n"))
            checks.equal(f"{label}: outputs offered", sorted(n for n, _ in page.offered()), sorted(left))
        page.driver.refresh()


def page_net_requests(net_log):
    """Requests in Chromium's net log made for a file:// page (the page or its worker)."""
    with open(net_log) as f:
        log = json.load(f)
    start_job = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    found = []
    for event in log["events"]:
        params = event.get("params", {})
        if event["type"] == start_job and "file://" in (params.get("site_for_cookies", "") +
                                                         params.get("network_isolation_key", "")):
            found.append(params.get("url"))
    return found


def test_page(args):
    checks = Checks()
    net_log = os.path.join(args.work, "net-log.json")
    page = Page(args.page, args.work, net_log=net_log)
    try:
        cases = sorted(glob.glob(os.path.join(args.cases, "*", "expected"))) if args.cases else []
        if not cases:
            print(f"SKIPPED (the worked cases): no worked cases in {args.cases}")
        for expected in cases:
            folder = os.path.dirname(expected)
            check_case(page, checks, os.path.basename(folder), folder, args.console)
        if args.console:
            sample = os.path.join(args.source, "examples")
            check_case(page, checks, "sample data", sample, args.console)
            large = make_large_sample(args.work, args.source)
            sizes = check_case(page, checks, "large sample", large, args.console)
            print(f"large sample: {os.path.getsize(os.path.join(large, 'input.txt'))} bytes of data; outputs of "
                  f"{', '.join(str(len(v)) for v in sizes.values())} bytes")
            judged, rules = check_judged_runs(page, checks, args.work, args.source,
                                              [os.path.dirname(e) for e in cases], args.console, args.screenshot)
            # After a reload, the reference files and the rules file are the remembered ones.
            page.driver.refresh()
            notes = page.driver.execute_script("return ['elements-note', 'counties-note', 'rules-note']"
                                               ".map(id => document.getElementById(id).textContent)")
            checks.true(f"remembered reference and rules files: {notes}",
                        all(n.startswith("remembered") for n in notes) and rules in notes[2])
            page.give_files(os.path.join(judged, "input.txt"))
            checks.equal("remembered reference files: exit status", page.run(), 0)
            want = run_console(args.console, judged, page_command_line("input.txt", rules))[2]
            page.choose_line_ends(False)
            checks.equal("remembered reference files: outputs", page.download_all(), want)
            # With the network switched off.
            page.driver.refresh()
            page.driver.execute_cdp_cmd("Network.enable", {})
            page.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            page.give_files(os.path.join(sample, "input.txt"))
            checks.equal("network off: exit status", page.run(), 0)
            checks.equal("network off: outputs", page.download_all(), want)
            # The reports alone, when the other outputs are not asked for.
            page.ask_for_extra_outputs(False)
            checks.equal("reports only: exit status", page.run(), 0)
            reports = {name: want[name] for name in output_names("input.txt")[:2]}
            checks.equal("reports only: outputs", page.download_all(), reports)
            checks.true("reports only: no overview shown",
                        page.driver.execute_script("return document.getElementById('overview').hidden"))
            page.ask_for_extra_outputs(True)
            page.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            check_failures(page, checks, args.work, args.source, args.console)
            check_folder_runs(args, checks, large)
        else:
            print("SKIPPED (the sample data, the other outputs, the messages): "
                  "no console program to compare with (--console)")
        check_refusals(page, checks, args.source)
        check_memory_note(page, checks, args.work)
        requests = page.requests_seen()
        for url, kind in requests:
            checks.true(f"a request for {url} ({kind})", url == page.url or url.startswith("blob:"))
        for problem in page.console_problems():
            checks.true(f"the browser's console says: {problem}", False)
    finally:
        page.close()
    for url in page_net_requests(net_log):
        checks.true(f"the net log shows a request of the page for {url}", False)
    if args.screenshot and os.path.exists(args.screenshot):
        print(f"screenshot: {args.screenshot} ({os.path.getsize(args.screenshot)} bytes)")
    for failure in checks.failures:
        print("FAILED:", failure)
    print(f"{checks.passed} checks passed, {len(checks.failures)} failed")
    return 1 if checks.failures else 0


# --- Benchmark ---------------------------------------------------------------

def chromium_processes(profile):
    """Ids of the processes of the Chromium that uses `profile`."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            command = read(f"/proc/{pid}/cmdline").split(b"\0")
        except OSError:
            continue
        if any(part.startswith(b"--user-data-dir=" + profile.encode()) for part in command) or \
                (b"--type=" in b" ".join(command) and profile.encode() in b" ".join(command)):
            found.append(int(pid))
    return found


def status_kib(pid, field):
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith(field + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure_page_run(page, folder, extras):
    """One run of the page on folder/input.txt: its stated time and its memory growth (KiB)."""
    page.driver.refresh()
    time.sleep(0.5)
    page.ask_for_extra_outputs(extras)
    pids = chromium_processes(page.profile)
    before = sum(status_kib(pid, "VmRSS") for pid in pids)
    for pid in pids:
        try:
            with open(f"/proc/{pid}/clear_refs", "w") as f:
                f.write("5")  # each process's peak is counted from now on
        except OSError:
            pass
    # Also the highest sum of the processes' resident memory at one moment,
    # sampled while the run goes on.
    sampled = {"peak": before, "running": True}

    def sample_memory():
        while sampled["running"]:
            now = sum(status_kib(pid, "VmRSS") for pid in chromium_processes(page.profile))
            sampled["peak"] = max(sampled["peak"], now)
            time.sleep(0.02)

    sampler = threading.Thread(target=sample_memory)
    sampler.start()
    page.give_files(os.path.join(folder, "input.txt"), os.path.join(folder, "elements_race"),
                    os.path.join(folder, "county_names"))
    status = page.run()
    sampled["running"] = False
    sampler.join()
    if status != 0:
        raise RuntimeError(f"the page's run failed: {status}: {page.console_text()}")
    stated = page.find("#status").text  # "Done in 1.23 s."
    peaks = sum(status_kib(pid, "VmHWM") for pid in chromium_processes(page.profile))
    return float(stated.split()[2]), peaks - before, sampled["peak"] - before


def benchmark(args):
    data = os.path.abspath(args.benchmark)
    sample = os.path.join(args.source, "examples")
    folder = tempfile.mkdtemp(prefix="bench-", dir=args.work)
    os.symlink(data, os.path.join(folder, "input.txt"))
    for name in REFERENCE_FILES:
        shutil.copyfile(os.path.join(sample, name), os.path.join(folder, name))
    size = os.path.getsize(data)
    print(f"data file {data}: {size} bytes ({size / 1048576:.1f} MiB)")
    page = Page(args.page, args.work)
    results = {}
    try:
        for extras, label in ((True, "every output"), (False, "the reports only")):
            command_line = page_command_line("input.txt") if extras else ["input.txt", "fc.txt", "ad.txt"]
            console_times, page_times, growth = [], [], []
            # The console program and the page in turns, so that a change in
            # the machine's load falls on both.
            for _ in range(args.runs):
                start = time.monotonic()
                child = subprocess.Popen([args.console] + command_line, cwd=folder, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                _, status, _ = os.wait4(child.pid, 0)
                console_times.append(time.monotonic() - start)
                if status != 0:
                    raise RuntimeError(f"the console program failed on {data}: {status}")
                seconds, peaks, sampled = measure_page_run(page, folder, extras)
                page_times.append(seconds)
                growth.append((peaks, sampled))
            console_times.sort()
            page_times.sort()
            results[label] = (console_times[len(console_times) // 2], page_times[len(page_times) // 2])
            print(f"{label}: console program {', '.join(f'{t:.3f}' for t in console_times)} s; "
                  f"page {', '.join(f'{t:.2f}' for t in page_times)} s; ratio of the medians "
                  f"{results[label][1] / results[label][0]:.2f} (target <= 3)")
            print(f"{label}: memory growth of Chromium's processes, sum of their peaks "
                  f"{', '.join(f'{g[0] / 1024:.0f}' for g in growth)} MiB, highest sampled sum "
                  f"{', '.join(f'{g[1] / 1024:.0f}' for g in growth)} MiB; the file is {size / 1048576:.0f} MiB "
                  f"(target: growth <= the file's size)")
    finally:
        page.close()
        shutil.rmtree(folder, ignore_errors=True)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page", required=True, help="the built morvel-freq.html")
    parser.add_argument("--source", required=True, help="the source folder (for examples/)")
    parser.add_argument("--cases", help="the worked cases folder (../shared/cases)")
    parser.add_argument("--console", help="a Linux build of morvel-freq to compare with")
    parser.add_argument("--work", required=True, help="a scratch folder")
    parser.add_argument("--screenshot", help="where to leave the screenshot after the sample run")
    parser.add_argument("--benchmark", help="a data file to time instead of testing")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    try:
        import selenium  # noqa: F401  (Debian: python3-selenium, for /usr/bin/python3)
    except ImportError:
        print("SKIPPED: no selenium for this Python (apt-get install python3-selenium; run /usr/bin/python3)")
        return 77
    if not find_program("chromium", "chromium-browser") or not find_program("chromedriver"):
        print("SKIPPED: no chromium or chromedriver (apt-get install chromium chromium-driver)")
        return 77
    if not os.path.exists(args.page):
        print(f"FAILED: no page at {args.page}")
        return 1
    if args.console and not (os.path.exists(args.console) and find_program("faketime")):
        print(f"(no console program at {args.console} or no faketime: the comparisons with it are left out)")
        args.console = None
    if args.console:
        args.console = os.path.abspath(args.console)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    args.work = os.path.abspath(args.work)
    if args.benchmark:
        if not args.console:
            print("FAILED: --benchmark needs --console")
            return 1
        return benchmark(args)
    return test_page(args)


if __name__ == "__main__":
    sys.exit(main())
