// The page: takes the data file and the two reference files, runs the
// program in a Web Worker, shows the overview and offers every output.
'use strict';

const reference_slots = [
  { name: 'elements_race', input: 'elements-file', note: 'elements-note' },
  { name: 'county_names', input: 'counties-file', note: 'counties-note' },
];
const storage_prefix = 'morvel-freq.reference.';

const page = {
  data: null,              // the data file (a File)
  references: new Map(),   // reference file name -> { bytes, from }
  worker_url: null,        // the worker's script, made once from the page's text
  module: null,            // the program's WebAssembly, compiled once (a promise; null inside when it failed)
  result: null,            // { outputs: [{name, lf: Blob, crlf: Blob or null}] } of the last run
  links: [],               // object URLs of the offered downloads
  reading: new Set(),      // reference files still being read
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
    element(slot.note).textContent = !held
      ? 'none chosen'
      : `${held.from === 'remembered' ? 'remembered' : held.from}, ${format_size(held.bytes.length)}`;
  }
}

// Reads a reference file; a run started meanwhile waits for it.
function take_reference(name, file) {
  const reading = file.arrayBuffer().then((buffer) => {
    const bytes = new Uint8Array(buffer);
    page.references.set(name, { bytes, from: file.name });
    remember_reference(name, bytes);
    show_references();
  });
  page.reading.add(reading);
  return reading.finally(() => page.reading.delete(reading));
}

function take_data_file(file) {
  page.data = file;
  element('data-note').textContent = `${file.name}, ${format_size(file.size)}`;
}

// Dropped files: those named as a reference file are one, the other the data.
async function take_dropped_files(files) {
  for (const file of files) {
    const slot = reference_slots.find((s) => s.name === file.name);
    if (slot) await take_reference(slot.name, file);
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
  };
}

// The command line's options for the extra outputs chosen on the page.
function extra_output_options(names) {
  const options = [];
  if (element('want-invalid-list').checked) options.push('--invalid-list', names.invalid_list);
  if (element('want-tables').checked) options.push('--tables', names.tables);
  if (element('want-overview').checked) options.push('--overview', names.overview);
  return options;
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
  page.links = items.map((item) => item.querySelector('a').href);
  element('downloads').replaceChildren(...items);
  document.body.dataset.links = crlf ? 'crlf' : 'lf';
}

async function show_overview(outputs, name) {
  const overview = outputs.find((o) => o.name === name);
  if (!overview) return;
  const frame = element('overview');
  frame.srcdoc = await overview.lf.text();
  frame.hidden = false;
}

async function finish_run(message, started, names) {
  const seconds = ((performance.now() - started) / 1000).toFixed(2);
  const order = [names.foster_care, names.adoption, names.invalid_list, names.tables, names.overview];
  const outputs = message.outputs
    .map((o) => ({ name: o.name, lf: o.blob, crlf: null }))
    .sort((a, b) => order.indexOf(a.name) - order.indexOf(b.name));
  page.result = { outputs };
  const console_text = element('console');
  console_text.textContent = new TextDecoder('utf-8').decode(message.console).replace(/^\n+/, '');
  console_text.classList.toggle('failed', message.status !== 0);
  show_status(message.status === 0 ? `Done in ${seconds} s.` : `The run failed (exit status ${message.status & 255}).`);
  if (message.status === 0) await show_overview(outputs, names.overview);
  await show_downloads();
  element('run').disabled = false;
  set_state('done', message.status & 255);
}

function fail_run(text) {
  show_status('The program could not run: ' + text);
  element('run').disabled = false;
  set_state('done', 'error');
}

async function start_run() {
  clear_result();
  await Promise.allSettled([...page.reading]);
  if (!page.data) {
    show_status('Choose the data file first.');
    return;
  }
  const data_name = page.data.name;
  if (reference_slots.some((s) => s.name === data_name)) {
    show_status(`The data file may not be named ${data_name}, as a reference file is: rename it and choose it again.`);
    return;
  }
  const names = name_outputs(data_name);
  const module = await page.module;
  const job = {
    module,
    data: page.data,
    references: [...page.references].map(([name, held]) => ({ name, bytes: held.bytes })),
    clock: read_clock(),
    args: [...extra_output_options(names), '--', data_name, names.foster_care, names.adoption],
    outputs: Object.values(names),
  };
  element('run').disabled = true;
  element('progress').value = 0;
  element('progress-note').textContent = '';
  show_status('Counting…');
  set_state('running');
  const started = performance.now();
  const worker = new Worker(page.worker_url);
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.kind === 'progress') {
      const share = message.size > 0 ? message.read / message.size : 1;
      element('progress').value = share;
      element('progress-note').textContent = `${Math.floor(share * 100)}% of ${format_size(message.size)} read`;
      return;
    }
    worker.terminate();
    if (message.kind === 'done') finish_run(message, started, names);
    else fail_run(message.message);
  };
  worker.onerror = (event) => {
    worker.terminate();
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
  element('forget').addEventListener('click', forget_references);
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
