// The declarations as a CommonJS module sees them.
import brindlecast = require('brindlecast');

const path: string = brindlecast.executable();
// @ts-expect-error: executable() takes no argument.
brindlecast.executable('linux-x64');
export = path;
