// The JavaScript face of vintrel.wasm, the same for Node and for browsers.
//
// The module exports its memory, vintrel_evaluate (the C API of vintrel/vintrel.h),
// vintrel_version_number and vintrel_scratch: the address from which the memory is the
// caller's. Each call lays out, from that address up,
//
//   the argument pointers (4 bytes each) | the status (4 bytes) | each argument's bytes
//   and a NUL | the line's buffer
//
// growing the memory when a call needs more (up to MEMORY_LIMIT), and reads the line and
// the status back. The module allocates nothing and keeps nothing between calls, and the
// layout is written only after every argument has been read and its type checked
// (reading may run the caller's code: an array element can be a getter, which may itself
// evaluate), so an instance may be used from anywhere, also from within such a getter.
// Writing runs none of the caller's code. A Uint8Array is checked for a NUL once copied:
// the copy is what the module reads, and bytes in a SharedArrayBuffer may change while
// they are copied.
//
// This file imports nothing and exports only functions (export function ...): the build
// turns it into the CommonJS api.cjs for require().

const PAGE_SIZE = 65536;

// The most memory an instance uses: well below 2 GiB, from where engines misbehave with
// typed arrays (Node 20's TextEncoder.encodeInto writes nothing into a destination of
// 2^31 bytes or more), and far above what the executable's arguments can hold.
const MEMORY_LIMIT = 2 ** 30;

// At most 3 bytes of UTF-8 for each UTF-16 unit (a surrogate pair takes 4 bytes for its 2).
const UTF8_PER_UNIT = 3;

// The C API reads the first six arguments and ignores the rest (vintrel/vintrel.h), so
// the later ones are checked but not copied.
const ARGUMENTS_READ = 6;

// A line is the error line, or name=value&copyright=Brellwin where the name and the value
// are two different arguments, a default ("result", "true", "false") or an integer of at
// most 11 characters: at most the arguments' bytes and this much more.
const LINE_OVERHEAD_MAX = 64;

// Strings up to this length are encoded unit by unit, longer ones by TextEncoder, whose
// call costs more than such a loop.
const SHORT_STRING = 32;

const encoder = new TextEncoder();
// ignoreBOM keeps a leading U+FEFF in the line, which the default would drop.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// The typed arrays' own getters and methods, taken once: a caller's object can override
// length, indexOf or Symbol.toStringTag on itself, but not these.
const TypedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
const typedArrayTag = Object.getOwnPropertyDescriptor(TypedArrayPrototype, Symbol.toStringTag).get;
const typedArrayLength = Object.getOwnPropertyDescriptor(TypedArrayPrototype, 'length').get;
const typedArrayIndexOf = TypedArrayPrototype.indexOf;
const typedArrayBuffer = Object.getOwnPropertyDescriptor(TypedArrayPrototype, 'buffer').get;
const typedArrayByteOffset = Object.getOwnPropertyDescriptor(TypedArrayPrototype, 'byteOffset').get;

// A string holds a lone surrogate when it is not well-formed UTF-16; TextEncoder would
// silently turn it into U+FFFD, which is not what the caller gave. isWellFormed (Node 20,
// browsers of 2023 on) answers without a regular expression; the expression finds where.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const stringIsWellFormed = String.prototype.isWellFormed;

function isWellFormed(value) {
  return stringIsWellFormed === undefined ? !LONE_SURROGATE.test(value) : stringIsWellFormed.call(value);
}

function describe(value) {
  if (value === null || value === undefined) return String(value);
  if (Array.isArray(value)) return 'an array';
  if (ArrayBuffer.isView(value)) return `a ${typedArrayTag.call(value) ?? 'DataView'}`;
  return typeof value === 'object' ? `an object (${Object.prototype.toString.call(value)})` : `a ${typeof value}`;
}

function notAnArgument(value, index) {
  return new TypeError(`vintrel: argument ${index} is ${describe(value)}; ` +
                       'each argument must be a string or a Uint8Array');
}

function isBytes(value) {
  return ArrayBuffer.isView(value) && typedArrayTag.call(value) === 'Uint8Array';
}

// Throws the TypeError for a string with a NUL or a lone surrogate.
function checkString(value, index) {
  const nul = value.indexOf('\0');
  if (nul !== -1) {
    throw new TypeError(`vintrel: argument ${index} holds a NUL character at index ${nul}; ` +
                        'no argument of a process can hold one');
  }
  if (!isWellFormed(value)) {
    const surrogate = LONE_SURROGATE.exec(value);
    throw new TypeError(`vintrel: argument ${index} is not well-formed UTF-16 (a lone surrogate at index ` +
                        `${surrogate.index}) and has no UTF-8 form; pass a Uint8Array for exact bytes`);
  }
}

