#!/usr/bin/env python3
"""Packs square PNG files into a Windows .ico or a macOS .icns, PNG-compressed.

usage: pack_icons.py ico|icns OUTPUT PNG...
Each PNG's size is read from its header; the standard library is enough.
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Icon types that macOS reads as PNG data, by pixel size.
ICNS_TYPES = {16: b"icp4", 32: b"icp5", 64: b"icp6", 128: b"ic07", 256: b"ic08", 512: b"ic09"}


def png_size(data, path):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"{path}: not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if width != height:
        sys.exit(f"{path}: not square ({width}x{height})")
    return width


def pack_ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        if size > 256:
            sys.exit(f"ico entries are at most 256 px, got {size}")
        side = 0 if size == 256 else size  # 0 stands for 256 in the one-byte fields
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def pack_icns(images):
    body = b""
    for size, data in images:
        if size not in ICNS_TYPES:
            sys.exit(f"no icns type for {size} px")
        body += ICNS_TYPES[size] + struct.pack(">I", 8 + len(data)) + data
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("ico", "icns"):
        sys.exit(__doc__)
    images = []
    for path in sys.argv[3:]:
        with open(path, "rb") as f:
            data = f.read()
        images.append((png_size(data, path), data))
    packed = pack_ico(images) if sys.argv[1] == "ico" else pack_icns(images)
    with open(sys.argv[2], "wb") as f:
        f.write(packed)


if __name__ == "__main__":
    main()
