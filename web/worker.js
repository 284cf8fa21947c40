// The page's Web Worker: one run of the program, then the page ends it.
// This text follows the program's module (createMorvelCore) and hash-wasm's
// SHA-256 (hashwasm.createSHA256) in the worker's script.
//
// The page posts one message:
//   { module: WebAssembly.Module or null, data: File, files: [{name, bytes: Uint8Array}]
//     (the reference files, and the rules file and the earlier summary when chosen),
//     clock: "YYYY-MM-DD HH:MM:SS", args: [...command line], outputs: [names] }
// and gets back messages
//   { kind: 'progress', read, size }  how far the data file has been read
//   { kind: 'done', status, console, outputs: [{name, blob} or {name, id}] }
//                                     the run's exit status, its console bytes, and
//                                     each output found after the run
//   { kind: 'failed', message }       the program could not be started.
// With a summary, the page makes the data file's digest in a second worker
// while this one runs: the job then holds stand_in, 32 random bytes that the
// run's digest gives in place of the data file's, and the page puts the
// real digest in their place in the summary. That worker gets
//   { kind: 'digest', data: File } and posts { kind: 'digest', hex }.
'use strict';

// The run needs no network: the worker has none to use. (This also keeps
// the module from fetching its own inlined WebAssembly as a data: URL.)
for (const name of ['fetch', 'XMLHttpRequest', 'WebSocket', 'EventSource', 'importScripts']) self[name] = undefined;

const data_folder = '/data';  // the data file, read in slices from the user's File
const run_folder = '/run';    // the working folder: reference files and outputs, in memory

// Each read of the File through the browser costs far more than the bytes
// it brings, so the data file is read in windows of this many bytes, from
// which the program's smaller reads are served: one window at a time is
// held, never the whole file.
const window_size = 16 * 1024 * 1024;

// Serves the reads of the data file from a window, and posts how far the
// run has read it, at most once per per cent.
function read_in_windows(fs) {
  const ops = fs.filesystems.WORKERFS.stream_ops;
  const reader = new FileReaderSync();
  let reported = -1;
  ops.read = function (stream, buffer, offset, length, position) {
    const file = stream.node.contents;
    const end = Math.min(position + length, file.size);
    if (end <= position) return 0;
    const held = stream.read_window;
    if (!held || position < held.start || end > held.start + held.bytes.length) {
      const last = Math.min(position + Math.max(window_size, length), file.size);
      stream.read_window = { start: position, bytes: new Uint8Array(reader.readAsArrayBuffer(file.slice(position, last))) };
    }
    const window = stream.read_window;
    buffer.set(window.bytes.subarray(position - window.start, end - window.start), offset);
    const share = Math.floor((end * 100) / file.size);
    if (share !== reported) {
      reported = share;
      postMessage({ kind: 'progress', read: end, size: file.size });
    }
    return end - position;
  };
}

// What the program writes to a file is kept in Blobs, the browser's store
// for file data, a chunk of this many bytes at a time, through one buffer per
// file: the worker holds no output whole. The program writes its files from
// start to end; any other write, or a read of such a file, fails as an
// input/output error.
const chunk_size = 1024 * 1024;
const io_error = 29;  // EIO

// With a folder chosen on the page (job.streamed: the outputs' names that
// go there), each chunk of such an output goes to the page instead, which
// writes it to the folder: { kind: 'chunk', id, name, bytes }.
let streamed = [];
let streams_started = 0;

function store_written_chunk(node) {
  const out = node.written;
  if (out.used === 0) return;
  if (out.stream_id) {
    const bytes = out.chunk.slice(0, out.used);
    postMessage({ kind: 'chunk', id: out.stream_id, name: out.name, bytes }, [bytes.buffer]);
  } else {
    out.parts.push(new Blob([out.chunk.subarray(0, out.used)]));
  }
  out.used = 0;
}

// The name an output is written under at the end: the program writes it as
// ".NAME.morvel-XXXXXX" beside it.
function start_written_file(node) {
  const temporary = /^\.(.+)\.morvel-[A-Za-z0-9]{6}$/.exec(node.name);
  const name = temporary ? temporary[1] : node.name;
  const stream_id = streamed.includes(name) ? ++streams_started : 0;
  node.written = { parts: [], chunk: new Uint8Array(chunk_size), used: 0, name, stream_id };
}

