// The package's API: what it accepts and refuses, strings against bytes, results that
// stay the caller's, memory that grows, instances that do not meet, and every way to load.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import * as browserEntry from '../lib/browser.js';
import { instantiate, loadSync } from '../lib/node.mjs';
import { moduleFile } from './support.mjs';

const vintrel = loadSync();
const SUFFIX = '&copyright=Brellwin';
const bytesOf = (text) => new TextEncoder().encode(text);

test('a non-string, non-bytes argument or a NUL in one is a TypeError that says which and why', () => {
  const refused = [
    [[1], /argument 0 is a number/],
    [['gt', 10, 9.5], /argument 1 is a number/],
    [['assign', null], /argument 1 is null/],
    [['assign', undefined], /argument 1 is undefined/],
    [['assign', new String('x')], /argument 1 is an object \(\[object String\]\)/],
    [['assign', ['x']], /argument 1 is an array/],
    [['assign', new Uint16Array(2)], /argument 1 is a Uint16Array/],
    [['assign', new Uint8ClampedArray(2)], /argument 1 is a Uint8ClampedArray/],
    [['assign', new DataView(new ArrayBuffer(2))], /argument 1 is a DataView/],
    [['assign', new ArrayBuffer(2)], /argument 1 is an object \(\[object ArrayBuffer\]\)/],
    [['assign', 'a\0b'], /argument 1 holds a NUL character at index 1/],
    [['assign', Uint8Array.of(0x61, 0)], /argument 1 holds a NUL byte at index 1/],
    [['assign', 'x\uD800'], /argument 1 is not well-formed UTF-16 \(a lone surrogate at index 1\)/],
    [['assign', '\uDC00x'], /argument 1 is not well-formed UTF-16 \(a lone surrogate at index 0\)/],
    // Past the sixth argument nothing is evaluated, but the vector is still checked.
    [['gt', '1', '2', 'r', 't', 'f', 'seventh', 7], /argument 7 is a number/],
    [[, 'x'], /argument 0 is undefined/],
  ];
  for (const [argv, message] of refused) {
    assert.throws(() => vintrel.evaluate(argv), (error) => error instanceof TypeError && message.test(error.message),
                  `${String(argv)}`);
  }
  for (const argv of [undefined, 'gt 1 2', { length: 1, 0: 'x' }, new Set(['x'])]) {
    assert.throws(() => vintrel.evaluate(argv), /the arguments must be an array/);
  }
  // A refused call leaves the instance as it was.
  assert.equal(vintrel.evaluate(['+', '7', '5']).line, `result=12${SUFFIX}`);
});

test('strings go in as UTF-8, Uint8Arrays and Buffers as their exact bytes', () => {
  const text = 'gr\u00fc\u00dfe \u20ac \u{1F600}';
  const fromString = vintrel.evaluate(['assign', text, 'v']);
  assert.deepEqual(fromString.bytes, bytesOf(`v=${text}${SUFFIX}`));
  assert.equal(fromString.line, `v=${text}${SUFFIX}`);
  assert.deepEqual(vintrel.evaluate(['assign', bytesOf(text), 'v']).bytes, fromString.bytes);
  assert.deepEqual(vintrel.evaluate([Buffer.from('assign'), Buffer.from(text), 'v']).bytes, fromString.bytes);

  // Bytes that are not UTF-8 come back unchanged; only the string form shows U+FFFD.
  const raw = Uint8Array.of(0xff, 0x41, 0xc3);
  const result = vintrel.evaluate(['assign', raw, 'v']);
  assert.deepEqual(result.bytes, Uint8Array.of(...bytesOf('v='), 0xff, 0x41, 0xc3, ...bytesOf(SUFFIX)));
  assert.equal(result.line, `v=\uFFFDA\uFFFD${SUFFIX}`);

  // A byte-order mark is an ordinary character, kept in the bytes and in the string.
  assert.equal(vintrel.evaluate(['assign', 'x', '\uFEFFname']).line, `\uFEFFname=x${SUFFIX}`);

  // A view into a larger buffer gives its own bytes only.
  const backing = bytesOf('XXassignYY');
  assert.equal(vintrel.evaluate([backing.subarray(2, 8), 'z']).line, `result=z${SUFFIX}`);
});

