#!/usr/bin/env node
// npx vintrel + 7 5: prints the line and exits with the status, as the vintrel executable
// does. Node hands over the command line decoded as UTF-8 (a byte sequence that is not
// UTF-8 arrives as U+FFFD), and the arguments go back to the module encoded as UTF-8: for
// arguments in UTF-8 the bytes are the executable's.
'use strict';

const { loadSync } = require('../lib/node.cjs');

const result = loadSync().evaluate(process.argv.slice(2));
process.exitCode = result.status;
// As the executable, nothing goes to standard error: a line that cannot be delivered
// (a reader that has gone, a full device) ends the run with status 1.
process.stdout.on('error', () => {
  process.exitCode = 1;
});
process.stdout.write(result.bytes);
