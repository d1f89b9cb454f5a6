// The package's command, as npx starts it: the line on standard output and the status,
// as the native executable gives them, and nothing on standard error.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, openSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { executable, PACKAGE_DIR } from './support.mjs';

const BIN = join(PACKAGE_DIR, 'bin', 'vintrel.cjs');

test('the command prints the executable\'s line and exits with its status', () => {
  const vectors = [
    ['+', '7', '5'],
    ['gt', '10', '9.5', 'bigger', 'yes', 'no'],
    ['lt', '0.3', '0.3'],
    ['round', '0.49999999999999994'],
    [],
    ['frobnicate', '1', '2'],
    ['assign', 'gr\u00fc\u00dfe \u{1F600}', 'v'],
    ['assign', 'a&b=c', 'line\nbreak'],
    ['equals', 'x'.repeat(100000), 'x'.repeat(100000), 'n'],
  ];
  for (const argv of vectors) {
    const native = spawnSync(executable(), argv, { env: {} });
    const command = spawnSync(process.execPath, [BIN, ...argv], { env: {} });
    assert.equal(native.error ?? command.error, undefined);
    assert.deepEqual(command.stdout, native.stdout, argv.join(' ').slice(0, 80));
    assert.equal(command.status, native.status);
    assert.equal(command.stderr.length, 0);
  }
});

test('a line that cannot be delivered gives status 1 and nothing on standard error', () => {
  const full = openSync('/dev/full', 'w');
  try {
    const run = spawnSync(process.execPath, [BIN, '+', '7', '5'], { stdio: ['ignore', full, 'pipe'] });
    assert.equal(run.status, 1);
    assert.equal(run.stderr.length, 0);
  } finally {
    closeSync(full);
  }
});
