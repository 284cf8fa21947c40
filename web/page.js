// The page: takes the data file, the two reference files and, when chosen, a
// rules file and an earlier summary, runs the program in a Web Worker, shows
// the verdict and the overview and offers every output.
'use strict';

const reference_slots = [
  { name: 'elements_race', input: 'elements-file', note: 'elements-note' },
  { name: 'county_names', input: 'counties-file', note: 'counties-note' },
];
const storage_prefix = 'morvel-freq.reference.';
const rules_key = 'morvel-freq.rules';  // { name, bytes: base64 } of the last rules file

const page = {
  data: null,              // the data file (a File)
  references: new Map(),   // reference file name -> { bytes, from }
  rules: null,             // the rules file: { name, bytes, from }
  previous: null,          // the earlier summary: { name, bytes }
  history: [],             // the earlier periods' summaries: [{ name, bytes }], in the order chosen
  worker_url: null,        // the worker's script, made once from the page's text
  module: null,            // the program's WebAssembly, compiled once (a promise; null inside when it failed)
  result: null,            // { outputs: [{name, lf: Blob, crlf: Blob or null}] } of the last run
  links: [],               // object URLs of the offered downloads
  reading: new Set(),      // reference files still being read
  folder: null,            // the folder the outputs are written to (a FileSystemDirectoryHandle), if chosen
};

function element(id) {
  return document.getElementById(id);
}

function format_size(bytes) {
  return bytes.toLocaleString('en-US') + (bytes === 1 ? ' byte' : ' bytes');
}

// --- Reference files kept in this browser's storage ---

function encode_base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function decode_base64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function load_remembered_references() {
  try {
    const kept = localStorage.getItem(rules_key);
    if (kept !== null) {
      const rules = JSON.parse(kept);
      page.rules = { name: String(rules.name), bytes: decode_base64(rules.bytes), from: 'remembered' };
    }
  } catch (error) {
    // no storage, or what it holds is not a kept rules file: none remembered
  }
  for (const slot of reference_slots) {
    try {
      const kept = localStorage.getItem(storage_prefix + slot.name);
      if (kept !== null) page.references.set(slot.name, { bytes: decode_base64(kept), from: 'remembered' });
    } catch (error) {
      // no storage (turned off in this browser): each visit picks the files anew
    }
  }
}

function remember_reference(name, bytes) {
  try {
    localStorage.setItem(storage_prefix + name, encode_base64(bytes));
  } catch (error) {
    // storage full or turned off: the file serves this visit only
  }
}

function forget_references() {
  try {
    localStorage.removeItem(rules_key);
  } catch (error) {
    // nothing was kept
  }
  page.rules = null;
  element('rules-file').value = '';
  for (const slot of reference_slots) {
    try {
      localStorage.removeItem(storage_prefix + slot.name);
    } catch (error) {
      // nothing was kept
    }
    element(slot.input).value = '';
  }
  page.references.clear();
  show_references();
}

function show_references() {
  for (const slot of reference_slots) {
    const held = page.references.get(slot.name);
    element(slot.note).textContent = !held ? 'none chosen' : `${held.from}, ${format_size(held.bytes.length)}`;
  }
  const rules = page.rules;
  element('rules-note').textContent = !rules ? 'none: no verdict'
    : `${rules.from === 'remembered' ? 'remembered ' : ''}${rules.name}, ${format_size(rules.bytes.length)}`;
  const previous = page.previous;
  element('previous-note').textContent = !previous ? 'none: no comparison'
    : `${previous.name}, ${format_size(previous.bytes.length)}`;
  element('history-note').textContent = !page.history.length ? 'none: no periods at a glance'
    : page.history.map((h) => `${h.name}, ${format_size(h.bytes.length)}`).join('; ');
}

// Reads a chosen file whole; a run started meanwhile waits for it.
function read_chosen_file(file, keep) {
  const reading = file.arrayBuffer().then((buffer) => {
    keep(new Uint8Array(buffer));
    show_references();
  });
  page.reading.add(reading);
  return reading.finally(() => page.reading.delete(reading));
}