test('a typed array cannot mislead the checks by overriding what it says of itself', () => {
  const sneaky = bytesOf('a\0b');
  Object.defineProperty(sneaky, 'length', { value: 1 });
  sneaky.indexOf = () => -1;
  assert.throws(() => vintrel.evaluate(['assign', sneaky]), /NUL byte at index 1/);
  const fake = { [Symbol.toStringTag]: 'Uint8Array', length: 1, 0: 65 };
  assert.throws(() => vintrel.evaluate(['assign', fake]), TypeError);
});

test('the result: line, bytes, status and isError for each kind of line', () => {
  const rows = [
    [['gt', '10', '9.5', 'bigger', 'yes', 'no'], `bigger=yes${SUFFIX}`, 1, false],
    [['lt', '10', '9.5', 'smaller'], `smaller=false${SUFFIX}`, 0, false],
    [['+', '7', '5'], `result=12${SUFFIX}`, 0, false],
    [['lt', '0.3', '0.3'], `result=false${SUFFIX}`, 0, false],
    [['round', '2.5', 'n', 'm'], `n=3${SUFFIX}`, 0, false],
    [['assign', 'a&b=c', 'v'], `v=a&b=c${SUFFIX}`, 0, false],
    // A comparison whose texts spell the error line's start is still a result line.
    [['equals', 'a', 'a', 'error', 'Invalid Data.'], `error=Invalid Data.${SUFFIX}`, 1, false],
  ];
  for (const [argv, line, status, isError] of rows) {
    const result = vintrel.evaluate(argv);
    assert.deepEqual({ line: result.line, status: result.status, isError: result.isError }, { line, status, isError });
    assert.deepEqual(result.bytes, bytesOf(line));
    assert.deepEqual(JSON.parse(JSON.stringify(result)), { line, status, isError });
    // The fields are the result's own, enumerable and read-only, so that a copy by
    // spreading or by structuredClone has them as the types say.
    assert.ok(Object.isFrozen(result));
    assert.deepEqual(Object.keys(result).sort(), ['bytes', 'isError', 'line', 'status']);
    for (const copy of [{ ...result }, structuredClone(result), Object.assign({}, result)]) {
      assert.deepEqual(copy, { line, bytes: bytesOf(line), status, isError });
    }
    assert.throws(() => { result.line = 'changed'; }, TypeError);
  }
  for (const argv of [[], ['round'], ['/', '7', '0'], ['+', '7'], ['frobnicate', '1', '2']]) {
    const result = vintrel.evaluate(argv);
    assert.match(result.line, /^error=Invalid Data\. Please refer to documentation provided with the plugin vintrel \(which can be downloaded from .*\)\.$/);
    assert.equal(result.status, 1);
    assert.equal(result.isError, true);
  }
});

test('a result\'s shape: four own enumerable fields in order, frozen, bytes an array of its own once read', () => {
  const long = 'x'.repeat(100);
  const rows = [
    [['+', '7', '5'], `result=12${SUFFIX}`],
    [['assign', long, 'v'], `v=${long}${SUFFIX}`],                 // past the kept short lines
    [['assign', 'gr\u00fc\u00dfe \u{1F600}', 'v'], `v=gr\u00fc\u00dfe \u{1F600}${SUFFIX}`],
    [['assign', Uint8Array.of(0xff, 0x41), 'v'], `v=\uFFFDA${SUFFIX}`],  // bytes that are not UTF-8
  ];
  for (const [argv, line] of rows) {
    const result = vintrel.evaluate(argv);
    assert.deepEqual(Object.keys(result), ['line', 'bytes', 'status', 'isError']);
    for (const key of Object.keys(result)) {
      assert.ok(Object.hasOwn(result, key) && Object.prototype.propertyIsEnumerable.call(result, key), key);
    }
    assert.ok(Object.isFrozen(result));
    assert.equal(JSON.stringify(result), JSON.stringify({ line, status: 0, isError: false }));
    assert.throws(() => { result.bytes = new Uint8Array(0); }, TypeError);
    // The same array on every read, with a buffer of its own, and the caller's to change.
    const bytes = result.bytes;
    assert.ok(bytes instanceof Uint8Array);
    assert.equal(result.bytes, bytes);
    assert.equal(bytes.byteOffset, 0);
    assert.equal(bytes.buffer.byteLength, bytes.length);
    assert.equal(result.line, line);
    bytes[0] = 0x21;
    assert.equal(result.bytes[0], 0x21);
    assert.equal(result.line, line);
    assert.equal(vintrel.evaluate(argv).bytes[0], line.charCodeAt(0));
  }
  // Bytes that are not UTF-8 come back exactly, though the line shows U+FFFD.
  assert.deepEqual(vintrel.evaluate(['assign', Uint8Array.of(0xff, 0x41), 'v']).bytes,
                   Uint8Array.of(...bytesOf('v='), 0xff, 0x41, ...bytesOf(SUFFIX)));
  // A result that is not read until after later calls still has its own line's bytes.
  const early = vintrel.evaluate(['assign', long, 'v']);
  vintrel.evaluate(['assign', 'y'.repeat(100), 'w']);
  assert.deepEqual(early.bytes, bytesOf(`v=${long}${SUFFIX}`));
});

