// Makes the package's generated files from the repository, so that `npm pack` can run:
//
//   lib/vintrel.wasm  the module, from the CMake build (VINTREL_WASM, or the wasm
//                     preset's build/wasm/vintrel.wasm)
//   lib/api.cjs       lib/api.js for require(): the same code as a CommonJS module
//   index.d.cts       index.d.ts for require(): TypeScript reads a .d.ts of this package
//                     ("type": "module") as the types of an ES module
//   LICENSE           the repository's license
//
// node scripts/build.mjs [path/to/vintrel.wasm]
//
// With --check (npm runs it before packing, as prepack) it makes nothing and fails unless
// every generated file is there, the module is vintrel's, and lib/api.cjs and index.d.cts
// are what the sources beside them give: a package packed without the build would have
// no module and no CommonJS entry.
import { copyFileSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
const repository = join(root, '..', '..');

const MODULE = 'lib/vintrel.wasm';
const MODULE_EXPORTS = ['memory memory', 'function vintrel_evaluate', 'function vintrel_scratch',
                        'function vintrel_version_number'];

// The files made from the package's own sources: [file, source, text].
function derived() {
  // api.js imports nothing and exports only with "export function name": dropping the
  // keyword and listing the names in module.exports gives the CommonJS module.
  const source = readFileSync(join(root, 'lib', 'api.js'), 'utf8');
  const names = [];
  const body = source.replace(/^export (async )?function (\w+)/gm, (_, async, name) => {
    names.push(name);
    return `${async ?? ''}function ${name}`;
  });
  if (/^\s*(import|export)\b/m.test(body) || names.length === 0) {
    throw new Error('lib/api.js must import nothing and export only with "export function name"');
  }
  return [
    ['lib/api.cjs', 'lib/api.js', `// Generated from api.js by scripts/build.mjs; edit api.js.\n'use strict';\n\n${body}\n` +
                                  `module.exports = { ${names.join(', ')} };\n`],
    ['index.d.cts', 'index.d.ts', '// Generated from index.d.ts by scripts/build.mjs; edit index.d.ts.\n' +
                                  readFileSync(join(root, 'index.d.ts'), 'utf8')],
  ];
}

function isVintrelModule(bytes) {
  if (!WebAssembly.validate(bytes)) return false;
  const names = WebAssembly.Module.exports(new WebAssembly.Module(bytes)).map(({ kind, name }) => `${kind} ${name}`);
  return MODULE_EXPORTS.every((name) => names.includes(name));
}

function check() {
  const problems = [];
  const module = join(root, MODULE);
  if (!existsSync(module)) {
    problems.push(`${MODULE} is missing`);
  } else if (!isVintrelModule(readFileSync(module))) {
    problems.push(`${MODULE} is not vintrel's WebAssembly module`);
  }
  if (!existsSync(join(root, 'LICENSE'))) {
    problems.push('LICENSE is missing');
  }
  for (const [file, source, text] of derived()) {
    if (!existsSync(join(root, file))) {
      problems.push(`${file} is missing`);
    } else if (readFileSync(join(root, file), 'utf8') !== text) {
      problems.push(`${file} is not made from this ${source}`);
    }
  }
  if (problems.length > 0) {
    console.error(`vintrel: cannot pack: ${problems.join('; ')}. Build the module (cmake --workflow --preset wasm ` +
                  'in the repository), then run npm run build here.');
    process.exit(1);
  }
}

function build() {
  const wasm = resolve(process.argv[2] ?? process.env.VINTREL_WASM ?? join(repository, 'build', 'wasm', 'vintrel.wasm'));
  const bytes = readFileSync(wasm);
  if (!isVintrelModule(bytes)) {
    throw new Error(`${wasm} is not vintrel's WebAssembly module`);
  }
  writeFileSync(join(root, MODULE), bytes);
  copyFileSync(join(repository, 'LICENSE'), join(root, 'LICENSE'));
  for (const [file, , text] of derived()) {
    writeFileSync(join(root, file), text);
  }
  console.log(`vintrel: built ${MODULE} (${bytes.length} bytes from ${wasm}), lib/api.cjs and index.d.cts`);
}

if (process.argv[2] === '--check') {
  check();
} else {
  build();
}
