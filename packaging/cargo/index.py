"""Writes the index entry of each .crate file given into the local registry
OUT, as cargo reads one: index/NA/ME/name, one line of JSON per version,
from the crate's own Cargo.toml.

Usage: index.py OUT CRATE...
"""

import hashlib
import json
import os
import sys
import tarfile
import tomllib

KINDS = {"dependencies": "normal", "build-dependencies": "build", "dev-dependencies": "dev"}


def index_path(name):
    name = name.lower()
    if len(name) <= 2:
        return os.path.join(str(len(name)), name)
    if len(name) == 3:
        return os.path.join("3", name[0], name)
    return os.path.join(name[:2], name[2:4], name)


def dependencies(table, target=None):
    for section, kind in KINDS.items():
        for name, dependency in sorted(table.get(section, {}).items()):
            if isinstance(dependency, str):
                dependency = {"version": dependency}
            yield {
                "name": name,
                "req": dependency.get("version", "*"),
                "features": dependency.get("features", []),
                "optional": dependency.get("optional", False),
                "default_features": dependency.get("default-features", True),
                "target": target,
                "kind": kind,
                **({"package": dependency["package"]} if "package" in dependency else {}),
            }


def entry(crate):
    with tarfile.open(crate) as tar:
        member = next(m for m in tar.getmembers() if m.name.count("/") == 1 and m.name.endswith("/Cargo.toml"))
        manifest = tomllib.load(tar.extractfile(member))
    package = manifest["package"]
    deps = list(dependencies(manifest))
    for target, table in sorted(manifest.get("target", {}).items()):
        deps.extend(dependencies(table, target))
    with open(crate, "rb") as file:
        checksum = hashlib.sha256(file.read()).hexdigest()
    line = {
        "name": package["name"],
        "vers": package["version"],
        "deps": deps,
        "cksum": checksum,
        "features": manifest.get("features", {}),
        "yanked": False,
        "links": package.get("links"),
    }
    if "rust-version" in package:
        line["rust_version"] = package["rust-version"]
    return line


def main(out, *crates):
    for crate in crates:
        line = entry(crate)
        path = os.path.join(out, "index", index_path(line["name"]))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # A version packed again replaces its line.
        lines = []
        if os.path.exists(path):
            with open(path) as file:
                lines = [kept for kept in file if json.loads(kept)["vers"] != line["vers"]]
        lines.append(json.dumps(line, separators=(",", ":")) + "\n")
        with open(path, "w") as file:
            file.writelines(lines)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(*sys.argv[1:])
