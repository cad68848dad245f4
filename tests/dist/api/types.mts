// The declarations as an ES module sees them: executable() returns a string.
import { executable } from 'brindlecast';

const path: string = executable();
// @ts-expect-error: the path is a string, not a number.
const wrong: number = executable();
export { path, wrong };
