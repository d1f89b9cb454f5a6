// The packed package as a user gets it: `npm pack` gives the same bytes twice, whatever
// the files' times; the tarball installs into an empty folder without a registry; an ESM
// and a CommonJS program use it, `npx vintrel` runs, and tsc accepts a TypeScript program
// against its declarations (with and without the DOM's types).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, utimesSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';

import { moduleFile, PACKAGE_DIR } from './support.mjs';

const NPM = process.platform === 'win32' ? 'npm.cmd' : 'npm';
const NPX = process.platform === 'win32' ? 'npx.cmd' : 'npx';
const TSC = join(PACKAGE_DIR, 'node_modules', 'typescript', 'bin', 'tsc');
const CONSUMERS = join(PACKAGE_DIR, 'test', 'consumers');

let work;
let tarball;
let consumer;

function pack(destination) {
  mkdirSync(destination, { recursive: true });
  const [packed] = JSON.parse(execFileSync(NPM, ['pack', '--json', '--pack-destination', destination],
                                           { cwd: PACKAGE_DIR, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }));
  return { file: join(destination, packed.filename), files: packed.files.map((f) => f.path).sort() };
}

function run(command, args, cwd) {
  const result = spawnSync(command, args, { cwd, encoding: 'utf8' });
  assert.equal(result.error, undefined);
  return result;
}

before(() => {
  moduleFile();
  work = mkdtempSync(join(tmpdir(), 'vintrel-package-'));
  const first = pack(join(work, 'first'));
  tarball = first.file;
  consumer = join(work, 'consumer');
  mkdirSync(consumer);
  writeFileSync(join(consumer, 'package.json'), JSON.stringify({ name: 'consumer', private: true, type: 'module' }));
  for (const file of readdirSync(CONSUMERS)) {
    copyFileSync(join(CONSUMERS, file), join(consumer, file));
  }
  const install = run(NPM, ['install', '--offline', '--no-audit', '--no-fund', tarball], consumer);
  assert.equal(install.status, 0, install.stderr);
});

after(() => {
  if (work !== undefined) rmSync(work, { recursive: true, force: true });
});

test('the tarball holds the module, both entries, the command, the types and the documents', () => {
  const listed = execFileSync('tar', ['-tzf', tarball], { encoding: 'utf8' }).trim().split('\n').sort();
  assert.deepEqual(listed, [
    'package/LICENSE', 'package/README.md', 'package/bin/vintrel.cjs', 'package/index.d.cts', 'package/index.d.ts',
    'package/lib/api.cjs',
    'package/lib/api.js', 'package/lib/browser.js', 'package/lib/node.cjs', 'package/lib/node.mjs',
    'package/lib/vintrel.wasm', 'package/package.json',
  ]);
  const installed = join(consumer, 'node_modules', 'vintrel', 'lib', 'vintrel.wasm');
  assert.deepEqual(readFileSync(installed), readFileSync(moduleFile()));
});

test('npm pack gives the same bytes again, after every file\'s time has changed', () => {
  const later = new Date(Date.now() + 3600 * 1000);
  for (const file of pack(join(work, 'listing')).files) {
    utimesSync(join(PACKAGE_DIR, file), later, later);
  }
  const second = pack(join(work, 'second'));
  assert.ok(statSync(second.file).size > 0);
  assert.deepEqual(readFileSync(second.file), readFileSync(tarball));
});

test('an ESM and a CommonJS program use the installed package', () => {
  const esm = run(process.execPath, ['consumer.mjs'], consumer);
  assert.equal(esm.stderr, '');
  assert.equal(esm.stdout, 'esm bigger=yes&copyright=Brellwin result=12&copyright=Brellwin\n');
  const cjs = run(process.execPath, ['consumer.cjs'], consumer);
  assert.equal(cjs.stderr, '');
  const { version } = JSON.parse(readFileSync(join(PACKAGE_DIR, 'package.json'), 'utf8'));
  assert.equal(cjs.stdout, `cjs n=3&copyright=Brellwin 0 ${version}\n`);
});

