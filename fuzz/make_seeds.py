#!/usr/bin/env python3
"""Writes a few valid inputs for the zip and inflate harness into the first folder given,
and for the font harness into the second, when given."""
import io
import os
import sys
import zipfile
import zlib

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)


def write(name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


text = b"The quick brown fox jumps over the lazy dog.\n" * 40
write("seed-zlib-text", zlib.compress(text))
write("seed-zlib-empty", zlib.compress(b""))

archive = io.BytesIO()
with zipfile.ZipFile(archive, "w") as z:
    z.writestr(zipfile.ZipInfo("folder/"), b"")
    z.writestr("folder/deflated.txt", text, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("stored.bin", bytes(range(256)), compress_type=zipfile.ZIP_STORED)
    z.writestr("back\\slash.txt", b"x", compress_type=zipfile.ZIP_DEFLATED)
write("seed-zip", archive.getvalue())

single = io.BytesIO()
with zipfile.ZipFile(single, "w") as z:
    z.writestr("a.txt", b"a" * 5000, compress_type=zipfile.ZIP_DEFLATED)
write("seed-zip-single", single.getvalue())

# Names in the OEM code page and in UTF-8, and an archive of only its end record.
names = io.BytesIO()
with zipfile.ZipFile(names, "w") as z:
    z.writestr("caf\u00e9/\u03a9.txt", b"utf-8 name", compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("a.txt", b"plain")
write("seed-zip-names", names.getvalue().replace(b"a.txt", b"\x82.txt"))
empty = io.BytesIO()
zipfile.ZipFile(empty, "w").close()
write("seed-zip-empty", empty.getvalue())

if len(sys.argv) > 2:
    fonts = sys.argv[2]
    os.makedirs(fonts, exist_ok=True)

    def write_font(name, data):
        with open(os.path.join(fonts, name), "wb") as f:
            f.write(data)

    def wide(text):
        return len(text).to_bytes(2, "little") + text.encode("utf-16-le")

    write_font("seed-record", (2).to_bytes(4, "little") + (15).to_bytes(4, "little")
               + wide("Arial") + wide("Tahoma"))
    write_font("seed-embedding", "15\n2\nArial\nTahoma\n".encode("utf-16-le"))
    write_font("seed-node", b'{"values": {"font-size": 15, "font-count": 2, '
               b'"font-font-1": "Arial", "font-font-2": {"bytes": "436166e9"}}, "children": {}}')
    write_font("seed-mapping", bytes([4, 9, 0, 1, 0, 0, 0, 3, 1, 0, 0xE2, 0x41, 0, 0]))
