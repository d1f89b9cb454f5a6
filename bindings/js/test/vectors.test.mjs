// The module against the native build: every vector of tests/face_vectors.cpp (the
// end-to-end table, the evaluation seeds, the hand-over inputs, the subnormal and
// halfway cases, and a few thousand generated vectors) gives through the package the
// bytes and status that libvintrel gives, with the arguments as bytes and, where they
// are UTF-8, as strings; the vectors that a command line can carry also give the bytes
// and status of the native executable itself.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';

import { loadSync } from '../lib/node.mjs';
import { describe, executable, hexOf, utf8String, vectors } from './support.mjs';

const vintrel = loadSync();
const cases = vectors();
const errorLine = cases.find((c) => c.group === 'end_to_end' && c.arguments.length === 0).line;
const groups = [...new Set(cases.map((c) => c.group))];

// The line as the types say: the bytes decoded as UTF-8, U+FFFD for what is not.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

function expectSame(result, c, how) {
  const where = `${c.group} ${describe(c.arguments)} (${how})`;
  assert.equal(result.line, decoder.decode(c.line), `${where}: line as a string`);
  assert.equal(hexOf(result.bytes), hexOf(c.line), `${where}: line`);
  assert.equal(result.status, c.status, `${where}: status`);
  assert.equal(result.isError, hexOf(c.line) === hexOf(errorLine), `${where}: isError`);
  if (c.holds) {
    assert.equal(result.status, 1, `${where}: the comparison must hold`);
  }
}

test('the vectors cover every group, with both answers and the error line', () => {
  assert.deepEqual(groups, ['end_to_end', 'seed_corpus', 'hand_over', 'subnormal_halfway', 'generated']);
  assert.ok(cases.filter((c) => c.group === 'generated').length >= 4000);
  for (const status of [0, 1]) {
    assert.ok(cases.some((c) => c.status === status && hexOf(c.line) !== hexOf(errorLine)));
  }
});

for (const group of groups) {
  test(`${group}: the module gives libvintrel's bytes and status`, () => {
    let asStrings = 0;
    for (const c of cases.filter((x) => x.group === group)) {
      expectSame(vintrel.evaluate(c.arguments), c, 'bytes');
      const strings = c.arguments.map(utf8String);
      if (strings.every((s) => s !== undefined)) {
        expectSame(vintrel.evaluate(strings), c, 'strings');
        assert.equal(vintrel.evaluateLine(strings), decoder.decode(c.line), `${describe(strings)}: evaluateLine`);
        // Strings and bytes side by side.
        expectSame(vintrel.evaluate(strings.map((s, i) => (i % 2 === 0 ? s : c.arguments[i]))), c, 'mixed');
        asStrings++;
      }
    }
    assert.ok(asStrings > 0, 'some vectors are UTF-8');
  });
}

test('the vectors a command line can carry give the native executable\'s bytes and status', () => {
  const program = executable();
  let spawned = 0;
  for (const c of cases.filter((x) => x.group !== 'generated')) {
    const strings = c.arguments.map(utf8String);
    if (!strings.every((s) => s !== undefined)) continue;  // spawn takes its arguments as UTF-8 strings
    const run = spawnSync(program, strings, { env: {}, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 26 });
    assert.equal(run.error, undefined);
    assert.equal(run.stderr.length, 0);
    const result = vintrel.evaluate(strings);
    assert.equal(hexOf(result.bytes), hexOf(run.stdout), `${describe(strings)}: line`);
    assert.equal(result.status, run.status, `${describe(strings)}: status`);
    spawned++;
  }
  assert.ok(spawned >= 250, `only ${spawned} vectors were run through the executable`);
});