// Throws the TypeError for bytes with a NUL.
function checkBytes(value, index) {
  const nul = typedArrayIndexOf.call(value, 0);
  if (nul !== -1) {
    throw nulByte(index, nul);
  }
}

function nulByte(index, at) {
  return new TypeError(`vintrel: argument ${index} holds a NUL byte at index ${at}; no argument of a process can hold one`);
}

// What one evaluation gives: the line (decoded from the bytes), the line's bytes, the
// status, and whether the line is the error line. The four fields are the object's own and
// enumerable, in that order, and frozen, so that spreading, structuredClone and the types
// see the same result; toJSON, on the prototype, leaves the bytes out of JSON.
//
// The bytes of a short line are copied into an array at once (in Node a typed array of at
// most 64 bytes lives in the engine's heap and costs little). Past 64 bytes a typed array
// takes an ArrayBuffer outside the heap, which costs more than the rest of a call, and
// most callers never read it: there bytes is an accessor, also own and enumerable, that
// makes the array on the first read, the same array from then on. A line that is UTF-8,
// which its string tells (the decoder gives U+FFFD for every sequence that is not), is its
// string encoded again, byte for byte; any other line's bytes are copied at once.
const BYTES_MADE_ON_READ = { get: undefined, enumerable: true };

class Result {
  #bytes = null;

  // bytes: the line's bytes; with late, null for a line whose string gives them.
  constructor(line, bytes, status, isError, late) {
    this.line = line;
    if (late) {
      this.#bytes = bytes;
      Object.defineProperty(this, 'bytes', BYTES_MADE_ON_READ);
    } else {
      this.bytes = bytes;
    }
    this.status = status;
    this.isError = isError;
    Object.freeze(this);
  }

  static {
    BYTES_MADE_ON_READ.get = function bytes() {
      return this.#bytes ??= encoder.encode(this.line);
    };
  }

  toJSON() {
    return { line: this.line, status: this.status, isError: this.isError };
  }
}

// A short ASCII line as a string, or null when a byte is not ASCII: String.fromCharCode of
// 16 bytes at a time. For short lines that is quicker than TextDecoder, in Node a little,
// in Chromium several times (its decode costs some 400 ns whatever the length); past 64
// bytes the decoder is as quick or quicker.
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

// Short ASCII lines made lately. Making a string costs the engine more than comparing
// bytes with one, and lines repeat: a comparison has two, its two values. A short ASCII
// line has a slot, picked from its length and two of its bytes, that keeps the last line
// which fell there; a line found there unit for byte takes that string. Strings cannot
// change, so sharing one is not visible to callers. Longer lines, and lines with other
// bytes, are decoded each time.
const LINE_SLOTS = 64;  // a power of two
// Lines up to this length have their bytes copied at once (see Result).
const LINE_COPIED_MAX = 64;
const LINE_CACHED_MAX = 64;
const lineTexts = new Array(LINE_SLOTS).fill('');

// A result line ends with "&copyright=Brellwin": the byte before it is the value's last.
const LINE_SUFFIX_LENGTH = 19;

// The slot of a short line of length bytes, first and last being its first byte and its
// value's last byte (lines of the same length that differ mostly differ there).
function lineSlot(length, first, last) {
  return (length + 31 * first + 961 * last) & (LINE_SLOTS - 1);
}

