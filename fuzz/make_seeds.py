#!/usr/bin/env python3
"""Writes a few valid inputs for the zip and inflate harness into the folder given."""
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
