// vintrel for Node, loaded with require(): vintrel.wasm from this folder, compiled and
// instantiated synchronously, or from any source asynchronously.
'use strict';

const { readFileSync } = require('node:fs');
const { readFile } = require('node:fs/promises');
const { join } = require('node:path');
const { instantiateSync, instantiateFrom } = require('./api.cjs');

const MODULE_PATH = join(__dirname, 'vintrel.wasm');

// An evaluator over a new instance of the module: the package's own vintrel.wasm, or
// source (a WebAssembly.Module or the module's bytes).
function loadSync(source) {
  return instantiateSync(source === undefined ? readFileSync(MODULE_PATH) : source);
}

// The same, asynchronously; source may also be a URL or a fetch Response.
async function instantiate(source) {
  return instantiateFrom(source === undefined ? readFile(MODULE_PATH) : source);
}

module.exports = { loadSync, instantiate };
