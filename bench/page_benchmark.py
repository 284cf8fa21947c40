#!/usr/bin/env python3
"""The web page against the console program, in headless Chromium through Selenium.

    /usr/bin/python3 bench/page_benchmark.py --page build-web/morvel-freq.html --console build/morvel-freq \\
        [--data bench/data] [--runs 5] [--work build-web/page-bench]

For the realistic 1M file (bench/run_benchmark.sh makes it) it runs, RUNS
times each and alternating with the console program on the same command
line: the reports alone, every output but the summary, and every output.
The page's time is from the press of "Count" until the downloads are
offered; its memory growth is the sum of the peak resident memory of
Chromium's processes during the run less their sum before it. It prints
every run's time and ratio, the ratio of the medians against the target
(page <= 3 x console), the page's digest of the data file alone (hash-wasm,
in a worker, read in the page's windows), and the run with the summary
against the larger of the run without it and the digest alone (<= 1.2).
Then the unlisted-codes file (its code outside the range in every
one-character column) once with every output and once with what the page
offers to leave out left out, each growth against the bound: the larger of
256 MiB and the data file's size.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import page_test  # noqa: E402

BOXES = ("#want-invalid-list", "#want-tables", "#want-overview", "#want-summary")
# The outputs of each configuration: which boxes are ticked.
CONFIGURATIONS = (
    ("the reports alone", ()),
    ("every output but the summary", ("#want-invalid-list", "#want-tables", "#want-overview")),
    ("every output", BOXES),
)
OPTIONS = {"#want-invalid-list": ["--invalid-list", "input-invalid.csv"], "#want-tables": ["--tables", "input-tables.csv"],
           "#want-overview": ["--overview", "input-overview.html"], "#want-summary": ["--summary", "input-summary.json"]}
MIB = 1048576

# Notes the time of the press of "Count" and of the downloads' offer.
TIMING_SCRIPT = """
window.benchTimes = {};
document.getElementById('run').addEventListener('click', () => { benchTimes.start = performance.now(); },
                                                { capture: true, once: true });
