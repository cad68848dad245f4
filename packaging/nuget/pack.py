"""Packs a folder that holds ID.nuspec and the package's files into a .nupkg.

It writes the parts that NuGet's own pack adds, the relationships, the
content types and the core properties, but names and numbers them from the
package's identity instead of at random, and stores every entry in name
order with the time SOURCE_DATE_EPOCH, so that one commit gives the same
bytes. Executables (mode 0755 in the folder) keep that mode in the zip.

Usage: pack.py FOLDER NUPKG
"""

import hashlib
import os
import sys
import time
import xml.etree.ElementTree as ET
import zipfile
from xml.sax.saxutils import escape, quoteattr

NUSPEC = "{http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd}"


def main(folder, nupkg):
    (nuspec,) = [name for name in os.listdir(folder) if name.endswith(".nuspec")]
    metadata = ET.parse(os.path.join(folder, nuspec)).getroot().find(NUSPEC + "metadata")
    field = lambda name: metadata.findtext(NUSPEC + name, "")
    identity = f"{field('id')}.{field('version')}"
    seed = hashlib.sha256(identity.encode()).hexdigest()
    properties = f"package/services/metadata/core-properties/{seed[:32]}.psmdcp"

    files = []
    for top, folders, names in os.walk(folder):
        folders.sort()
        for name in names:
            path = os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")
            if path != nuspec:
                files.append(path)
    files.sort()

    relationships = (
        '<?xml version="1.0" encoding="utf-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest"'
        f' Target="/{nuspec}" Id="R{seed[32:48].upper()}" />'
        '<Relationship Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"'
        f' Target="/{properties}" Id="R{seed[48:64].upper()}" />'
        "</Relationships>"
    )
    defaults = {"rels": "application/vnd.openxmlformats-package.relationships+xml",
                "psmdcp": "application/vnd.openxmlformats-package.core-properties+xml"}
    overrides = []
    for path in [nuspec] + files:
        name = path.rsplit("/", 1)[-1]
        if "." in name:
            defaults.setdefault(name.rsplit(".", 1)[1], "application/octet")
        else:
            overrides.append(path)
    content_types = (
        '<?xml version="1.0" encoding="utf-8"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        + "".join(f'<Default Extension={quoteattr(extension)} ContentType="{kind}" />'
                  for extension, kind in defaults.items())
        + "".join(f'<Override PartName={quoteattr("/" + path)} ContentType="application/octet" />'
                  for path in overrides)
        + "</Types>"
    )
    core_properties = (
        '<?xml version="1.0" encoding="utf-8"?>'
        '<coreProperties xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"'
        ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
        ' xmlns="http://schemas.openxmlformats.org/package/2006/metadata/core-properties">'
        f"<dc:creator>{escape(field('authors'))}</dc:creator>"
        f"<dc:description>{escape(field('description'))}</dc:description>"
        f"<dc:identifier>{escape(field('id'))}</dc:identifier>"
        f"<version>{escape(field('version'))}</version>"
        f"<keywords>{escape(field('tags'))}</keywords>"
        "</coreProperties>"
    )

    # A zip entry's time is local and no older than 1980.
    epoch = max(int(os.environ.get("SOURCE_DATE_EPOCH", "315532800")), 315532800)
    stamp = time.gmtime(epoch)[:6]

    def entry(name, mode):
        info = zipfile.ZipInfo(name, stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3
        info.external_attr = (0o100000 | mode) << 16
        return info

    with zipfile.ZipFile(nupkg, "w") as package:
        package.writestr(entry("_rels/.rels", 0o644), relationships)
        for path in [nuspec] + files:
            mode = 0o755 if os.stat(os.path.join(folder, path)).st_mode & 0o111 else 0o644
            with open(os.path.join(folder, path), "rb") as data:
                package.writestr(entry(path, mode), data.read())
        package.writestr(entry("[Content_Types].xml", 0o644), content_types)
        package.writestr(entry(properties, 0o644), core_properties)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.rsplit("\n\n", 1)[1].strip())
    main(*sys.argv[1:])