test('evaluateLine gives evaluate\'s line, with the same checks', () => {
  const rows = [
    ['gt', '10', '9.5', 'bigger', 'yes', 'no'], ['+', '7', '5'], ['lt', '1234567890'.repeat(30), '1e300'],
    ['assign', 'gr\u00fc\u00dfe', 'v'], ['assign', Uint8Array.of(0xff), 'v'], [], ['/', '7', '0'],
  ];
  for (const argv of rows) {
    assert.equal(vintrel.evaluateLine(argv), vintrel.evaluate(argv).line, JSON.stringify(argv));
  }
  assert.throws(() => vintrel.evaluateLine(['gt', 10, 9.5]), /argument 1 is a number/);
  assert.throws(() => vintrel.evaluateLine(['assign', 'x\uD800']), /lone surrogate at index 1/);
  assert.throws(() => vintrel.evaluateLine('gt 1 2'), /the arguments must be an array/);
});

test('each result keeps its own bytes: later calls, larger ones included, change nothing', () => {
  const first = vintrel.evaluate(['assign', 'first', 'v']);
  const big = 'x'.repeat(300000);
  const second = vintrel.evaluate(['equals', big, big, big]);
  assert.equal(second.bytes.length, 300000 + '=true'.length + SUFFIX.length);
  assert.equal(second.status, 1);
  assert.equal(first.line, `v=first${SUFFIX}`);
  assert.equal(new TextDecoder().decode(first.bytes), `v=first${SUFFIX}`);
  // Long arguments past the sixth are not needed and do not change the line.
  assert.equal(vintrel.evaluate(['+', '7', '5', 'r', 't', 'f', big, big]).line, `r=12${SUFFIX}`);
  // Non-ASCII that takes three bytes for each UTF-16 unit still fits.
  const wide = '\u20ac'.repeat(100000);
  assert.equal(vintrel.evaluate(['assign', wide, 'v']).line, `v=${wide}${SUFFIX}`);
});

test('a line met before gives the same text, and each result its own bytes', () => {
  // Short lines are kept with their text by their length, first byte and value's last
  // byte: these share all three, so they take the same place in turn.
  const values = [...Array.from({ length: 40 }, (_, i) => `x${i.toString(36).padStart(2, '0')}z`), 'x\u00e9z', 'x\uFFFDz'];
  const raw = Uint8Array.of(0x78, 0xc3, 0x7a);  // not UTF-8; as long as 'x\u00e9z'
  const kept = [];
  for (let round = 0; round < 2; round++) {
    for (const value of [...values, raw]) {
      const result = vintrel.evaluate(['assign', value, 'v']);
      const expected = typeof value === 'string' ? value : 'x\uFFFDz';
      assert.equal(result.line, `v=${expected}${SUFFIX}`);
      assert.deepEqual(result.bytes, typeof value === 'string' ? bytesOf(result.line)
        : Uint8Array.of(...bytesOf('v='), ...raw, ...bytesOf(SUFFIX)));
      kept.push(result);
      result.bytes.fill(0x21);  // the caller's to change: the next result is not made from it
    }
  }
  assert.equal(new Set(kept.map((result) => result.bytes)).size, kept.length);
  // The same line again, after its bytes were changed by the caller.
  assert.deepEqual(vintrel.evaluate(['assign', 'x00z', 'v']).bytes, bytesOf(`v=x00z${SUFFIX}`));
});

