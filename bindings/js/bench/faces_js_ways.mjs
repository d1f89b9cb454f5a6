// The ways of calling vintrel.wasm that faces_js.mjs times, the same in Node and in
// a browser page (this file imports nothing, so that a page can load it as it is):
//
//   js         evaluate(row) of the package (bindings/js/lib/api.js), the result kept
//              until the next call
//   js line    evaluateLine(row) of the package: the line only, no result object
//   js floor   the least any JavaScript face over the module must do per call: each
//              argument written into the module's memory with its NUL and its pointer
//              (a short string encoded unit by unit, a longer one by TextEncoder.encodeInto),
//              the module's vintrel_evaluate, the status read and the line that the call
//              wrote made into a string: a short ASCII line (64 bytes at most) by
//              String.fromCharCode of 16 bytes at a time, any other by TextDecoder, the
//              quicker of the two for each in Node and in Chromium; no check, no object
//   js module  the arguments written as the floor writes them and the call, nothing
//              read back: what the evaluation costs as WebAssembly, the crossing included
//
// and, with an earlier lib/api.js beside this one, "js before": its evaluate, over an
// instance of its own, timed in the same rounds as the others.
//
// Each way runs over the rows untimed first (at least WARM_CALLS calls), so that the
// optimising compiler has done its work, then once timed; the figure is the time per row.

export const WARM_CALLS = 200000;

// Strings up to this length are encoded unit by unit, as the package does; longer ones
// by encodeInto, whose call costs more than such a loop on a short string.
const SHORT_STRING = 32;

// Lines up to this length are made by asciiLine when they are ASCII.
const SHORT_LINE = 64;

// The bytes as a string when they are ASCII, else null (bindings/js/lib/api.js has the same).
function asciiLine(view, at, length) {
  let text = '';
  let i = 0;
  for (; i + 16 <= length; i += 16) {
    const p = at + i;
    const b0 = view[p], b1 = view[p + 1], b2 = view[p + 2], b3 = view[p + 3];
    const b4 = view[p + 4], b5 = view[p + 5], b6 = view[p + 6], b7 = view[p + 7];
    const b8 = view[p + 8], b9 = view[p + 9], b10 = view[p + 10], b11 = view[p + 11];
    const b12 = view[p + 12], b13 = view[p + 13], b14 = view[p + 14], b15 = view[p + 15];
    if ((b0 | b1 | b2 | b3 | b4 | b5 | b6 | b7 | b8 | b9 | b10 | b11 | b12 | b13 | b14 | b15) & 0x80) return null;
    text += String.fromCharCode(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15);
  }
  for (; i < length; i++) {
    const unit = view[at + i];
    if (unit & 0x80) return null;
    text += String.fromCharCode(unit);
  }
  return text;
}

// A record's fields as vintrel-batch writes them: \t \n \r \\ escaped.
function unescape(field) {
  return field.split('\\\\').map((part) => part.replaceAll('\\t', '\t').replaceAll('\\n', '\n')
    .replaceAll('\\r', '\r')).join('\\');
}

// The records of a workload's file (its text) as arrays of strings.
export function rowsOf(text) {
  const lines = text.split('\n');
  lines.pop();
  return lines.map((line) => line.split('\t').map(unescape));
}

// The floor and the module's call over an instance of their own of the compiled module.
function floorOver(compiled) {
  const { exports } = new WebAssembly.Instance(compiled, {});
  const base = exports.vintrel_scratch();
  // Room for the longest record and its line; the floor never grows the memory.
  exports.memory.grow(64);
  const bytes = new Uint8Array(exports.memory.buffer);
  const words = new Int32Array(exports.memory.buffer);
  const encoder = new TextEncoder();
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  const evaluate = exports.vintrel_evaluate;
  const end = bytes.length;

  // Writes the arguments and their pointers from base up; returns where the line goes.
  function layOut(argv) {
    const count = argv.length;
    let position = base + 4 * count + 4;
    for (let i = 0; i < count; i++) {
      const value = argv[i];
      words[(base >>> 2) + i] = position;
      if (value.length <= SHORT_STRING) {
        // UTF-8 by hand (the strings are well-formed).
        for (let k = 0; k < value.length; k++) {
          const unit = value.charCodeAt(k);
          if (unit < 0x80) {
            bytes[position++] = unit;
          } else if (unit < 0x800) {
            bytes[position++] = 0xc0 | (unit >> 6);
            bytes[position++] = 0x80 | (unit & 0x3f);
          } else if (unit < 0xd800 || unit >= 0xe000) {
            bytes[position++] = 0xe0 | (unit >> 12);
            bytes[position++] = 0x80 | ((unit >> 6) & 0x3f);
            bytes[position++] = 0x80 | (unit & 0x3f);
          } else {
            const point = 0x10000 + ((unit - 0xd800) << 10) + (value.charCodeAt(++k) - 0xdc00);
            bytes[position++] = 0xf0 | (point >> 18);
            bytes[position++] = 0x80 | ((point >> 12) & 0x3f);
            bytes[position++] = 0x80 | ((point >> 6) & 0x3f);
            bytes[position++] = 0x80 | (point & 0x3f);
          }
        }
      } else {
        position += encoder.encodeInto(value, bytes.subarray(position)).written;
      }
      bytes[position++] = 0;
    }
    return position;
  }

  return {
    // The line's length plus the status, so that neither can be left out.
    floor(argv) {
      const at = layOut(argv);
      const count = argv.length;
      const length = evaluate(count, base, at, end - at, base + 4 * count);
      const status = words[(base >>> 2) + count];
      const line = (length <= SHORT_LINE ? asciiLine(bytes, at, length) : null) ??
                   decoder.decode(bytes.subarray(at, at + length));
      return line.length + status;
    },
    moduleCall(argv) {
      const at = layOut(argv);
      return evaluate(argv.length, base, at, end - at, base + 4 * argv.length);
    },
  };
}

// The ways over one compiled module: api is lib/api.js (its wrapInstance), before an
// earlier one or null. Each is [face, work], work(rows) returning a number to keep.
export function waysOver(compiled, api, before, prefix = 'js') {
  const vintrel = api.wrapInstance(new WebAssembly.Instance(compiled, {}));
  const { floor, moduleCall } = floorOver(compiled);
  const ways = [
    [prefix, (rows) => { let s = 0; for (const row of rows) s += vintrel.evaluate(row).status; return s; }],
    [`${prefix} line`, (rows) => { let s = 0; for (const row of rows) s += vintrel.evaluateLine(row).length; return s; }],
    [`${prefix} floor`, (rows) => { let s = 0; for (const row of rows) s += floor(row); return s; }],
    [`${prefix} module`, (rows) => { let s = 0; for (const row of rows) s += moduleCall(row); return s; }],
  ];
  if (before !== null) {
    const earlier = before.wrapInstance(new WebAssembly.Instance(compiled, {}));
    ways.push([`${prefix} before`, (rows) => { let s = 0; for (const row of rows) s += earlier.evaluate(row).status; return s; }]);
  }
  return ways;
}

// One round over the workloads ([name, rows]): face TAB workload TAB ns per row, each line
// given to print. now() is in nanoseconds.
export function round(ways, workloads, now, print) {
  let sink = 0;
  for (const [name, rows] of workloads) {
    for (const [face, work] of ways) {
      for (let calls = 0; calls < WARM_CALLS; calls += rows.length) sink += work(rows);
      const start = now();
      sink += work(rows);
      print(`${face}\t${name}\t${((now() - start) / rows.length).toFixed(2)}`);
    }
  }
  return sink;
}
