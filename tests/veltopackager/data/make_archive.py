#!/usr/bin/env python3
"""Writes a zip or gzip-compressed tar for the packager's tests, hostile entries included.

Usage: make_archive.py <spec.json>
The spec: {"kind": "zip" | "tar.gz", "out": "<path>", "entries": [entry, ...]}, each entry
{"name": "<name as stored>", "type": "file" | "dir" | "symlink" | "hardlink" | "fifo" | "chr",
 "data": "<text>", "mode": <int>, "target": "<link target>"}. Names are stored exactly as given.
"""
import io
import json
import sys
import tarfile
import zipfile


def write_zip(spec):
    with zipfile.ZipFile(spec["out"], "w", zipfile.ZIP_DEFLATED) as archive:
        for entry in spec["entries"]:
            info = zipfile.ZipInfo(entry["name"])
            kind = entry.get("type", "file")
            data = entry.get("data", "").encode()
            if kind == "dir":
                info.external_attr = (0o40755 << 16) | 0x10
            elif kind == "symlink":
                info.external_attr = 0o120777 << 16
                data = entry["target"].encode()
            else:
                info.external_attr = entry.get("mode", 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)


TAR_TYPES = {
    "file": tarfile.REGTYPE,
    "dir": tarfile.DIRTYPE,
    "symlink": tarfile.SYMTYPE,
    "hardlink": tarfile.LNKTYPE,
    "fifo": tarfile.FIFOTYPE,
    "chr": tarfile.CHRTYPE,
}


def write_tar(spec):
    with tarfile.open(spec["out"], "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for entry in spec["entries"]:
            info = tarfile.TarInfo(entry["name"])
            kind = entry.get("type", "file")
            info.type = TAR_TYPES[kind]
            info.mode = entry.get("mode", 0o755 if kind == "dir" else 0o644)
            info.mtime = entry.get("mtime", 1700000000)
            info.uid = entry.get("uid", 0)
            info.gid = entry.get("gid", 0)
            if kind in ("symlink", "hardlink"):
                info.linkname = entry["target"]
            data = entry.get("data", "").encode() if kind == "file" else b""
            info.size = len(data)
            archive.addfile(info, io.BytesIO(data) if data else None)


def main():
    with open(sys.argv[1]) as f:
        spec = json.load(f)
    if spec["kind"] == "zip":
        write_zip(spec)
    else:
        write_tar(spec)


if __name__ == "__main__":
    main()
