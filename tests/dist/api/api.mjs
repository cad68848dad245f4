// The path API as an ES module gives the same path.
import { writeFileSync } from 'node:fs';
import { executable } from 'brindlecast';

writeFileSync('api-esm.path', executable());