test('npx vintrel, and the command by its path, print the line and exit with the status', () => {
  const sum = run(NPX, ['--offline', 'vintrel', '+', '7', '5'], consumer);
  assert.equal(sum.stdout, 'result=12&copyright=Brellwin');
  assert.equal(sum.status, 0);
  const holds = run(NPX, ['--offline', 'vintrel', 'gt', '10', '9.5', 'bigger', 'yes', 'no'], consumer);
  assert.equal(holds.stdout, 'bigger=yes&copyright=Brellwin');
  assert.equal(holds.status, 1);
  // By its path, as the README says for arguments longer than npx can pass on.
  const long = 'a'.repeat(66000);
  const direct = run(join(consumer, 'node_modules', '.bin', 'vintrel'), ['equals', long, long], consumer);
  assert.equal(direct.stdout, 'result=true&copyright=Brellwin');
  assert.equal(direct.status, 1);
});

test('npm pack refuses a package whose generated files are missing or not made from its sources', () => {
  // The package's sources as a clean checkout has them, outside the repository.
  const source = join(work, 'source');
  const SOURCES = ['package.json', 'README.md', 'index.d.ts', 'bin/vintrel.cjs', 'lib/api.js', 'lib/browser.js',
                   'lib/node.cjs', 'lib/node.mjs', 'scripts/build.mjs'];
  const GENERATED = ['LICENSE', 'index.d.cts', 'lib/api.cjs', 'lib/vintrel.wasm'];
  for (const file of SOURCES) {
    mkdirSync(dirname(join(source, file)), { recursive: true });
    copyFileSync(join(PACKAGE_DIR, file), join(source, file));
  }
  const packIn = () => spawnSync(NPM, ['pack', '--pack-destination', source], { cwd: source, encoding: 'utf8' });
  const tarballs = () => readdirSync(source).filter((file) => file.endsWith('.tgz'));

  const bare = packIn();
  assert.notEqual(bare.status, 0);
  assert.match(bare.stderr, /vintrel: cannot pack: lib\/vintrel\.wasm is missing; LICENSE is missing; lib\/api\.cjs is missing; index\.d\.cts is missing\. .*npm run build/);
  assert.deepEqual(tarballs(), []);

  for (const file of GENERATED) {
    copyFileSync(join(PACKAGE_DIR, file), join(source, file));
  }
  writeFileSync(join(source, 'lib', 'api.js'), `${readFileSync(join(PACKAGE_DIR, 'lib', 'api.js'), 'utf8')}// edited\n`);
  writeFileSync(join(source, 'lib', 'vintrel.wasm'), 'not a module');
  const stale = packIn();
  assert.notEqual(stale.status, 0);
  assert.match(stale.stderr, /vintrel: cannot pack: lib\/vintrel\.wasm is not vintrel's WebAssembly module; lib\/api\.cjs is not made from this lib\/api\.js\. /);
  assert.deepEqual(tarballs(), []);

  copyFileSync(join(PACKAGE_DIR, 'lib', 'api.js'), join(source, 'lib', 'api.js'));
  copyFileSync(join(PACKAGE_DIR, 'lib', 'vintrel.wasm'), join(source, 'lib', 'vintrel.wasm'));
  const built = packIn();
  assert.equal(built.status, 0, built.stderr);
  assert.deepEqual(readFileSync(join(source, tarballs()[0])), readFileSync(tarball));
});

test('tsc --noEmit accepts TypeScript programs against the declarations: ESM with and without the DOM, CommonJS', () => {
  assert.ok(existsSync(TSC), `TypeScript is not installed in ${PACKAGE_DIR}: run npm ci there`);
  for (const config of ['tsconfig.json', 'tsconfig.dom.json', 'tsconfig.cjs.json']) {
    const check = run(process.execPath, [TSC, '--noEmit', '-p', config], consumer);
    assert.equal(check.stdout + check.stderr, '', config);
    assert.equal(check.status, 0, config);
  }
});