new MutationObserver((changes, observer) => {
  if (document.body.dataset.links) { benchTimes.end = performance.now(); observer.disconnect(); }
}).observe(document.body, { attributes: true, attributeFilter: ['data-links'] });
"""

# The page's worker script with its run replaced by a digest of the chosen
# data file alone, read as a run reads it; its time from the worker's start.
DIGEST_SCRIPT = """
const done = arguments[arguments.length - 1];
const source = document.getElementById('worker-source').textContent + `
onmessage = async (event) => {
  const hasher = await self.hashwasm.createSHA256();
  hasher.init();
  const file = event.data;
  const reader = new FileReaderSync();
  for (let at = 0; at < file.size; at += 16 * 1024 * 1024)
    hasher.update(new Uint8Array(reader.readAsArrayBuffer(file.slice(at, at + 16 * 1024 * 1024))));
  postMessage(hasher.digest('hex'));
};`;
const started = performance.now();
const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
worker.onmessage = (event) => { worker.terminate(); done([performance.now() - started, event.data]); };
worker.postMessage(document.getElementById('data-file').files[0]);
"""


def console_run(console, folder, args):
    start = time.monotonic()
    status = subprocess.run([console] + args, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode
    if status != 0:
        raise RuntimeError(f"the console program failed: {status}")
    return time.monotonic() - start


def tick_boxes(page, wanted):
    for box in BOXES:
        if page.find(box).is_selected() != (box in wanted):
            page.find(box).click()


def page_run(page, folder, wanted, keep_folder=False):
    """One run of the page on folder/input.txt: seconds from "Count" to the downloads, memory growth in MiB."""
    if not keep_folder:
        page.driver.refresh()
        time.sleep(0.5)
    tick_boxes(page, wanted)
    page.give_files(os.path.join(folder, "input.txt"), os.path.join(folder, "elements_race"),
                    os.path.join(folder, "county_names"))
    page.driver.execute_script(TIMING_SCRIPT)
    pids = page_test.chromium_processes(page.profile)
    before = {pid: page_test.status_kib(pid, "VmRSS") for pid in pids}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/clear_refs", "w") as f:
                f.write("5")  # each process's peak counts from now
        except OSError:
            pass
    status = page.run(timeout=1800)
    if status != 0:
        raise RuntimeError(f"the page's run failed: {status}: {page.console_text()}")
    deadline = time.monotonic() + 600
    while page.driver.execute_script("return window.benchTimes.end") is None:
        if time.monotonic() > deadline:
            raise RuntimeError("the downloads were not offered")
        time.sleep(0.02)
    times = page.driver.execute_script("return window.benchTimes")
    # A process gone since counts for nothing; one started since, all its peak.
    growth = sum(page_test.status_kib(pid, "VmHWM") - before.get(pid, 0)
                 for pid in page_test.chromium_processes(page.profile))
    return (times["end"] - times["start"]) / 1000, growth / 1024


def digest_alone(page, folder):
    page.driver.refresh()
    time.sleep(0.5)
    page.give_files(os.path.join(folder, "input.txt"))
    seconds, _ = page.driver.execute_async_script(DIGEST_SCRIPT)
    return seconds / 1000


def command_line(wanted):
    args = [part for box in BOXES if box in wanted for part in OPTIONS[box]]
    return args + ["--", "input.txt", "input-foster-care.txt", "input-adoption.txt"]


def make_folder(work, source, data):
    folder = tempfile.mkdtemp(prefix="bench-", dir=work)
    os.symlink(os.path.abspath(data), os.path.join(folder, "input.txt"))
    for name in page_test.REFERENCE_FILES:
        shutil.copyfile(os.path.join(source, "examples", name), os.path.join(folder, name))
    return folder


def time_realistic(args, page, folder):
    medians = {}
    for label, wanted in CONFIGURATIONS:
        console, pages, growth = [], [], []
        for _ in range(args.runs):
            console.append(console_run(args.console, folder, command_line(wanted)))
            seconds, grew = page_run(page, folder, wanted)
            pages.append(seconds)
            growth.append(grew)
        ratios = [p / c for p, c in zip(pages, console)]
        medians[label] = statistics.median(pages)
        ratio = statistics.median(pages) / statistics.median(console)
        print(f"{label}:")
        print(f"  console {' '.join(f'{t:.3f}' for t in console)} s, page {' '.join(f'{t:.3f}' for t in pages)} s")
        print(f"  each run's ratio {' '.join(f'{r:.2f}' for r in ratios)}; ratio of the medians {ratio:.2f} "
              f"({'within' if ratio <= 3 else 'beyond'} the target of 3)")
        print(f"  memory growth {' '.join(f'{g:.0f}' for g in growth)} MiB")
    digests = [digest_alone(page, folder) for _ in range(args.runs)]
    print(f"the page's digest alone: {' '.join(f'{t:.3f}' for t in digests)} s")
    against = max(medians["every output but the summary"], statistics.median(digests))
    ratio = medians["every output"] / against
    print(f"every output against the larger of every output but the summary and the digest alone: {ratio:.2f} "
          f"({'within' if ratio <= 1.2 else 'beyond'} the target of 1.2)")


def measure_memory(args, page, folder, size):
    bound = max(256, size / MIB)
    for label, wanted in (("every output", BOXES), ("without the invalid-value list and the tables",
                                                    ("#want-overview", "#want-summary"))):
        console = console_run(args.console, folder, command_line(wanted))
        seconds, grew = page_run(page, folder, wanted)
        print(f"unlisted codes, {label}: console {console:.2f} s, page {seconds:.2f} s (ratio {seconds / console:.2f}), "
              f"memory growth {grew:.0f} MiB ({'within' if grew <= bound else 'beyond'} the bound of {bound:.0f} MiB)")


def measure_folder_memory(args, folder, size):
    """The unlisted-codes file with every output written to a folder: the page's origin-private one,
    from a local server, in place of a folder the user picks."""
    server, address = page_test.serve_folder(os.path.dirname(os.path.abspath(args.page)))
    page = page_test.Page(args.page, args.work, url=address + os.path.basename(args.page))
    bound = max(256, size / MIB)
    try:
        for _ in range(args.folder_runs):
            page.driver.refresh()
            time.sleep(0.5)
            page.driver.execute_async_script(page_test.EMPTY_PRIVATE_FOLDER)
            console = console_run(args.console, folder, command_line(BOXES))
            seconds, grew = page_run(page, folder, BOXES, keep_folder=True)
            print(f"unlisted codes, every output, written to a folder: console {console:.2f} s, page {seconds:.2f} s "
                  f"(ratio {seconds / console:.2f}), memory growth {grew:.0f} MiB "
                  f"({'within' if grew <= bound else 'beyond'} the bound of {bound:.0f} MiB)")
        page.driver.execute_async_script(page_test.EMPTY_PRIVATE_FOLDER)
    finally:
        page.close()
        server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--console", required=True)
    parser.add_argument("--data", default=os.path.join(HERE, "data"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "morvel-page-bench"))
    parser.add_argument("--skip-unlisted", action="store_true", help="leave out the unlisted-codes file")
    parser.add_argument("--folder-runs", type=int, default=2, help="runs of the unlisted-codes file to a folder")
    args = parser.parse_args()
    args.console = os.path.abspath(args.console)
    source = os.path.join(HERE, "..")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    page = page_test.Page(args.page, args.work)
    try:
        data = os.path.join(args.data, "realistic-1m.txt")
        print(f"{data}: {os.path.getsize(data) / MIB:.0f} MiB, {args.runs} runs of each")
        time_realistic(args, page, make_folder(args.work, source, data))
        if not args.skip_unlisted:
            data = os.path.join(args.data, "unlisted-codes-1m.txt")
            measure_memory(args, page, make_folder(args.work, source, data), os.path.getsize(data))
            measure_folder_memory(args, make_folder(args.work, source, data), os.path.getsize(data))
    finally:
        page.close()
        shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