function take_rules_file(file) {
  return read_chosen_file(file, (bytes) => {
    page.rules = { name: file.name, bytes, from: file.name };
    try {
      localStorage.setItem(rules_key, JSON.stringify({ name: file.name, bytes: encode_base64(bytes) }));
    } catch (error) {
      // storage full or turned off: the file serves this visit only
    }
  });
}

function take_previous_summary(file) {
  return read_chosen_file(file, (bytes) => {
    page.previous = { name: file.name, bytes };
  });
}

// The earlier periods' summaries, in place of those chosen before.
function take_history_summaries(files) {
  page.history = [];
  return Promise.all([...files].map((file, i) => read_chosen_file(file, (bytes) => {
    page.history[i] = { name: file.name, bytes };
  })));
}

function clear_history_summaries() {
  page.history = [];
  element('history-files').value = '';
  show_references();
}

function clear_previous_summary() {
  page.previous = null;
  element('previous-file').value = '';
  show_references();
}

function take_reference(name, file) {
  return read_chosen_file(file, (bytes) => {
    page.references.set(name, { bytes, from: file.name });
    remember_reference(name, bytes);
  });
}

function take_data_file(file) {
  page.data = file;
  element('data-note').textContent = `${file.name}, ${format_size(file.size)}`;
  show_memory_note();
}

// --- Outputs held in memory ---

// Every output is held in this browser's memory until the page runs again
// or closes. The reports, the overview and the summary stay small beside the
// data file, but the invalid-value list (a row for each value out of its
// range) and the tables (a row for each distinct text) can grow to several
// times its size: a file with an unlisted code in every one-character column
// makes a list nine times as large. A run may take the larger of this and
// the data file's size; a list or tables that could pass it are named
// before the run, with the offer to leave them out.
const memory_allowance = 256 * 1024 * 1024;
const largest_growth = 10;  // bytes of list or tables per byte of data, at the most

function find_outputs_held() {
  const held = [];
  if (!page.data || page.data.size * largest_growth <= Math.max(memory_allowance, page.data.size)) return held;
  if (element('want-invalid-list').checked) held.push({ box: 'want-invalid-list', what: 'the invalid-value list' });
  if (element('want-tables').checked) held.push({ box: 'want-tables', what: 'the frequency tables' });
  return held;
}

function show_memory_note() {
  const held = find_outputs_held();
  element('memory-note').hidden = held.length === 0;
  if (held.length === 0) return;
  const names = join_names(held.map((h) => h.what));
  const held_until = page.folder ? 'as they wait to be written to the folder, which can be slower than the run'
    : 'until the page closes';
  element('memory-text').textContent =
    `For a data file of ${format_size(page.data.size)}, ${names} could grow to several times its size, ` +
    `and this browser holds the outputs in its memory ${held_until}: more than a computer with little memory can give.`;
  element('leave-out').textContent = `Leave out ${names}`;
}

function leave_out_large_outputs() {
  for (const held of find_outputs_held()) element(held.box).checked = false;
  show_memory_note();
}

// Dropped files: those named as a reference file are one, a .json file the
// earlier summary, a .csv file named for rules the rules file, the other the
// data.
async function take_dropped_files(files) {
  for (const file of files) {
    const slot = reference_slots.find((s) => s.name === file.name);
    if (slot) await take_reference(slot.name, file);
    else if (/\.json$/i.test(file.name)) await take_previous_summary(file);
    else if (/rules.*\.csv$/i.test(file.name)) await take_rules_file(file);
    else take_data_file(file);
  }
}

// --- Line ends ---

function wants_crlf() {
  return element('line-ends-crlf').checked;
}

// Every line feed as carriage return + line feed, as a Windows text file
// writes it.
function to_crlf(bytes) {
  let feeds = 0;
  for (let i = 0; i < bytes.length; ++i) if (bytes[i] === 10) ++feeds;
  if (feeds === 0) return bytes;
  const out = new Uint8Array(bytes.length + feeds);
  let j = 0;
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 10) out[j++] = 13;
    out[j++] = bytes[i];
  }
  return out;
}

// The same file with CR LF line ends, made a slice at a time.
async function make_crlf_blob(blob) {
  const parts = [];
  const slice = 1024 * 1024;
  for (let at = 0; at < blob.size; at += slice) {
    parts.push(new Blob([to_crlf(new Uint8Array(await blob.slice(at, at + slice).arrayBuffer()))]));
  }
  return new Blob(parts);
}

