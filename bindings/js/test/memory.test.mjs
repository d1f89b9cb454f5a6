// The module's memory from the JavaScript side: every argument is copied whole or the call
// is refused, whatever the size of the memory, the engine's TextEncoder or another thread
// do; the memory stays below the package's limit, and when it cannot grow the error says so.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { Worker } from 'node:worker_threads';

import { wrapInstance } from '../lib/api.js';
import { moduleFile } from './support.mjs';

const SUFFIX = '&copyright=Brellwin';
const PAGE_SIZE = 65536;

function newInstance() {
  return new WebAssembly.Instance(new WebAssembly.Module(readFileSync(moduleFile())), {});
}

// Strings of each kind that TextEncoder copies (longer than a few units, or not ASCII),
// and the lines the executable gives for them.
const long = 'grü\u00dfe \u20ac \u{1F600} '.repeat(40);
const ROWS = [
  [['equals', 'x'.repeat(40), 'y'.repeat(40)], `result=false${SUFFIX}`, 0],
  [['equals', 'x'.repeat(40), 'x'.repeat(40)], `result=true${SUFFIX}`, 1],
  [['assign', '\u00e9', 'v'], `v=\u00e9${SUFFIX}`, 0],
  [['assign', long, 'name'.repeat(20)], `${'name'.repeat(20)}=${long}${SUFFIX}`, 0],
  [['gt', '1'.repeat(60), '9'.repeat(59), '\u00e9', 'yes', 'no'], `\u00e9=yes${SUFFIX}`, 1],
];

function checkRows(evaluator, how) {
  for (const [argv, line, status] of ROWS) {
    const result = evaluator.evaluate(argv);
    assert.equal(result.line, line, `${how}: ${argv[0]} ${argv[1].slice(0, 12)}`);
    assert.equal(result.status, status, `${how}: ${argv[0]} ${argv[1].slice(0, 12)}`);
  }
}

test('past 2 GiB of module memory, long and non-ASCII strings are still copied whole', () => {
  // Growing reserves address space only: the pages that are never written cost nothing.
  const instance = newInstance();
  const evaluator = wrapInstance(instance);
  const { memory } = instance.exports;
  memory.grow(Math.ceil((2 ** 31 + 2 ** 24 - memory.buffer.byteLength) / PAGE_SIZE));
  assert.ok(memory.buffer.byteLength > 2 ** 31 + 2 ** 23);
  checkRows(evaluator, 'memory past 2 GiB');
});

test('a TextEncoder that fails on a long destination or reads short gives no wrong line', () => {
  const evaluator = wrapInstance(newInstance());
  const { encodeInto } = TextEncoder.prototype;
  try {
    // An engine that writes nothing into a destination longer than the string can need
    // (Node 20 does so from 2 GiB on): the destination must be bounded.
    TextEncoder.prototype.encodeInto = function (source, destination) {
      return destination.length > 3 * source.length ? { read: 0, written: 0 } : encodeInto.call(this, source, destination);
    };
    checkRows(evaluator, 'bounded destination');
    // An engine that stops half-way: refused, not evaluated on half an argument. Strings
    // of at most 32 units are encoded without it, so rows of such strings still evaluate.
    TextEncoder.prototype.encodeInto = function (source, destination) {
      return encodeInto.call(this, source, destination.subarray(0, source.length >> 1));
    };
    for (const [argv, line] of ROWS) {
      if (argv.every((text) => text.length <= 32)) {
        assert.equal(evaluator.evaluate(argv).line, line, argv[0]);
        continue;
      }
      assert.throws(() => evaluator.evaluate(argv), (error) => error instanceof Error &&
                    /^vintrel: TextEncoder\.encodeInto copied \d+ of the \d+ UTF-16 units of argument \d/.test(error.message),
                    argv[0]);
    }
  } finally {
    TextEncoder.prototype.encodeInto = encodeInto;
  }
  checkRows(evaluator, 'after the refusals');
});

test('arguments that need more than 1 GiB of module memory are a RangeError naming vintrel, and nothing grows', () => {
  // Neither argument is ever read: a repeated string is not flattened until it is, and
  // the pages of a new Uint8Array are not touched until they are.
  const instance = newInstance();
  const evaluator = wrapInstance(instance);
  const size = instance.exports.memory.buffer.byteLength;
  const half = 'a'.repeat(2 ** 28);
  for (const argv of [['assign', new Uint8Array(1.1e9), 'v'], ['equals', half, half], ['+', '7', '5', half, half]]) {
    assert.throws(() => evaluator.evaluate(argv), (error) => error instanceof RangeError &&
                  /^vintrel: the arguments need up to \d+ bytes of the module's memory, more than its limit of 1073741824/
                    .test(error.message));
    assert.equal(instance.exports.memory.buffer.byteLength, size);
  }
  // Past the sixth, arguments are checked, not copied, and take no memory.
  assert.equal(evaluator.evaluate(['+', '7', '5', 'r', 't', 'f', half, half]).line, `r=12${SUFFIX}`);
  checkRows(evaluator, 'after the refusals');
});

test('memory that cannot grow is a RangeError naming vintrel, with the engine\'s error as its cause', () => {
  const instance = newInstance();
  const evaluator = wrapInstance(instance);
  const refusal = new RangeError('WebAssembly.Memory.grow(): Unable to grow instance memory');
  instance.exports.memory.grow = () => {
    throw refusal;
  };
  assert.throws(() => evaluator.evaluate(['assign', 'x'.repeat(200000), 'v']), (error) =>
    error instanceof RangeError && error.cause === refusal &&
    /^vintrel: the module's memory cannot grow to \d+ bytes for these arguments/.test(error.message));
  checkRows(evaluator, 'within the memory it has');
});

test('bytes that another thread changes are checked as copied: a NUL is refused, never a line cut short', async (t) => {
  // A worker flips one byte of a shared argument between 'A' and NUL for as long as the
  // calls run. The copy in the module's memory is what is evaluated, so each call either
  // refuses the NUL it copied or gives the whole line.
  const SIZE = 16384;
  const AT = SIZE >> 1;
  const argument = new Uint8Array(new SharedArrayBuffer(SIZE)).fill(0x41);
  const control = new Int32Array(new SharedArrayBuffer(8));
  const worker = new Worker(`
    const { workerData: { argument, control, at } } = require('node:worker_threads');
    Atomics.store(control, 0, 1);
    Atomics.notify(control, 0);
    while (Atomics.load(control, 1) === 0) {
      Atomics.store(argument, at, 0);
      Atomics.store(argument, at, 0x41);
    }`, { eval: true, workerData: { argument, control, at: AT } });
  const evaluator = wrapInstance(newInstance());
  const whole = `v=${'A'.repeat(SIZE)}${SUFFIX}`;
  let refused = 0;
  let given = 0;
  const wrong = [];
  try {
    Atomics.wait(control, 0, 0);
    for (let call = 0; call < 10000; call++) {
      let result;
      try {
        result = evaluator.evaluate(['assign', argument, 'v']);
      } catch (error) {
        assert.match(error.message, new RegExp(`^vintrel: argument 1 holds a NUL byte at index ${AT};`));
        refused++;
        continue;
      }
      given++;
      if (result.line !== whole) wrong.push(result.line.length);
    }
  } finally {
    Atomics.store(control, 1, 1);
    await new Promise((resolve) => worker.once('exit', resolve));
  }
  t.diagnostic(`${refused} calls refused the NUL, ${given} gave a line`);
  assert.deepEqual(wrong, [], `${wrong.length} lines cut short`);
  assert.ok(refused > 0 && given > 0, `the race was not met: ${refused} refused, ${given} given`);
});
