// Validates a CycloneDX 1.6 JSON document with the CycloneDX project's own
// strict validator, which rejects what the schema does not allow, unknown
// properties included. Prints what is wrong and exits 1 when it is invalid.
//
// Usage: node validate.js SBOM
'use strict';
const { readFileSync } = require('fs');
const { Spec, Validation } = require('@cyclonedx/cyclonedx-library');

const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot6);
validator.validate(readFileSync(process.argv[2], 'utf8')).then((errors) => {
  if (errors !== null) {
    console.error(`${process.argv[2]} is no valid CycloneDX 1.6 document:`);
    console.error(JSON.stringify(errors, null, 2));
    process.exit(1);
  }
  console.log(`${process.argv[2]}: a valid CycloneDX 1.6 document (strict JSON schema)`);
}, (failure) => {
  console.error(`the validator failed: ${failure}`);
  process.exit(1);
});