function choose_line_ends() {
  const platform = (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || '';
  element(/^win/i.test(platform) ? 'line-ends-crlf' : 'line-ends-lf').checked = true;
}

// --- The run ---

// The local time on this computer, as the program's clock reads it.
function read_clock() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${String(now.getFullYear()).padStart(4, '0')}-${two(now.getMonth() + 1)}-${two(now.getDate())} ` +
         `${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}`;
}

// The outputs' names, as the program names them from a data file's name:
// the name less its last extension, then a suffix per output.
function name_outputs(data_name) {
  const dot = data_name.lastIndexOf('.');
  const base = dot > 0 ? data_name.slice(0, dot) : data_name;
  return {
    foster_care: base + '-foster-care.txt',
    adoption: base + '-adoption.txt',
    invalid_list: base + '-invalid.csv',
    tables: base + '-tables.csv',
    overview: base + '-overview.html',
    summary: base + '-summary.json',
    changes: base + '-changes.csv',
    trend: base + '-trend.csv',
  };
}

// The command line's options for the extra outputs chosen on the page, the
// comparison with the earlier summary and the rules file.
function extra_output_options(names) {
  const options = [];
  if (element('want-invalid-list').checked) options.push('--invalid-list', names.invalid_list);
  if (element('want-tables').checked) options.push('--tables', names.tables);
  if (element('want-overview').checked) options.push('--overview', names.overview);
  if (element('want-summary').checked) options.push('--summary', names.summary);
  if (page.previous) options.push('--compare', page.previous.name, '--changes', names.changes);
  if (page.history.length) {
    for (const h of page.history) options.push('--history', h.name);
    options.push('--trend', names.trend);
  }
  if (page.rules) options.push('--rules', page.rules.name);
  return options;
}

// "a", "a and b", "a, b and c"
function join_names(names) {
  return names.length < 2 ? names.join('') : names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1];
}

// Why the run cannot start with the files chosen (null when it can): a file
// still to choose, or two files of the run's folder under one name.
function find_choice_problem() {
  const missing = [];
  if (!page.data) missing.push('the data file');
  for (const slot of reference_slots) if (!page.references.has(slot.name)) missing.push(slot.name);
  if (missing.length) return `Not started: choose ${join_names(missing)} first.`;
  const taken = new Map(reference_slots.map((s) => [s.name, 'a reference file']));
  const chosen = [['data file', page.data.name, 'the data file']];
  if (page.rules) chosen.push(['rules file', page.rules.name, 'the rules file']);
  if (page.previous) chosen.push(['earlier summary', page.previous.name, 'the earlier summary']);
  for (const h of page.history) chosen.push(['earlier period\'s summary', h.name, 'an earlier period\'s summary']);
  for (const [what, name, as] of chosen) {
    if (taken.has(name)) return `The ${what} may not be named ${name}, as ${taken.get(name)} is: rename it and choose it again.`;
    taken.set(name, as);
  }
  return null;
}

function set_state(state, status) {
  document.body.dataset.run = state;
  if (status === undefined) delete document.body.dataset.status;
  else document.body.dataset.status = String(status);
}

function show_status(text) {
  element('status').textContent = text;
}

function clear_result() {
  for (const url of page.links) URL.revokeObjectURL(url);
  page.links = [];
  page.result = null;
  element('downloads').replaceChildren();
  element('console').textContent = '';
  element('verdict').hidden = true;
  const frame = element('overview');
  frame.hidden = true;
  frame.removeAttribute('srcdoc');
}

// Offers every output for download with the chosen line ends.
async function show_downloads() {
  const crlf = wants_crlf();
  delete document.body.dataset.links;
  const result = page.result;
  if (!result) return;
  const items = [];
  for (const output of result.outputs) {
    if (output.in_folder) {
      const item = document.createElement('li');
      item.textContent = `${output.name} (${format_size(output.size)}), in the folder ${page.folder.name}`;
      items.push(item);
      continue;
    }
    if (crlf && !output.crlf) output.crlf = await make_crlf_blob(output.lf);
    const blob = crlf ? output.crlf : output.lf;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = output.name;
    link.textContent = output.name;
    const item = document.createElement('li');
    item.append(link, ` (${format_size(blob.size)})`);
    items.push(item);
  }
  if (result !== page.result || crlf !== wants_crlf()) return;  // another run or choice since
  for (const url of page.links) URL.revokeObjectURL(url);
  page.links = items.map((item) => item.querySelector('a')).filter((a) => a).map((a) => a.href);
  element('downloads').replaceChildren(...items);
  document.body.dataset.links = result.crlf !== undefined ? 'folder' : crlf ? 'crlf' : 'lf';
}

async function show_overview(outputs, name) {
  const overview = outputs.find((o) => o.name === name);
  if (!overview || !overview.lf) return;
  const frame = element('overview');
  frame.srcdoc = await overview.lf.text();
  frame.hidden = false;
}

// The verdict's lines as the console shows them (each broken rule's FAIL or
// WARN line, then "Verdict: ..."), and what it means in a sentence.
function show_verdict(console_text) {
  const lines = console_text.split('\n').filter((line) => /^(FAIL|WARN)  |^Verdict: /.test(line));
  const verdict = /^Verdict: (PASS|WARN|FAIL) \((\d+) failed/.exec(lines[lines.length - 1] || '');
  if (!verdict) return;
  const failed = Number(verdict[2]);
  const meaning = {
    PASS: 'Fit to send',
    WARN: 'Fit to send, with warnings',
    FAIL: `Not fit to send: ${failed} ${failed === 1 ? 'rule' : 'rules'} failed`,
  };
  element('verdict-meaning').textContent = meaning[verdict[1]];
  element('verdict-lines').textContent = lines.join('\n');
  element('verdict').className = verdict[1].toLowerCase();
  element('verdict').hidden = false;
  document.body.dataset.verdict = verdict[1];
}

async function finish_run(message, started, names, judged, folder_run) {
  const order = [names.foster_care, names.adoption, names.invalid_list, names.tables, names.overview, names.summary,
                 names.changes, names.trend];
  let outputs = message.outputs
    .map((o) => ({ name: o.name, lf: o.blob, crlf: null }))
    .sort((a, b) => order.indexOf(a.name) - order.indexOf(b.name));
  page.result = { outputs };
  if (folder_run) {
    const written = await finish_folder_files(folder_run, message.outputs);
    const sizes = new Map(written.map((w) => [w.name, w.size]));
    outputs = outputs.map((o) => Object.assign(o, { in_folder: true, size: sizes.get(o.name) }));
    page.result = { outputs, crlf: folder_run.crlf };
  }
  const seconds = ((performance.now() - started) / 1000).toFixed(2);
  const console_text = element('console');
  console_text.textContent = new TextDecoder('utf-8').decode(message.console).replace(/^\n+/, '');
  // Status 1 is a run that succeeded with a fail rule broken: every output is
  // in place and the verdict says why.
  const succeeded = message.status === 0 || (judged && message.status === 1);
  console_text.classList.toggle('failed', !succeeded);
  show_status(succeeded ? `Done in ${seconds} s.` : `The run failed (exit status ${message.status & 255}).`);
  if (judged && succeeded) show_verdict(console_text.textContent);
  if (succeeded) await show_overview(outputs, names.overview);
  await show_downloads();
  element('run').disabled = false;
  set_state('done', message.status & 255);
}

// --- The summary's digest, made beside the run ---

function format_hex(bytes) {
  return [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// Starts a worker on the data file's SHA-256; a promise of its hex digits,
// and the worker (to end it when the run needs no digest after all).
function start_digest(data) {
  const worker = new Worker(page.worker_url);
  const digest = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      worker.terminate();
      if (event.data.kind === 'digest') resolve(event.data.hex);
      else reject(new Error(event.data.message));
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the digest\'s worker stopped'));
    };
  });
  digest.catch(() => {});  // a run that fails needs no digest: its failure is the run's to tell
  worker.postMessage({ kind: 'digest', data });
  return { digest, worker };
}

// The summary with the data file's digest in place of the stand-in's, which
// it holds once (as hex digits): the summary as the console program writes it.
async function put_digest_in_summary(outputs, name, digesting, stand_in) {
  const summary = outputs.find((o) => o.name === name);
  if (!summary) {
    digesting.worker.terminate();
    return;
  }
  const hex = await digesting.digest;
  const bytes = new Uint8Array(await summary.blob.arrayBuffer());
  const text = new TextDecoder('latin1').decode(bytes);
  const at = text.indexOf(format_hex(stand_in));
  if (at < 0) throw new Error('the summary holds no digest');
  bytes.set(new TextEncoder().encode(hex), at);
  summary.blob = new Blob([bytes]);
}

// --- Outputs written to a chosen folder ---

// The large outputs (the reports, the list, the tables) come from the worker
// a chunk at a time and go to the folder as they come; each file is replaced
// when it is closed, at the end of a run that made it, and a run that did
// not make it leaves the folder as it was. The others are small and are
// written whole at the end.
function use_output_folder(folder) {
  page.folder = folder;
  element('folder-note').textContent = folder ? `the folder ${folder.name}, as they are made`
    : 'none: the outputs are offered as downloads';
  show_memory_note();
}

async function choose_output_folder() {
  try {
    use_output_folder(await window.showDirectoryPicker({ mode: 'readwrite' }));
  } catch (error) {
    // no folder chosen: as before
  }
}

async function open_folder_file(name) {
  const existed = await page.folder.getFileHandle(name).then(() => true, () => false);
  const file = await page.folder.getFileHandle(name, { create: true });
  return { stream: await file.createWritable(), existed };
}

function write_folder_chunk(run, message) {
  let file = run.files.get(message.id);
  if (!file) {
    file = { name: message.name, size: 0 };
    file.chain = open_folder_file(message.name).then((opened) => Object.assign(file, opened));
    run.files.set(message.id, file);
  }
  const bytes = run.crlf ? to_crlf(message.bytes) : message.bytes;
  file.size += bytes.length;
  file.chain = file.chain.then(() => file.stream.write(bytes));
}

async function write_folder_file(name, blob, crlf) {
  const opened = await open_folder_file(name);
  await opened.stream.write(crlf ? await make_crlf_blob(blob) : blob);
  await opened.stream.close();
}

// Closes each file of an output the run left, drops the others; every
// output is then in the folder: [{ name, size }].
async function finish_folder_files(run, outputs) {
  const kept = new Set(outputs.filter((o) => o.id).map((o) => o.id));
  const written = [];
  for (const [id, file] of run.files) {
    await file.chain;
    if (kept.has(id)) {
      await file.stream.close();
    } else {
      await file.stream.abort();
      if (!file.existed) await page.folder.removeEntry(file.name).catch(() => {});
    }
  }
  for (const output of outputs) {
    const file = output.id ? run.files.get(output.id) : null;
    if (output.id && !file) await write_folder_file(output.name, new Blob([]), false);
    if (!output.id) await write_folder_file(output.name, output.blob, run.crlf);
    written.push({ name: output.name, size: file ? file.size : output.blob ? output.blob.size : 0 });
  }
  return written;
}

function fail_run(text) {
  show_status('The program could not run: ' + text);
  element('run').disabled = false;
  set_state('done', 'error');
}

function show_progress(message) {
  const share = message.size > 0 ? message.read / message.size : 1;
  element('progress').value = share;
  element('progress-note').textContent = `${Math.floor(share * 100)}% of ${format_size(message.size)} read`;
}

// A message of the run's worker: its progress, a chunk for the folder, or
// its end; the run then ends once the summary has its digest.
function take_worker_message(worker, run, message) {
  if (message.kind === 'progress') return show_progress(message);
  if (message.kind === 'chunk') return write_folder_chunk(run.folder_run, message);
  worker.terminate();
  if (message.kind !== 'done') {
    if (run.digesting) run.digesting.worker.terminate();
    return fail_run(message.message);
  }
  const finish = () => finish_run(message, run.started, run.names, run.judged, run.folder_run);
  if (!run.digesting) return finish().catch((error) => fail_run(error.message));
  show_status('Making the data file\'s digest for the summary…');
  return put_digest_in_summary(message.outputs, run.names.summary, run.digesting, run.stand_in)
    .then(finish).catch((error) => fail_run(error.message));
}

async function start_run() {
  clear_result();
  delete document.body.dataset.verdict;
  await Promise.allSettled([...page.reading]);
  const problem = find_choice_problem();
  if (problem) {
    show_status(problem);
    set_state('refused');
    return;
  }
  const data_name = page.data.name;
  const names = name_outputs(data_name);
  const module = await page.module;
  const files = [...page.references].map(([name, held]) => ({ name, bytes: held.bytes }));
  for (const chosen of [page.rules, page.previous, ...page.history]) {
    if (chosen) files.push({ name: chosen.name, bytes: chosen.bytes });
  }
  const judged = page.rules !== null;
  const stand_in = element('want-summary').checked ? crypto.getRandomValues(new Uint8Array(32)) : null;
  const folder_run = page.folder ? { crlf: wants_crlf(), files: new Map() } : null;
  const job = {
    stand_in,
    streamed: folder_run ? [names.foster_care, names.adoption, names.invalid_list, names.tables] : [],
    module,
    data: page.data,
    files,
    clock: read_clock(),
    args: [...extra_output_options(names), '--', data_name, names.foster_care, names.adoption],
    outputs: Object.values(names),
  };
  element('run').disabled = true;
  element('progress').value = 0;
  element('progress-note').textContent = '';
  show_status('Counting…');
  set_state('running');
  const run = { started: performance.now(), names, judged, folder_run, stand_in };
  run.digesting = stand_in ? start_digest(page.data) : null;
  const worker = new Worker(page.worker_url);
  worker.onmessage = (event) => take_worker_message(worker, run, event.data);
  worker.onerror = (event) => {
    worker.terminate();
    if (run.digesting) run.digesting.worker.terminate();
    fail_run(event.message || 'the worker stopped');
  };
  worker.postMessage(job);
}

// --- Setting up ---

// Compiles the program's WebAssembly, which the worker's script holds inlined,
// once for every run: each run's worker then starts at once, with the code
// the browser has optimised in the runs before. Without it (a module that
// cannot be found or compiled here), each worker compiles its own.
function compile_program(source) {
  const inlined = /"data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)"/.exec(source);
  if (!inlined) return Promise.resolve(null);
  return WebAssembly.compile(decode_base64(inlined[1])).catch(() => null);
}

function set_up() {
  const source = element('worker-source').textContent;
  page.worker_url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  page.module = compile_program(source);
  load_remembered_references();
  show_references();
  choose_line_ends();
  element('data-file').addEventListener('change', (event) => {
    if (event.target.files.length) take_data_file(event.target.files[0]);
  });
  for (const slot of reference_slots) {
    element(slot.input).addEventListener('change', (event) => {
      if (event.target.files.length) take_reference(slot.name, event.target.files[0]);
    });
  }
  element('rules-file').addEventListener('change', (event) => {
    if (event.target.files.length) take_rules_file(event.target.files[0]);
  });
  element('previous-file').addEventListener('change', (event) => {
    if (event.target.files.length) take_previous_summary(event.target.files[0]);
  });
  element('forget').addEventListener('click', forget_references);
  element('leave-out').addEventListener('click', leave_out_large_outputs);
  element('folder-choose').hidden = typeof window.showDirectoryPicker !== 'function';
  element('folder-choose').addEventListener('click', choose_output_folder);
  element('folder-forget').addEventListener('click', () => use_output_folder(null));
  use_output_folder(null);
  for (const id of ['want-invalid-list', 'want-tables']) element(id).addEventListener('change', show_memory_note);
  element('previous-clear').addEventListener('click', clear_previous_summary);
  element('history-files').addEventListener('change', (event) => {
    if (event.target.files.length) take_history_summaries(event.target.files);
  });
  element('history-clear').addEventListener('click', clear_history_summaries);
  for (const id of ['line-ends-lf', 'line-ends-crlf']) element(id).addEventListener('change', show_downloads);
  element('run').addEventListener('click', start_run);
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    take_dropped_files([...event.dataTransfer.files]);
  });
  set_state('ready');
}

set_up();