// The evaluator over one instance of vintrel.wasm.
export function wrapInstance(instance) {
  const exports = instance.exports;
  const memory = exports.memory;
  const evaluateInModule = exports.vintrel_evaluate;
  if (!(memory instanceof WebAssembly.Memory) ||
      !['vintrel_evaluate', 'vintrel_scratch', 'vintrel_version_number'].every((name) => typeof exports[name] === 'function')) {
    throw new TypeError('vintrel: this WebAssembly module is not vintrel.wasm');
  }
  const base = exports.vintrel_scratch() >>> 0;
  if (base % 4 !== 0) {
    throw new TypeError('vintrel: the scratch area of this module is not aligned');
  }
  let bytes = new Uint8Array(memory.buffer);
  let words = new Int32Array(memory.buffer);
  // Where the last call put its line, and its status.
  let lineAt = 0;
  let status = 0;

  // Makes the memory hold at least end bytes, or throws a RangeError before anything
  // changes. Growing detaches the views (their length becomes 0), so they are renewed
  // then. The module itself never grows its memory.
  function reserve(end) {
    if (end > MEMORY_LIMIT) {
      throw new RangeError(`vintrel: the arguments need up to ${end} bytes of the module's memory, ` +
                           `more than its limit of ${MEMORY_LIMIT} (${MEMORY_LIMIT / 2 ** 30} GiB)`);
    }
    if (end > bytes.length) {
      const size = memory.buffer.byteLength;
      if (end > size) {
        try {
          memory.grow(Math.ceil((end - size) / PAGE_SIZE));
        } catch (error) {
          throw new RangeError(`vintrel: the module's memory cannot grow to ${end} bytes for these arguments ` +
                               `(${error?.message ?? error})`, { cause: error });
        }
      }
      bytes = new Uint8Array(memory.buffer);
      words = new Int32Array(memory.buffer);
    }
  }

  // Writes argument index with a NUL at position and checks it; returns the position
  // after the NUL. Bytes are copied, then the copy is checked, as it is what the module
  // reads: the length is read once and the view made here, so that neither a resizable
  // buffer nor another thread can change how much is copied. Short ASCII strings, the
  // usual case, and other short ones are encoded and checked in one pass here; longer ones go to TextEncoder,
  // into a destination no longer than they can need, and whose count of bytes written
  // tells whether anything but ASCII was there to check.
  function put(value, index, position) {
    if (typeof value !== 'string') {
      const length = typedArrayLength.call(value);
      reserve(position + length + 1);
      bytes.set(new Uint8Array(typedArrayBuffer.call(value), typedArrayByteOffset.call(value), length), position);
      const nul = typedArrayIndexOf.call(bytes.subarray(position, position + length), 0);
      if (nul !== -1) {
        throw nulByte(index, nul);
      }
      position += length;
    } else {
      const length = value.length;
      let i = 0;
      if (length <= SHORT_STRING) {
        // UTF-8 by hand: a call of encodeInto costs more than this loop on a short string.
        // A NUL or a lone surrogate stops it; the rest then goes the checked way below.
        const view = bytes;
        for (; i < length; i++) {
          const unit = value.charCodeAt(i);
          if (unit < 0x80) {
            if (unit === 0) break;
            view[position++] = unit;
          } else if (unit < 0x800) {
            view[position++] = 0xc0 | (unit >> 6);
            view[position++] = 0x80 | (unit & 0x3f);
          } else if (unit < 0xd800 || unit >= 0xe000) {
            view[position++] = 0xe0 | (unit >> 12);
            view[position++] = 0x80 | ((unit >> 6) & 0x3f);
            view[position++] = 0x80 | (unit & 0x3f);
          } else {
            const low = value.charCodeAt(i + 1);  // NaN past the end
            if (unit >= 0xdc00 || !(low >= 0xdc00 && low < 0xe000)) break;
            const point = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            view[position++] = 0xf0 | (point >> 18);
            view[position++] = 0x80 | ((point >> 12) & 0x3f);
            view[position++] = 0x80 | ((point >> 6) & 0x3f);
            view[position++] = 0x80 | (point & 0x3f);
            i++;
          }
        }
      }
      if (i < length) {
        const rest = i === 0 ? value : value.slice(i);
        const { read, written } = encoder.encodeInto(rest, bytes.subarray(position, position + UTF8_PER_UNIT * rest.length));
        if (read !== rest.length) {
          throw new Error(`vintrel: TextEncoder.encodeInto copied ${i + read} of the ${length} UTF-16 units of ` +
                          `argument ${index}; this JavaScript engine cannot hand it over`);
        }
        if (written !== rest.length || rest.indexOf('\0') !== -1) {
          checkString(value, index);
        }
        position += written;
      }
    }
    bytes[position] = 0;
    return position + 1;
  }

  function run(argv) {
    if (!Array.isArray(argv)) {
      throw new TypeError(`vintrel: the arguments must be an array of strings and Uint8Arrays, not ${describe(argv)}`);
    }
    // Every element is read once, and its type checked, before anything is written to
    // the memory; the arguments that are not copied are checked whole here.
    const total = argv.length;
    const count = total < ARGUMENTS_READ ? total : ARGUMENTS_READ;
    const values = new Array(count);
    let room = 0;  // an upper bound of the bytes the arguments take with their NULs
    for (let i = 0; i < total; i++) {
      const value = argv[i];
      if (typeof value === 'string') {
        if (i >= count) {
          checkString(value, i);
          continue;
        }
        room += UTF8_PER_UNIT * value.length + 1;
      } else if (isBytes(value)) {
        if (i >= count) {
          checkBytes(value, i);
          continue;
        }
        room += typedArrayLength.call(value) + 1;
      } else {
        throw notAnArgument(value, i);
      }
      values[i] = value;
    }

    const pointers = base;
    const statusAt = pointers + 4 * count;
    const textsAt = statusAt + 4;
    reserve(textsAt + room);
    let position = textsAt;
    for (let i = 0; i < count; i++) {
      words[(pointers >>> 2) + i] = position;
      position = put(values[i], i, position);
    }
    lineAt = position;
    reserve(lineAt + (lineAt - textsAt) + LINE_OVERHEAD_MAX);
    let capacity = bytes.length - lineAt;
    let length = evaluateInModule(count, pointers, lineAt, capacity, statusAt) >>> 0;
    if (length > capacity) {
      // Not reached while the bound above holds; then the line is written on a second call.
      reserve(lineAt + length);
      capacity = length;
      length = evaluateInModule(count, pointers, lineAt, capacity, statusAt) >>> 0;
    }
    reserve(lineAt + length);  // renews nothing unless the memory has grown during the call
    status = words[statusAt >>> 2];
    return length;
  }

  // The line of the call that has just run, length bytes at lineAt, as a string. A short
  // ASCII line is compared with its slot's and takes its string, or is made and kept
  // there; any other is decoded.
  function lineOf(length) {
    const at = lineAt;
    const view = bytes;
    if (length <= LINE_CACHED_MAX) {
      const slot = lineSlot(length, view[at], view[at + (length > LINE_SUFFIX_LENGTH ? length - LINE_SUFFIX_LENGTH - 1 : 0)]);
      const seen = lineTexts[slot];
      let i = 0;
      if (seen.length === length) {
        while (i < length && view[at + i] === seen.charCodeAt(i)) i++;
      }
      if (i === length) return seen;
      const line = asciiLine(view, at, length);
      if (line !== null) {
        lineTexts[slot] = line;
        return line;
      }
    }
    return decoder.decode(view.subarray(at, at + length));
  }

  function result(length) {
    const line = lineOf(length);
    const isError = status === 1 && line === errorLine;
    if (length <= LINE_COPIED_MAX) {
      return new Result(line, bytes.slice(lineAt, lineAt + length), status, isError, false);
    }
    const copy = line.indexOf('\uFFFD') === -1 ? null : bytes.slice(lineAt, lineAt + length);
    return new Result(line, copy, status, isError, true);
  }

  // A page to start with, so that short calls never grow the memory.
  reserve(base + PAGE_SIZE);

  // The error line, from the empty vector, to tell it apart from result lines (which all
  // end with "&copyright=Brellwin", and the error line does not). It is ASCII, so a line
  // whose string equals it has its bytes.
  const errorLength = run([]);
  const errorLine = decoder.decode(bytes.subarray(lineAt, lineAt + errorLength));
  const number = exports.vintrel_version_number() >>> 0;
  const version = `${Math.floor(number / 10000)}.${Math.floor(number / 100) % 100}.${number % 100}`;

  return Object.freeze({
    evaluate(argv) {
      return result(run(argv));
    },
    evaluateLine(argv) {
      return lineOf(run(argv));
    },
    version,
  });
}

