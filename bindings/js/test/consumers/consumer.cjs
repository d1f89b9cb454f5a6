// A CommonJS program that uses the installed package.
'use strict';

const { loadSync } = require('vintrel');
const { readFileSync } = require('node:fs');

const vintrel = loadSync(readFileSync(require.resolve('vintrel/vintrel.wasm')));
const result = vintrel.evaluate(['round', '2.5', 'n']);
console.log(`cjs ${result.line} ${result.status} ${require('vintrel/package.json').version}`);
