// The JavaScript face of bench/faces.sh, one round: the ways of faces_js_ways.mjs beside it
// (the package's evaluate, its floor, the module's call alone) over every workload, in
// Node or in headless Chromium. Prints face TAB workload TAB ns per call.
//
//   node bindings/js/bench/faces_js.mjs [--against OLD/api.js] WORKLOAD...
//        in Node, in the process's CPU time; faces js, js floor, js module (js before)
//   node bindings/js/bench/faces_js.mjs --browser [--against OLD/api.js] WORKLOAD...
//        in headless Chromium (VINTREL_CHROMIUM names another browser), from a page that
//        a server on 127.0.0.1 gives with the package's lib/api.js, its vintrel.wasm and
//        the workloads; by the page's clock (performance.now(), a browser has no CPU
//        time, the page is cross-origin isolated for its finer resolution); faces
//        js browser, js browser floor, js browser module (js browser before)
//
// --against measures an earlier version of the package's lib/api.js beside this one, in
// the same rounds, so that a change is measured before and after in one run:
//
//   git show HEAD~1:bindings/js/lib/api.js > /tmp/api-before.js
//   node bindings/js/bench/faces_js.mjs --against /tmp/api-before.js build/bench/workloads/*.tsv
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { chromiumArguments } from '../test/support.mjs';
import { rowsOf, round, waysOver } from './faces_js_ways.mjs';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const API = join(repository, 'bindings', 'js', 'lib', 'api.js');
const MODULE = join(repository, 'bindings', 'js', 'lib', 'vintrel.wasm');
const WAYS = join(repository, 'bindings', 'js', 'bench', 'faces_js_ways.mjs');
const CHROMIUM = process.env.VINTREL_CHROMIUM ?? 'chromium';
const BROWSER_TIMEOUT_MS = 30 * 60 * 1000;

const options = process.argv.slice(2);
const browserAt = options.indexOf('--browser');
const browser = browserAt !== -1;
if (browser) options.splice(browserAt, 1);
const againstAt = options.indexOf('--against');
const against = againstAt === -1 ? null : options.splice(againstAt, 2)[1];
if (against === undefined) {
  console.error('faces_js.mjs: --against needs a file: an earlier bindings/js/lib/api.js');
  process.exit(2);
}
const workloads = options.map((path) => [basename(path).split('.')[0], path]);

if (!browser) {
  const compiled = new WebAssembly.Module(readFileSync(MODULE));
  const api = await import(pathToFileURL(API).href);
  const before = against === null ? null : await import(pathToFileURL(resolve(against)).href);
  const cpuNs = () => {
    const { user, system } = process.cpuUsage();
    return (user + system) * 1000;
  };
  const sink = round(waysOver(compiled, api, before), workloads.map(([name, path]) => [name, rowsOf(readFileSync(path, 'utf8'))]),
                     cpuNs, (line) => console.log(line));
  if (sink < 0) console.log(sink);
} else {
  await inBrowser();
}

// The page: the same ways, timed by the page's clock, each line posted back as it comes.
function page(names, withBefore) {
  return `<!doctype html>
<meta charset="utf-8">
<title>vintrel faces</title>
<script type="module">
import * as api from '/lib/api.js';
import { rowsOf, round, waysOver } from '/bench/faces_js_ways.mjs';

const post = (path, body) => fetch(path, { method: 'POST', body });
try {
  const compiled = await WebAssembly.compileStreaming(fetch('/lib/vintrel.wasm'));
  const before = ${withBefore ? "await import('/before/api.js')" : 'null'};
  const workloads = [];
  for (const name of ${JSON.stringify(names)}) {
    workloads.push([name, rowsOf(await (await fetch('/workloads/' + name)).text())]);
  }
  const lines = [];
  const sink = round(waysOver(compiled, api, before, 'js browser'), workloads, () => performance.now() * 1e6,
                     (line) => lines.push(line));
  await post('/outcome', JSON.stringify({ lines, sink, isolated: self.crossOriginIsolated }));
} catch (error) {
  await post('/outcome', JSON.stringify({ error: String(error?.stack ?? error) }));
}
</script>
`;
}

async function inBrowser() {
  const files = {
    '/lib/api.js': API,
    '/bench/faces_js_ways.mjs': WAYS,
    '/lib/vintrel.wasm': MODULE,
    ...(against === null ? {} : { '/before/api.js': resolve(against) }),
  };
  for (const [name, path] of workloads) files[`/workloads/${name}`] = path;
  const types = { js: 'text/javascript', mjs: 'text/javascript', wasm: 'application/wasm' };
  let reported;
  const outcome = new Promise((resolveOutcome) => { reported = resolveOutcome; });
  const server = createServer((request, response) => {
    const send = (status, type, body) => {
      response.writeHead(status, {
        'Content-Type': type, 'Cache-Control': 'no-store',
        // Cross-origin isolation: performance.now() to some microseconds instead of 0.1 ms.
        'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp',
      });
      response.end(body);
    };
    if (request.method === 'POST' && request.url === '/outcome') {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        send(204, 'text/plain', '');
        reported(JSON.parse(Buffer.concat(chunks).toString('utf8')));
      });
    } else if (request.url === '/') {
      send(200, 'text/html; charset=utf-8', page(workloads.map(([name]) => name), against !== null));
    } else if (Object.hasOwn(files, request.url)) {
      const path = files[request.url];
      send(200, types[path.split('.').pop()] ?? 'text/plain; charset=utf-8', readFileSync(path));
    } else {
      send(404, 'text/plain', 'not here');
    }
  });
  await new Promise((resolveListen) => server.listen(0, '127.0.0.1', resolveListen));
  const profile = mkdtempSync(join(tmpdir(), 'vintrel-faces-chromium-'));
  // The package's browser test's arguments: nothing but 127.0.0.1 can be reached.
  const chromium = spawn(CHROMIUM, chromiumArguments(profile, `http://127.0.0.1:${server.address().port}/`),
    { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let errors = '';
  chromium.stderr.on('data', (chunk) => { errors += chunk; });
  const exited = new Promise((resolveExit) => chromium.on('exit', (code, signal) => resolveExit({ code, signal })));
  const failed = new Promise((resolveError) => chromium.on('error', resolveError));
  let timer;
  const result = await Promise.race([
    outcome,
    failed.then((error) => ({ error: `${CHROMIUM} did not start: ${error.message}` })),
    exited.then(({ code, signal }) => ({ error: `${CHROMIUM} ended (${code ?? signal}) before the page reported:\n` +
                                              errors.slice(-2000) })),
    new Promise((resolveTimeout) => { timer = setTimeout(() => resolveTimeout({ error: 'no outcome in time' }), BROWSER_TIMEOUT_MS); }),
  ]);
  clearTimeout(timer);
  // The browser's helper processes run in its process group and may outlive it.
  try {
    process.kill(-chromium.pid, 'SIGKILL');
  } catch {
    // Gone already.
  }
  server.close();
  rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  if (result.error !== undefined) {
    console.error(`faces_js.mjs: in the browser: ${result.error}`);
    process.exit(1);
  }
  if (!result.isolated) {
    console.error('faces_js.mjs: the page was not cross-origin isolated; its clock is coarser');
  }
  console.log(result.lines.join('\n'));
}
