// Validates a CycloneDX 1.6 JSON document with the CycloneDX project's own
// strict validator, which rejects what the schema does not allow, unknown
// properties included, and reads each component's package URL with the
// purl project's own parser, which must read it, and read what it writes of
// it, as the same package. Prints what is wrong and exits 1 when it is
// invalid.
//
// Usage: node validate.js SBOM
'use strict';
const { readFileSync } = require('fs');
const { isDeepStrictEqual } = require('util');
const { Spec, Validation } = require('@cyclonedx/cyclonedx-library');
const { PackageURL } = require('packageurl-js');

const text = readFileSync(process.argv[2], 'utf8');
const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot6);
validator.validate(text).then((errors) => {
  if (errors !== null) {
    console.error(`${process.argv[2]} is no valid CycloneDX 1.6 document:`);
    console.error(JSON.stringify(errors, null, 2));
    process.exit(1);
  }
  const bom = JSON.parse(text);
  const faults = [];
  let purls = 0;
  const visit = (component) => {
    if (component.purl !== undefined) {
      purls += 1;
      try {
        const read = PackageURL.fromString(component.purl);
        if (!isDeepStrictEqual({ ...PackageURL.fromString(read.toString()) }, { ...read })) {
          faults.push(`${component['bom-ref']}: ${component.purl} reads otherwise once written again`);
        }
      } catch (error) {
        faults.push(`${component['bom-ref']}: ${component.purl} is no package URL: ${error.message}`);
      }
    }
    (component.components || []).forEach(visit);
  };
  [bom.metadata.component, ...bom.components].forEach(visit);
  if (faults.length) {
    console.error(`${process.argv[2]} has package URLs that the purl parser rejects:\n  ${faults.join('\n  ')}`);
    process.exit(1);
  }
  console.log(`${process.argv[2]}: a valid CycloneDX 1.6 document (strict JSON schema), ${purls} package URLs read`);
}, (failure) => {
  console.error(`the validator failed: ${failure}`);
  process.exit(1);
});