function keep_written_files(fs) {
  const memfs = fs.filesystems.MEMFS;
  const ops = memfs.ops_table.file.stream;
  const read = ops.read;
  ops.write = function (stream, buffer, offset, length, position) {
    const node = stream.node;
    if (!node.written) start_written_file(node);
    if (position !== node.usedBytes || node.contents) throw new fs.ErrnoError(io_error);
    const out = node.written;
    let from = offset;
    const end = offset + length;
    while (from < end) {
      const part = Math.min(end - from, chunk_size - out.used);
      out.chunk.set(buffer.subarray(from, from + part), out.used);
      out.used += part;
      from += part;
      if (out.used === chunk_size) store_written_chunk(node);
    }
    node.usedBytes += length;
    node.timestamp = Date.now();
    return length;
  };
  ops.read = function (stream, ...rest) {
    if (stream.node.written) throw new fs.ErrnoError(io_error);
    return read.call(this, stream, ...rest);
  };
}

function prepare_files(fs, job) {
  fs.mkdir(data_folder);
  fs.mount(fs.filesystems.WORKERFS, { files: [job.data] }, data_folder);
  fs.mkdir(run_folder);
  for (const file of job.files) fs.writeFile(run_folder + '/' + file.name, file.bytes);
  // The data file appears in the working folder under its own name, so that
  // the reports name it as the console program's would.
  fs.symlink(data_folder + '/' + job.data.name, run_folder + '/' + job.data.name);
  fs.chdir(run_folder);
  read_in_windows(fs);
  keep_written_files(fs);
}

// Every output found under its name after the run, as one Blob; a file the
// page put there (an earlier summary named as this run's) is none.
function collect_outputs(fs, names, inputs) {
  const outputs = [];
  for (const name of names) {
    if (inputs.some((input) => input.name === name)) continue;
    const found = fs.analyzePath(run_folder + '/' + name);
    if (!found.exists) continue;
    const node = found.object;
    if (node.written) store_written_chunk(node);
    if (node.written && node.written.stream_id) outputs.push({ name, id: node.written.stream_id });
    else outputs.push({ name, blob: new Blob(node.written ? node.written.parts : []) });
  }
  return outputs;
}

// A hasher for the run's digest: hash-wasm's, or with a stand-in, one that
// takes the bytes and gives the stand-in. None where hash-wasm cannot run.
async function make_sha256_hashers(stand_in) {
  try {
    const hasher = await self.hashwasm.createSHA256();
    if (!stand_in) return [hasher];
    return [{ init() {}, update() {}, digest: () => stand_in }];
  } catch (error) {
    return [];
  }
}

// The data file's SHA-256, read in windows as a run reads it.
async function digest_data_file(file) {
  const hasher = await self.hashwasm.createSHA256();
  hasher.init();
  const reader = new FileReaderSync();
  for (let at = 0; at < file.size; at += window_size) {
    hasher.update(new Uint8Array(reader.readAsArrayBuffer(file.slice(at, at + window_size))));
  }
  postMessage({ kind: 'digest', hex: hasher.digest('hex') });
}

async function run_job(job) {
  const console_bytes = [];
  const options = {
    noInitialRun: true,
    // The run summary's digest of the data file (platform_browser.cpp): made
    // here, as hash-wasm makes its hashers asynchronously and the run cannot
    // wait. Without one, a run with a summary ends with the summary's open
    // message, as the console program's does without a digest.
    morvelSha256Hashers: await make_sha256_hashers(job.stand_in),
    preRun: [
      (module) => {
        module.ENV.MORVEL_RUN_CLOCK = job.clock;
        // Standard input is empty; standard output and error are kept, byte
        // by byte, in the order written.
        module.FS.init(() => null, (c) => console_bytes.push(c), (c) => console_bytes.push(c));
      },
    ],
  };
  if (job.module) {
    // The page's compiled program, in place of the one inlined here.
    options.instantiateWasm = (imports, receive) => {
      WebAssembly.instantiate(job.module, imports).then((instance) => receive(instance, job.module));
      return {};
    };
  }
  streamed = job.streamed || [];
  const core = await createMorvelCore(options);
  prepare_files(core.FS, job);
  const status = core.callMain(job.args);
  const outputs = collect_outputs(core.FS, job.outputs, job.files);
  postMessage({ kind: 'done', status, console: new Uint8Array(console_bytes), outputs });
}

onmessage = (event) => {
  const job = event.data;
  const work = job.kind === 'digest' ? digest_data_file(job.data) : run_job(job);
  work.catch((error) => postMessage({ kind: 'failed', message: String(error) }));
};
