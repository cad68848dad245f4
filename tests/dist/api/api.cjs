// What a test does with the path API: it takes the executable's path, runs
// it without a shell, and runs it by name with its folder first on PATH.
// Results go to files, as Node under wine cannot write to a pipe.
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { executable } = require('brindlecast');

let converter;
try {
    converter = executable();
} catch (error) {
    fs.writeFileSync('api.error', error.message);
    process.exit(2);
}
fs.writeFileSync('api.path', converter);
execFileSync(converter, ['page.html', 'api.pdf']);
process.env.PATH = path.dirname(converter) + path.delimiter + process.env.PATH;
execFileSync('brindlecast', ['page.html', 'name.pdf']);
