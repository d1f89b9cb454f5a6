// Per-call time of an evaluation from Node through the JavaScript package (bindings/js)
// against a child_process.spawnSync of the native executable, same arguments, same run;
// and, to show what the package adds, the module's vintrel_evaluate alone on arguments
// laid out once:
//
//   node bindings/js/bench/js_evaluate.mjs [--cpu] [--against other/api.js] [path/to/vintrel]
//                                                     (default build/release/vintrel)
//
// Needs the package built (cmake --workflow --preset wasm; npm run build in bindings/js).
// Each figure is the median of 15 rounds; a round times a loop of calls (the package, the
// module) or of spawns (the executable) and divides by their number. Prints a Markdown
// table.
//
// --against measures another version of the package's lib/api.js beside this one, over
// its own instance of the same module, their rounds taken in turn, so that a change is
// measured before and after in one run on a machine whose load varies:
//
//   git show HEAD~1:bindings/js/lib/api.js > /tmp/api-before.js
//   node bindings/js/bench/js_evaluate.mjs --against /tmp/api-before.js
//
// --cpu times the calls in process by the process's CPU time (user and system) instead of
// the clock: on a machine shared with other work a round then leaves out the time spent
// waiting for a core. The spawns are still timed by the clock (their time is the child's).
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const { loadSync } = await import(join(repository, 'bindings', 'js', 'lib', 'node.mjs'));
const options = process.argv.slice(2);
const cpuAt = options.indexOf('--cpu');
const cpu = cpuAt !== -1;
if (cpu) options.splice(cpuAt, 1);
const againstAt = options.indexOf('--against');
const against = againstAt === -1 ? null : options.splice(againstAt, 2)[1];
if (against === undefined) {
  console.error('--against needs a file: another version of bindings/js/lib/api.js');
  process.exit(2);
}
const program = resolve(options[0] ?? join(repository, 'build', 'release', 'vintrel'));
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
const ROUNDS = 15;

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Nanoseconds since some start: by the clock, or of the process's CPU time.
const clockTime = () => Number(process.hrtime.bigint());
const cpuTime = () => {
  const { user, system } = process.cpuUsage();
  return (user + system) * 1000;
};
const inProcessTime = cpu ? cpuTime : clockTime;

// The median time of one call of each function in turn: each round times every one of them.
function perCall(calls, now, ...functions) {
  const rounds = functions.map(() => []);
  for (let round = 0; round < ROUNDS; round++) {
    functions.forEach((once, k) => {
      const start = now();
      for (let i = 0; i < calls; i++) once();
      rounds[k].push((now() - start) / calls);
    });
  }
  return rounds.map(median);
}

const vintrel = loadSync();
let sink = 0;

const wasmFile = join(repository, 'bindings', 'js', 'lib', 'vintrel.wasm');
const compiled = new WebAssembly.Module(readFileSync(wasmFile));
const other = against === null ? null
  : (await import(pathToFileURL(resolve(against)).href)).wrapInstance(new WebAssembly.Instance(compiled, {}));

// The module by itself: the arguments and their pointers written once above
// vintrel_scratch(), then only the call, into a buffer of 4 KB.
const { exports } = new WebAssembly.Instance(compiled, {});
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
  const packages = [() => { sink += vintrel.evaluate(argv).status; }];
  if (other !== null) {
    const theirs = other.evaluate(argv);
    if (Buffer.compare(Buffer.from(theirs.bytes), expected.stdout) !== 0 || theirs.status !== expected.status) {
      console.error(`${label}: ${against} and the executable disagree`);
      process.exit(1);
    }
    packages.push(() => { sink += other.evaluate(argv).status; });
  }
  perCall(200000, inProcessTime, ...packages);  // warm-up: the optimising compiler
  const [inProcess, otherInProcess] = perCall(200000, inProcessTime, ...packages);
  const call = moduleCall(argv);
  perCall(200000, inProcessTime, () => { sink += call(); });
  const [moduleAlone] = perCall(200000, inProcessTime, () => { sink += call(); });
  const [spawned] = perCall(100, clockTime, () => { sink += spawnSync(program, argv, { env: {} }).status; });
  rows.push(`| \`${label}\` | ${(inProcess / 1000).toFixed(3)} µs | ` +
            (other === null ? '' : `${(otherInProcess / 1000).toFixed(3)} µs | `) +
            `${(moduleAlone / 1000).toFixed(3)} µs | ` +
            `${(spawned / 1000).toFixed(0)} µs | ${Math.round(spawned / inProcess).toLocaleString('en')} |`);
}

console.log(`Node ${process.version}, ${program}${cpu ? '; calls in process timed by CPU time' : ''}`);
console.log(`| Arguments | Package, per call | ${other === null ? '' : `Package from ${against} | `}` +
            'The module\'s call alone | spawnSync of the executable | Ratio (spawn / package) |');
console.log(`|---|---:|${other === null ? '' : '---:|'}---:|---:|---:|`);
console.log(rows.join('\n'));
if (sink < 0) console.log(sink);
