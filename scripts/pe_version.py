#!/usr/bin/python3
# Prints what the version resource of a Windows program says: its
# FileVersion and ProductVersion strings and the numbers of its fixed part
# (major.minor.build), e.g. "1.02.0 1.02.0 1.2.0".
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
    ms, ls = struct.unpack_from("<II", data, fixed + 8)
    print(string(data, "FileVersion"), string(data, "ProductVersion"), f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}")


if __name__ == "__main__":
    main()
