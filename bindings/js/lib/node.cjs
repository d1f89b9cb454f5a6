// vintrel for Node, loaded with require(): vintrel.wasm from this folder, compiled and
// instantiated synchronously, or from any source asynchronously.
'use strict';

const { readFileSync } = require('node:fs');
const { readFile } = require('node:fs/promises');
const { join } = require('node:path');
const { instantiateSync, instantiateFrom } = require('./api.cjs');

// Node's fetch refuses file: URLs; they name a file to read.
function isFileUrl(source) {
  return (source instanceof URL && source.protocol === 'file:') ||
         (typeof source === 'string' && /^file:/i.test(source));
}

const MODULE_PATH = join(__dirname, 'vintrel.wasm');

// An evaluator over a new instance of the module: the package's own vintrel.wasm, or
// source (a WebAssembly.Module or the module's bytes).
function loadSync(source) {
  return instantiateSync(source === undefined ? readFileSync(MODULE_PATH) : source);
}

// The same, asynchronously; source may also be a URL (a file: URL is read from the disk,
// another is fetched) or a fetch Response.
async function instantiate(source) {
  if (source === undefined) {
    source = readFile(MODULE_PATH);
  } else if (isFileUrl(source)) {
    source = readFile(new URL(source));
  }
  return instantiateFrom(source);
}

module.exports = { loadSync, instantiate };
