// A real browser: headless Chromium loads a page from a small server on 127.0.0.1, the
// page instantiates the module from its URL (streaming, application/wasm) through the
// package's browser entry, runs every vector with its arguments as bytes and, where they
// are UTF-8, as strings, and posts the outcome back to the server, which the test reads.
// The server answers nothing but the page, the package's files and the vectors.
//
// VINTREL_CHROMIUM names the browser (default: chromium on the PATH).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { chromiumArguments, hexOf, moduleFile, PACKAGE_DIR, vectors } from './support.mjs';

const CHROMIUM = process.env.VINTREL_CHROMIUM ?? 'chromium';
const TIMEOUT_MS = 120000;

const PAGE = `<!doctype html>
<meta charset="utf-8">
<title>vintrel in a browser</title>
<pre id="outcome">running</pre>
<script type="module">
import { instantiate } from '/lib/browser.js';

const fromHex = (text) => new Uint8Array(text.match(/../g)?.map((pair) => parseInt(pair, 16)) ?? []);
const hexOf = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
const strict = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
const asString = (bytes) => { try { return strict.decode(bytes); } catch { return undefined; } };

async function check() {
  const failures = [];
  // The default source, beside the module, and the same by its URL.
  const vintrel = await instantiate();
  const byUrl = await instantiate(new URL('/lib/vintrel.wasm', location.href));
  const { cases } = await (await fetch('/vectors.json')).json();
  let evaluations = 0;
  for (const c of cases) {
    const bytes = c.arguments.map(fromHex);
    const strings = bytes.map(asString);
    const runs = [['bytes', vintrel, bytes], ['url', byUrl, bytes]];
    if (strings.every((s) => s !== undefined)) runs.push(['strings', vintrel, strings]);
    for (const [how, evaluator, argv] of runs) {
      const result = evaluator.evaluate(argv);
      evaluations++;
      if (hexOf(result.bytes) !== c.line || result.status !== c.status) {
        failures.push({ group: c.group, how, arguments: c.arguments.slice(0, 6), line: hexOf(result.bytes).slice(0, 200),
                        expected: c.line.slice(0, 200), status: result.status, expectedStatus: c.status });
      }
    }
  }
  let typeError = '';
  try { vintrel.evaluate(['assign', 5]); } catch (error) { typeError = \`\${error.name}: \${error.message}\`; }
  return { cases: cases.length, evaluations, failures: failures.slice(0, 20), failed: failures.length,
           version: vintrel.version, typeError, userAgent: navigator.userAgent };
}

let outcome;
try {
  outcome = await check();
} catch (error) {
  outcome = { error: String(error && error.stack || error) };
}
document.getElementById('outcome').textContent = JSON.stringify(outcome);
await fetch('/outcome', { method: 'POST', body: JSON.stringify(outcome) });
</script>
`;

function serve(vectorsJson) {
  const requests = [];
  let resolveOutcome;
  const outcome = new Promise((resolve) => { resolveOutcome = resolve; });
  const files = {
    '/lib/browser.js': ['text/javascript', join(PACKAGE_DIR, 'lib', 'browser.js')],
    '/lib/api.js': ['text/javascript', join(PACKAGE_DIR, 'lib', 'api.js')],
    '/lib/vintrel.wasm': ['application/wasm', moduleFile()],
  };
  const server = createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    const send = (status, type, body) => {
      response.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
      response.end(body);
    };
    if (request.method === 'POST' && request.url === '/outcome') {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        send(204, 'text/plain', '');
        resolveOutcome(JSON.parse(Buffer.concat(chunks).toString('utf8')));
      });
    } else if (request.url === '/') {
      send(200, 'text/html; charset=utf-8', PAGE);
    } else if (request.url === '/vectors.json') {
      send(200, 'application/json', vectorsJson);
    } else if (Object.hasOwn(files, request.url)) {
      const [type, file] = files[request.url];
      send(200, type, readFileSync(file));
    } else {
      send(404, 'text/plain', 'not here');
    }
  });
  return { server, requests, outcome };
}

test('headless Chromium gives the native bytes and status for every vector', async (t) => {
  const vectorsJson = JSON.stringify({
    cases: vectors().map((c) => ({ group: c.group, arguments: c.arguments.map(hexOf), line: hexOf(c.line),
                                   status: c.status })),
  });
  const { server, requests, outcome } = serve(vectorsJson);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { address, port } = server.address();
  assert.equal(address, '127.0.0.1');
  const profile = mkdtempSync(join(tmpdir(), 'vintrel-chromium-'));
  const browser = spawn(CHROMIUM, chromiumArguments(profile, `http://127.0.0.1:${port}/`),
    { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let browserErrors = '';
  browser.stderr.on('data', (chunk) => { browserErrors += chunk; });
  const exited = new Promise((resolve) => browser.on('exit', (code, signal) => resolve({ code, signal })));
  const failedToStart = new Promise((resolve) => browser.on('error', resolve));
  t.after(async () => {
    if (browser.exitCode === null && browser.signalCode === null) {
      browser.kill('SIGTERM');
      await exited;
    }
    // The browser runs in a process group of its own: its helper processes (zygote,
    // renderer) may outlive the main one and go on writing to the profile.
    try {
      process.kill(-browser.pid, 'SIGKILL');
    } catch {
      // The group is gone already.
    }
    server.close();
    rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  });

  let timer;
  const result = await Promise.race([
    outcome,
    failedToStart.then((error) => ({ error: `${CHROMIUM} did not start: ${error.message}` })),
    exited.then(({ code, signal }) => ({ error: `${CHROMIUM} ended (${code ?? signal}) before the page reported:\n` +
                                               browserErrors.slice(-2000) })),
    new Promise((resolve) => { timer = setTimeout(() => resolve({ error: 'no outcome within the time limit' }), TIMEOUT_MS); }),
  ]);
  clearTimeout(timer);
  t.diagnostic(`${result.userAgent ?? ''}: ${result.evaluations ?? 0} evaluations of ${result.cases ?? 0} vectors`);

  assert.equal(result.error, undefined, result.error);
  assert.deepEqual(result.failures, [], `${result.failed} evaluations differ`);
  assert.equal(result.cases, vectors().length);
  assert.ok(result.evaluations > 2 * result.cases);
  assert.match(result.typeError, /^TypeError: vintrel: argument 1 is a number/);
  assert.match(result.userAgent, /Chrome\//);
  // The module came by its URL, as application/wasm, and nothing else was asked for.
  assert.ok(requests.includes('GET /lib/vintrel.wasm'), requests.join(', '));
  const expected = new Set(['GET /', 'GET /lib/browser.js', 'GET /lib/api.js', 'GET /lib/vintrel.wasm',
                            'GET /vectors.json', 'POST /outcome', 'GET /favicon.ico']);
  assert.deepEqual(requests.filter((r) => !expected.has(r)), []);
});
