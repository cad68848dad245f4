import { createRequire } from 'node:module';

export const { executable } = createRequire(import.meta.url)('./index.js');
