// Types of the vintrel package: the same for Node (import and require) and for browsers.

/**
 * One argument: a string, which is encoded as UTF-8, or a Uint8Array, whose bytes are
 * taken as they are. Neither may hold a NUL, and a string must be well-formed UTF-16 (no
 * lone surrogate); otherwise evaluate() throws a TypeError.
 */
export type Argument = string | Uint8Array;

/**
 * What one evaluation gives: the executable's line and exit status. The four fields are
 * the object's own, enumerable and read-only (the object is frozen), so a copy made by
 * spreading or by structuredClone has them all. For a line past 64 bytes, bytes is made
 * when first read (an accessor), the same array from then on. JSON.stringify(result) gives line, status
 * and isError, leaving the bytes out (a toJSON method on the prototype, which a copy does
 * not keep).
 */
export interface Result {
  /** The line decoded as UTF-8 (bytes that are not UTF-8 read as U+FFFD): for display. */
  readonly line: string;
  /** The line's bytes, exactly as the executable prints them; no line break. A new array
   * for every result, owned by the caller. */
  readonly bytes: Uint8Array;
  /** The exit status: 1 when a comparison holds or for the error line, 0 otherwise. */
  readonly status: 0 | 1;
  /** Whether the line is the error line (no function applies to the arguments). */
  readonly isError: boolean;
}

/** An evaluator over one instance of the module. Every call is synchronous. */
export interface Vintrel {
  /**
   * Evaluates the arguments that the executable receives after its own name: the
   * function name, the operands, the result name, the true and the false text, as in
   * `vintrel gt 10 9.5 bigger yes no`. Arguments after the sixth are checked and ignored.
   *
   * @throws TypeError when argv is not an array, or one of its elements is neither a
   *   string nor a Uint8Array, or holds a NUL, or is a string with a lone surrogate.
   * @throws RangeError when the arguments would need more than 1 GiB of the module's
   *   memory (a string counted at 3 bytes for each UTF-16 unit, and the line's room as
   *   much again), or the memory cannot grow to hold them; the message names vintrel.
   */
  evaluate(argv: readonly Argument[]): Result;
  /**
   * The same evaluation, giving only the line as a string (result.line of evaluate()),
   * without a result object: the quickest call, for a host that needs neither the bytes
   * nor the status. The same arguments, checks and errors as evaluate().
   */
  evaluateLine(argv: readonly Argument[]): string;
  /** The module's version, "major.minor.patch". */
  readonly version: string;
}

// The types of the JavaScript engine where it declares them (the DOM library, or
// @types/node); a plain object where it does not.
type GlobalType<Name extends string, Fallback> = typeof globalThis extends Record<Name, { prototype: infer T }>
  ? T
  : Fallback;
// The DOM declares WebAssembly.Module as an empty interface, which a number would match.
type WebAssemblyModule = typeof globalThis extends { WebAssembly: { Module: { prototype: infer T } } }
  ? T & object
  : object;

/** A compiled vintrel.wasm, or its bytes. */
export type ModuleSource = WebAssemblyModule | ArrayBuffer | ArrayBufferView;

/** Where the module comes from when loading asynchronously: also a URL to fetch, or a
 * fetch Response or a promise of one. */
export type StreamingSource =
  | ModuleSource
  | string
  | GlobalType<'URL', object>
  | GlobalType<'Response', object>
  | PromiseLike<GlobalType<'Response', object> | ModuleSource>;

/**
 * A new evaluator, loaded synchronously. In Node, without source, from the package's own
 * vintrel.wasm. In a browser source is needed, and browsers compile large modules
 * synchronously only in workers: use instantiate() on a page.
 */
export function loadSync(source?: ModuleSource): Vintrel;

/**
 * A new evaluator, loaded asynchronously (streaming compilation where the server sends
 * application/wasm). Without source: in Node the package's own vintrel.wasm, in a browser
 * the vintrel.wasm beside the package's module (bundlers ship it as an asset). A URL is
 * fetched, except in Node a file: URL (an object or a string), which is read from the disk.
 */
export function instantiate(source?: StreamingSource): Promise<Vintrel>;
