// The JavaScript face of bench/faces.sh, one round, in the process's CPU time per call:
//
//   js        vintrel.evaluate(row) of the package (bindings/js) for each row
//   js floor  the same loop over the floor: each argument written into the module's memory
//             (a short ASCII string unit by unit, any other by TextEncoder.encodeInto) with
//             its NUL and its pointer, and the bytes of an answer line read back from there
//             into a string by TextDecoder; what any face over the module must do
//   js module the arguments written as the floor writes them and the module's
//             vintrel_evaluate called on them, nothing read back: with the floor, it shows
//             what the evaluation costs as WebAssembly
//
// The rows are the workload's records as arrays of strings. Prints face TAB workload TAB
// ns. Each way runs over the rows untimed first (at least WARM_CALLS calls), so that the
// optimising compiler has done its work before the timed pass.
//
//   node bindings/js/bench/faces_js.mjs WORKLOAD...
import { readFileSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const { loadSync } = await import(join(repository, 'bindings', 'js', 'lib', 'node.mjs'));
const vintrel = loadSync();

const SHORT_STRING = 32;
const WARM_CALLS = 200000;
const ANSWER = new TextEncoder().encode('result=12&copyright=Brellwin');

// An instance of the package's module of its own, for the floor.
const wasm = new WebAssembly.Module(readFileSync(join(repository, 'bindings', 'js', 'lib', 'vintrel.wasm')));
const { exports } = new WebAssembly.Instance(wasm, {});
const base = exports.vintrel_scratch();
const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
exports.memory.grow(16);  // room for the longest record; the floor never grows it
const bytes = new Uint8Array(exports.memory.buffer);
const words = new Int32Array(exports.memory.buffer);
bytes.set(ANSWER, base + 8192);

// Writes the arguments and their pointers from base up; returns where the line may go.
function layOut(argv) {
  const count = argv.length;
  let position = base + 4 * count + 4;
  for (let i = 0; i < count; i++) {
    const value = argv[i];
    words[(base >>> 2) + i] = position;
    let k = 0;
    if (value.length <= SHORT_STRING) {
      for (; k < value.length; k++) {
        const unit = value.charCodeAt(k);
        if (unit >= 0x80) break;
        bytes[position + k] = unit;
      }
    }
    if (k < value.length) {
      position += k + encoder.encodeInto(value.slice(k), bytes.subarray(position + k)).written;
    } else {
      position += k;
    }
    bytes[position++] = 0;
  }
  return position;
}

function floor(argv) {
  layOut(argv);
  return decoder.decode(bytes.subarray(base + 8192, base + 8192 + ANSWER.length));
}

function moduleCall(argv) {
  const line = layOut(argv);
  return exports.vintrel_evaluate(argv.length, base, line, base + 8192 - line, base + 4 * argv.length);
}

function unescape(field) {
  return field.split('\\\\').map((part) => part.replaceAll('\\t', '\t').replaceAll('\\n', '\n')
    .replaceAll('\\r', '\r')).join('\\');
}

function rowsOf(path) {
  const lines = readFileSync(path, 'utf8').split('\n');
  lines.pop();
  return lines.map((line) => line.split('\t').map(unescape));
}

const cpuNs = () => {
  const { user, system } = process.cpuUsage();
  return (user + system) * 1000;
};

let sink = 0;
const ways = [
  ['js', (rows) => { for (const row of rows) sink += vintrel.evaluate(row).status; }],
  ['js floor', (rows) => { for (const row of rows) sink += floor(row).length; }],
  ['js module', (rows) => { for (const row of rows) sink += moduleCall(row); }],
];
for (const path of process.argv.slice(2)) {
  const name = basename(path).split('.')[0];
  const rows = rowsOf(path);
  for (const [face, work] of ways) {
    for (let calls = 0; calls < WARM_CALLS; calls += rows.length) work(rows);
    const start = cpuNs();
    work(rows);
    console.log(`${face}\t${name}\t${((cpuNs() - start) / rows.length).toFixed(2)}`);
  }
}
if (sink < 0) console.log(sink);
