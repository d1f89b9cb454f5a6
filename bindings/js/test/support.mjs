// What the tests share: the package's entries, the native build to compare with, and the
// vectors that libvintrel answered (tests/face_vectors.cpp), made once per test process.
//
// VINTREL_NATIVE_BUILD names the native build (default: the ci preset's, build/ci); it
// holds the executable (vintrel) and the vectors' writer (tests/face_vectors).
// VINTREL_VECTOR_SEED picks other generated vectors than the writer's fixed seed.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const PACKAGE_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const REPOSITORY = resolve(PACKAGE_DIR, '..', '..');
export const NATIVE_BUILD = resolve(process.env.VINTREL_NATIVE_BUILD ?? join(REPOSITORY, 'build', 'ci'));
export const EXECUTABLE = join(NATIVE_BUILD, 'vintrel');
export const MODULE_FILE = join(PACKAGE_DIR, 'lib', 'vintrel.wasm');

function need(file, what) {
  if (!existsSync(file)) {
    throw new Error(`${what} is missing: ${file}. Build it first (cmake --workflow --preset ci; ` +
                    'cmake --workflow --preset wasm; npm run build), or set VINTREL_NATIVE_BUILD.');
  }
  return file;
}

export function executable() {
  return need(EXECUTABLE, 'The native vintrel executable');
}

export function moduleFile() {
  return need(MODULE_FILE, 'The package\'s vintrel.wasm');
}

export const fromHex = (text) => Uint8Array.from(Buffer.from(text, 'hex'));
export const hexOf = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('hex');

const strictDecoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

// The bytes as a string when they are UTF-8, else undefined.
export function utf8String(bytes) {
  try {
    return strictDecoder.decode(bytes);
  } catch {
    return undefined;
  }
}

let cases;

// The vectors with libvintrel's lines and statuses: {group, arguments (Uint8Array[]),
// line (Uint8Array), status, holds}.
export function vectors(count = 4000) {
  if (cases === undefined) {
    const writer = need(join(NATIVE_BUILD, 'tests', 'face_vectors'), 'The vectors\' writer face_vectors');
    const seed = process.env.VINTREL_VECTOR_SEED ? [process.env.VINTREL_VECTOR_SEED] : [];
    const json = execFileSync(writer, [join(REPOSITORY, 'fuzz', 'corpus', 'evaluate'), String(count), ...seed],
                              { maxBuffer: 1 << 30, encoding: 'utf8' });
    cases = JSON.parse(json).cases.map((c) => ({
      group: c.group,
      arguments: c.arguments.map(fromHex),
      line: fromHex(c.line),
      status: c.status,
      holds: c.holds === true,
    }));
  }
  return cases;
}

// A short description of a vector for a failure message.
export function describe(argv) {
  return JSON.stringify(argv.map((a) => {
    const text = typeof a === 'string' ? a : (utf8String(a) ?? `<bytes ${hexOf(a)}>`);
    return text.length > 60 ? `${text.slice(0, 40)}... (${text.length} characters)` : text;
  }));
}

// Headless Chromium's arguments for a page of ours on 127.0.0.1, with a fresh profile: no
// name resolves, so nothing but 127.0.0.1 can be reached, whatever the browser tries, and
// none of its background services start.
export function chromiumArguments(profile, url) {
  return [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-default-apps', '--disable-extensions', '--no-default-browser-check', '--no-proxy-server',
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
    `--user-data-dir=${profile}`, url,
  ];
}
