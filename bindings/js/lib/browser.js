// vintrel for browsers and other JavaScript engines with fetch: vintrel.wasm from beside
// this file (bundlers see the new URL(..., import.meta.url) and ship the module), or from
// the source the page gives.
import { instantiateSync, instantiateFrom } from './api.js';

// An evaluator over a new instance of source: a WebAssembly.Module or the module's bytes.
// Browsers compile large modules synchronously only in workers; instantiate() works
// everywhere.
export function loadSync(source) {
  return instantiateSync(source);
}

// An evaluator over a new instance of the module, fetched and compiled while it streams
// in: from source (a URL, a fetch Response or a promise of one, a WebAssembly.Module or
// the module's bytes), or by default the vintrel.wasm beside this file.
export async function instantiate(source = new URL('./vintrel.wasm', import.meta.url)) {
  return instantiateFrom(source);
}
