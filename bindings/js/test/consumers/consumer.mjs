// An ESM program that uses the installed package.
import { instantiate, loadSync } from 'vintrel';

const line = loadSync().evaluate(['gt', '10', '9.5', 'bigger', 'yes', 'no']).line;
const later = (await instantiate()).evaluate(['+', '7', new TextEncoder().encode('5')]).line;
console.log(`esm ${line} ${later}`);
