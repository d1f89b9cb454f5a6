// Per-call time of an evaluation from Node through the JavaScript package (bindings/js)
// against a child_process.spawnSync of the native executable, same arguments, same run;
// and, to show what the package adds, the module's vintrel_evaluate alone on arguments
// laid out once:
//
//   node bench/js_evaluate.mjs [path/to/vintrel]      (default build/release/vintrel)
//
// Needs the package built (cmake --workflow --preset wasm; npm run build in bindings/js).
// Each figure is the median of 7 rounds; a round times a loop of calls (the package, the
// module) or of spawns (the executable) and divides by their number. Prints a Markdown
// table.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { loadSync } = await import(join(repository, 'bindings', 'js', 'lib', 'node.mjs'));
const program = resolve(process.argv[2] ?? join(repository, 'build', 'release', 'vintrel'));
if (!existsSync(program)) {
  console.error(`no executable at ${program}: cmake --workflow --preset release, or name one`);
  process.exit(2);
}

// The vectors of bench/library_bench.cpp.
const VECTORS = [
  ['gt 10 9.5 bigger yes no', ['gt', '10', '9.5', 'bigger', 'yes', 'no']],
  ['+ 7 5', ['+', '7', '5']],
  ['lt <300 digits> 1e300', ['lt', '1234567890'.repeat(30), '1e300']],
];
const ROUNDS = 7;

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

function perCall(calls, once) {
  const rounds = [];
  for (let round = 0; round < ROUNDS; round++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < calls; i++) once();
    rounds.push(Number(process.hrtime.bigint() - start) / calls);
  }
  return median(rounds);
}

const vintrel = loadSync();
let sink = 0;

// The module by itself: the arguments and their pointers written once above
// vintrel_scratch(), then only the call, into a buffer of 4 KB.
const wasmFile = join(repository, 'bindings', 'js', 'lib', 'vintrel.wasm');
const { exports } = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(wasmFile)), {});
function moduleCall(argv) {
  const base = exports.vintrel_scratch();
  const view = new DataView(exports.memory.buffer);
  const memory = new Uint8Array(exports.memory.buffer);
  let at = base + 4 * argv.length + 4;
  argv.forEach((text, i) => {
    view.setUint32(base + 4 * i, at, true);
    at += new TextEncoder().encodeInto(`${text}\0`, memory.subarray(at)).written;
  });
  const status = base + 4 * argv.length;
  return () => exports.vintrel_evaluate(argv.length, base, at, 4096, status);
}
const rows = [];
for (const [label, argv] of VECTORS) {
  const expected = spawnSync(program, argv, { env: {} });
  const result = vintrel.evaluate(argv);
  if (Buffer.compare(Buffer.from(result.bytes), expected.stdout) !== 0 || result.status !== expected.status) {
    console.error(`${label}: the package and the executable disagree`);
    process.exit(1);
  }
  perCall(200000, () => { sink += vintrel.evaluate(argv).status; });  // warm-up: the optimising compiler
  const inProcess = perCall(200000, () => { sink += vintrel.evaluate(argv).status; });
  const call = moduleCall(argv);
  perCall(200000, () => { sink += call(); });
  const moduleAlone = perCall(200000, () => { sink += call(); });
  const spawned = perCall(200, () => { sink += spawnSync(program, argv, { env: {} }).status; });
  rows.push(`| \`${label}\` | ${(inProcess / 1000).toFixed(3)} µs | ${(moduleAlone / 1000).toFixed(3)} µs | ` +
            `${(spawned / 1000).toFixed(0)} µs | ${Math.round(spawned / inProcess).toLocaleString('en')} |`);
}

console.log(`Node ${process.version}, ${program}`);
console.log('| Arguments | Package, per call | The module\'s call alone | spawnSync of the executable | Ratio (spawn / package) |');
console.log('|---|---:|---:|---:|---:|');
console.log(rows.join('\n'));
if (sink < 0) console.log(sink);
