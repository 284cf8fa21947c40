// The page's Web Worker: one run of the program, then the page ends it.
// This text follows the program's module (createMorvelCore) in the worker's
// script.
//
// The page posts one message:
//   { data: File, references: [{name, bytes: Uint8Array}], clock: "YYYY-MM-DD HH:MM:SS",
//     args: [...command line], outputs: [names] }
// and gets back messages
//   { kind: 'progress', read, size }   while the data file is read
//   { kind: 'done', status, console, outputs: [{name, bytes}] }
//   { kind: 'failed', message }        when the program could not be started.
'use strict';

// The run needs no network: the worker has none to use. (This also keeps
// the module from fetching its own inlined WebAssembly as a data: URL.)
for (const name of ['fetch', 'XMLHttpRequest', 'WebSocket', 'EventSource', 'importScripts']) self[name] = undefined;

const data_folder = '/data';  // the data file, read in slices from the user's File
const run_folder = '/run';    // the working folder: reference files and outputs, in memory

// Posts how far the run has read the data file, at most once per per cent.
function watch_reading(fs, size) {
  const ops = fs.filesystems.WORKERFS.stream_ops;
  const read = ops.read;
  let reported = -1;
  ops.read = function (stream, buffer, offset, length, position) {
    const got = read.call(this, stream, buffer, offset, length, position);
    const share = size > 0 ? Math.floor(((position + got) * 100) / size) : 100;
    if (share !== reported) {
      reported = share;
      postMessage({ kind: 'progress', read: position + got, size });
    }
    return got;
  };
}

function prepare_files(fs, job) {
  fs.mkdir(data_folder);
  fs.mount(fs.filesystems.WORKERFS, { files: [job.data] }, data_folder);
  fs.mkdir(run_folder);
  for (const reference of job.references) fs.writeFile(run_folder + '/' + reference.name, reference.bytes);
  // The data file appears in the working folder under its own name, so that
  // the reports name it as the console program's would.
  fs.symlink(data_folder + '/' + job.data.name, run_folder + '/' + job.data.name);
  fs.chdir(run_folder);
  watch_reading(fs, job.data.size);
}

function collect_outputs(fs, names) {
  const outputs = [];
  for (const name of names) {
    const path = run_folder + '/' + name;
    if (fs.analyzePath(path).exists) outputs.push({ name, bytes: fs.readFile(path) });
  }
  return outputs;
}

async function run_job(job) {
  const console_bytes = [];
  const core = await createMorvelCore({
    noInitialRun: true,
    preRun: [
      (module) => {
        module.ENV.MORVEL_RUN_CLOCK = job.clock;
        // Standard input is empty; standard output and error are kept, byte
        // by byte, in the order written.
        module.FS.init(() => null, (c) => console_bytes.push(c), (c) => console_bytes.push(c));
      },
    ],
  });
  prepare_files(core.FS, job);
  const status = core.callMain(job.args);
  const outputs = collect_outputs(core.FS, job.outputs);
  postMessage(
    { kind: 'done', status, console: new Uint8Array(console_bytes), outputs },
    outputs.map((o) => o.bytes.buffer),
  );
}

onmessage = (event) => {
  run_job(event.data).catch((error) => postMessage({ kind: 'failed', message: String(error) }));
};
