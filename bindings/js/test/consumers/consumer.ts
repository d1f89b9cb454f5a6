// A TypeScript program against the package's declarations; checked with tsc --noEmit,
// never run. The lines marked @ts-expect-error must not compile.
import { instantiate, loadSync, type Argument, type Result, type Vintrel } from 'vintrel';

const vintrel: Vintrel = loadSync();
const argv: Argument[] = ['+', '7', new Uint8Array([0x35])];
const result: Result = vintrel.evaluate(argv);
const line: string = result.line;
const bytes: Uint8Array = result.bytes;
const status: 0 | 1 = result.status;
const isError: boolean = result.isError;
const version: string = vintrel.version;
const frozen: readonly string[] = ['assign', 'x'];
vintrel.evaluate(frozen);

// @ts-expect-error: numbers are not arguments
vintrel.evaluate(['+', 7, 5]);
// @ts-expect-error: the result cannot be changed
result.status = 1;
// @ts-expect-error: the status is 0 or 1
const wrong: 2 = result.status;
// A copy has the fields, and only them.
const copy: Result = { ...result };
// @ts-expect-error: toJSON is the prototype's, which a copy does not keep
copy.toJSON();

export async function later(): Promise<string> {
  const other = await instantiate(new Uint8Array(0));
  return `${other.evaluate([]).line} ${line} ${bytes.length} ${status} ${isError} ${version} ${wrong} ${copy.line}`;
}