function isModule(source) {
  return source instanceof WebAssembly.Module;
}

function isBytesSource(source) {
  return source instanceof ArrayBuffer || ArrayBuffer.isView(source);
}

// A compiled module or the module's bytes, instantiated at once. Browsers compile large
// modules synchronously only in workers; Node always.
export function instantiateSync(source) {
  if (isModule(source)) {
    return wrapInstance(new WebAssembly.Instance(source, {}));
  }
  if (isBytesSource(source)) {
    return wrapInstance(new WebAssembly.Instance(new WebAssembly.Module(source), {}));
  }
  throw new TypeError(`vintrel: a WebAssembly.Module or the module's bytes is needed, not ${describe(source)}`);
}

// A compiled module, the module's bytes, a fetch Response (or a promise of one), or a URL
// (URL object or string) to fetch, instantiated while it streams in where it can.
export async function instantiateFrom(source) {
  source = await source;
  if (isModule(source)) {
    return wrapInstance(await WebAssembly.instantiate(source, {}));
  }
  if (isBytesSource(source)) {
    return wrapInstance((await WebAssembly.instantiate(source, {})).instance);
  }
  if (typeof source === 'string' || source instanceof URL) {
    source = await fetch(source);
  }
  if (typeof Response !== 'undefined' && source instanceof Response) {
    if (!source.ok) {
      throw new Error(`vintrel: fetching ${source.url} gave status ${source.status}`);
    }
    if (typeof WebAssembly.instantiateStreaming === 'function' &&
        (source.headers.get('Content-Type') ?? '').split(';')[0].trim() === 'application/wasm') {
      const { instance } = await WebAssembly.instantiateStreaming(source, {});
      return wrapInstance(instance);
    }
    // A server that does not send application/wasm: streaming would refuse it.
    return wrapInstance((await WebAssembly.instantiate(await source.arrayBuffer(), {})).instance);
  }
  throw new TypeError('vintrel: the module is needed as a URL, a Response, a WebAssembly.Module or its bytes, ' +
                      `not ${describe(source)}`);
}