test('an evaluation inside the reading of another one\'s arguments does not disturb it', () => {
  const argv = ['assign', 'outer', 'v'];
  let inner;
  Object.defineProperty(argv, 1, {
    get() {
      inner = vintrel.evaluate(['+', '1', '2']);
      return 'outer';
    },
  });
  assert.equal(vintrel.evaluate(argv).line, `v=outer${SUFFIX}`);
  assert.equal(inner.line, `result=3${SUFFIX}`);
});

test('instances do not meet: each has its own memory', async () => {
  const other = await instantiate();
  const big = 'y'.repeat(200000);
  assert.equal(other.evaluate(['assign', big, 'w']).bytes.length, 200002 + SUFFIX.length);
  assert.equal(vintrel.evaluate(['assign', 'small', 'v']).line, `v=small${SUFFIX}`);
  assert.equal(other.evaluate(['assign', 'small', 'w']).line, `w=small${SUFFIX}`);
});

test('every way to load gives a working evaluator of the package\'s version', async () => {
  const bytes = readFileSync(moduleFile());
  const compiled = new WebAssembly.Module(bytes);
  const { version } = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
  const response = () => new Response(bytes, { headers: { 'Content-Type': 'application/wasm' } });
  const loaded = [
    loadSync(),
    loadSync(bytes),
    loadSync(new Uint8Array(bytes).buffer),
    loadSync(compiled),
    createRequire(import.meta.url)('../lib/node.cjs').loadSync(),
    await instantiate(),
    await instantiate(bytes),
    await instantiate(compiled),
    await instantiate(response()),
    await instantiate(Promise.resolve(response())),
    // In Node a file: URL, as an object or a string, is read from the disk.
    await instantiate(pathToFileURL(moduleFile())),
    await instantiate(pathToFileURL(moduleFile()).href),
    // A server that sends another type: compiled from the whole body instead.
    await instantiate(new Response(bytes, { headers: { 'Content-Type': 'application/octet-stream' } })),
    browserEntry.loadSync(compiled),
    await browserEntry.instantiate(bytes),
  ];
  for (const evaluator of loaded) {
    assert.equal(evaluator.version, version);
    assert.equal(evaluator.evaluate(['+', '7', '5']).line, `result=12${SUFFIX}`);
    assert.ok(Object.isFrozen(evaluator));
  }
  assert.throws(() => loadSync('vintrel.wasm'), /a WebAssembly.Module or the module's bytes is needed/);
  assert.throws(() => browserEntry.loadSync(), /a WebAssembly.Module or the module's bytes is needed/);
  await assert.rejects(instantiate(new Response('missing', { status: 404 })), /gave status 404/);
  await assert.rejects(instantiate(42), /the module is needed as a URL/);
  await assert.rejects(instantiate(pathToFileURL('/nonexistent/vintrel.wasm')), { code: 'ENOENT' });
  const notVintrel = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]);  // an empty module
  assert.throws(() => loadSync(notVintrel), /is not vintrel\.wasm/);
});

test('a line longer than the room laid out for it is written by a second call', async () => {
  const { wrapInstance } = await import('../lib/api.js');
  const { exports } = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(moduleFile())), {});
  const sizes = [];
  // The module as it is, except that the first answer to each evaluation claims a line
  // one byte longer than the whole buffer, and so writes nothing, as the module does for
  // a line that does not fit.
  const claimsMore = {
    exports: {
      ...exports,
      vintrel_evaluate(argc, argv, buffer, capacity, status) {
        sizes.push(exports.memory.buffer.byteLength);
        return sizes.length % 2 === 1 ? capacity + 1 : exports.vintrel_evaluate(argc, argv, buffer, capacity, status);
      },
    },
  };
  const evaluator = wrapInstance(claimsMore);
  sizes.length = 0;
  const result = evaluator.evaluate(['gt', '10', '9.5', 'bigger', 'yes', 'no']);
  assert.equal(sizes.length, 2);
  assert.ok(sizes[1] > sizes[0], 'the memory grew for the second call');
  assert.equal(result.line, `bigger=yes${SUFFIX}`);
  assert.equal(result.status, 1);
});
