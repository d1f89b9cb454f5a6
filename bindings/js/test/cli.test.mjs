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

test('standard output that fails gives status 1, /dev/null the executable\'s status, as the executable gives them', () => {
  // /dev/null opened for reading and writing is what a caller that ignores the output
  // gives (Node's stdio 'ignore', Python's subprocess.DEVNULL): the status must be the
  // comparison's. It is also what Node puts in place of a standard output that was
  // closed, so a closed one cannot be told apart (the package's README says so).
  const outputs = [
    ['/dev/full', () => openSync('/dev/full', 'w'), [1, 1]],
    ['read-only', () => openSync('/dev/null', 'r'), [1, 1]],
    ['/dev/null', () => openSync('/dev/null', 'w'), [0, 1]],
    ['/dev/null for reading and writing', () => openSync('/dev/null', 'r+'), [0, 1]],
  ];
  for (const [name, open, statuses] of outputs) {
    [['+', '7', '5'], ['gt', '10', '9.5']].forEach((argv, i) => {
      const output = open();
      try {
        const stdio = ['ignore', output, 'pipe'];
        const native = spawnSync(executable(), argv, { stdio });
        const command = spawnSync(process.execPath, [BIN, ...argv], { stdio });
        assert.equal(native.status, statuses[i], `${name}: the executable`);
        assert.equal(command.status, native.status, `${name}: ${argv.join(' ')}`);
        assert.equal(command.stderr.length, 0);
      } finally {
        closeSync(output);
      }
    });
  }
});
