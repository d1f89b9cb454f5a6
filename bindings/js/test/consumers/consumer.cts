// A CommonJS TypeScript program (compiled to require()) against the declarations.
import { loadSync, type Result } from 'vintrel';

const result: Result = loadSync().evaluate(['+', '7', '5']);
export const status: 0 | 1 = result.status;
// @ts-expect-error: the line is a string
export const wrong: number = result.line;
