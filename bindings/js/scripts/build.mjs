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
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
const repository = join(root, '..', '..');

const wasm = resolve(process.argv[2] ?? process.env.VINTREL_WASM ?? join(repository, 'build', 'wasm', 'vintrel.wasm'));
copyFileSync(wasm, join(root, 'lib', 'vintrel.wasm'));
copyFileSync(join(repository, 'LICENSE'), join(root, 'LICENSE'));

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
writeFileSync(join(root, 'lib', 'api.cjs'),
              `// Generated from api.js by scripts/build.mjs; edit api.js.\n'use strict';\n\n${body}\n` +
              `module.exports = { ${names.join(', ')} };\n`);
writeFileSync(join(root, 'index.d.cts'), '// Generated from index.d.ts by scripts/build.mjs; edit index.d.ts.\n' +
              readFileSync(join(root, 'index.d.ts'), 'utf8'));
console.log(`vintrel: built lib/vintrel.wasm (${readFileSync(wasm).length} bytes from ${wasm}), lib/api.cjs and index.d.cts`);
