// vintrel.wasm itself: it imports nothing, exports only its memory and the C API, and
// stays small.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { join } from 'node:path';

import { moduleFile, PACKAGE_DIR, REPOSITORY } from './support.mjs';

const SIZE_LIMIT = 32 * 1024;

test('the module imports nothing and exports its memory and the evaluation', () => {
  const compiled = new WebAssembly.Module(readFileSync(moduleFile()));
  assert.deepEqual(WebAssembly.Module.imports(compiled), []);
  assert.deepEqual(WebAssembly.Module.exports(compiled).map(({ name, kind }) => `${kind} ${name}`).sort(), [
    'function vintrel_evaluate',
    'function vintrel_scratch',
    'function vintrel_version_number',
    'memory memory',
  ]);
});

test(`the module is at most ${SIZE_LIMIT} bytes`, () => {
  const size = readFileSync(moduleFile()).length;
  assert.ok(size <= SIZE_LIMIT, `vintrel.wasm has ${size} bytes`);
});

test('the pages that state the module\'s size state it to the KB', () => {
  const size = readFileSync(moduleFile()).length;
  const pages = [
    [join(REPOSITORY, 'docs', 'javascript.md'), /`vintrel\.wasm`, about (\d+) KB/],
    [join(PACKAGE_DIR, 'README.md'), /module of some (\d+) KB/],
  ];
  for (const [page, statement] of pages) {
    const stated = statement.exec(readFileSync(page, 'utf8'));
    assert.ok(stated !== null, `${page} no longer says how large the module is in the words this test looks for`);
    assert.equal(Number(stated[1]), Math.round(size / 1024), `${page} says ${stated[1]} KB; vintrel.wasm has ${size} bytes`);
  }
});

test('the C API straight from the module: sizing without a buffer, nothing written to one too small', () => {
  const { exports } = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(moduleFile())), {});
  const memory = new Uint8Array(exports.memory.buffer);
  const base = exports.vintrel_scratch();
  const put = (at, text) => {
    memory.set(new TextEncoder().encode(`${text}\0`), at);
    return at + text.length + 1;
  };
  // argv[0..2] at base, status after it, texts from base + 16, the line after them.
  const view = new DataView(exports.memory.buffer);
  let at = base + 16;
  ['+', '7', '5'].forEach((text, i) => {
    view.setUint32(base + 4 * i, at, true);
    at = put(at, text);
  });
  const status = base + 12;
  const line = at;
  const expected = 'result=12&copyright=Brellwin';
  view.setInt32(status, -1, true);
  assert.equal(exports.vintrel_evaluate(3, base, 0, 0, status), expected.length);
  assert.equal(view.getInt32(status, true), 0);
  memory.fill(0x23, line, line + 64);
  assert.equal(exports.vintrel_evaluate(3, base, line, expected.length - 1, 0), expected.length);
  assert.ok(memory.subarray(line, line + 64).every((b) => b === 0x23));
  assert.equal(exports.vintrel_evaluate(3, base, line, expected.length, 0), expected.length);
  assert.equal(new TextDecoder().decode(memory.subarray(line, line + expected.length)), expected);
  assert.equal(memory[line + expected.length], 0x23);
});
