#!/usr/bin/python3
# Prints what the version resource of a Windows program says: its
# FileVersion and ProductVersion strings and the four numbers of its fixed
# FILEVERSION and PRODUCTVERSION, e.g. "1.02.0 1.02.0 1.2.0.0 1.2.0.0".
# With a key after the file, that string alone (e.g. OriginalFilename).
import struct
import sys


def string(data, key):
    k = (key + "\0").encode("utf-16le")
    at = data.find(k)
    if at < 0:
        return "none"
    at += len(k)
    at += (-at) % 4  # values start on a 32-bit boundary
    end = at
    while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16le", "replace")


def main():
    data = open(sys.argv[1], "rb").read()
    fixed = data.find(struct.pack("<I", 0xFEEF04BD))
    if fixed < 0:
        print("none")
        return
    if len(sys.argv) > 2:
        print(string(data, sys.argv[2]))
        return
    # VS_FIXEDFILEINFO: signature, struct version, then the two versions.
    numbers = struct.unpack_from("<IIII", data, fixed + 8)

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    print(string(data, "FileVersion"), string(data, "ProductVersion"), dotted(*numbers[:2]), dotted(*numbers[2:]))


if __name__ == "__main__":
    main()
