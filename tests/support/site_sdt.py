#!/usr/bin/env python3
"""Writes a settings file whose records are full of 0xFF bytes (unset
fields and spare bytes), as the tests' "site" file: over rfc2217:// each of
those bytes is Telnet's IAC, doubled on the way out.

    site_sdt.py OUT.SDT"""
import sys

inputs = bytearray([0xFF] * 64)
inputs[0:3] = bytes([50, 101, 30])
inputs[4:8] = bytes([0x08, 0, 0x12, 0])


def schedule(month, level):
    s = bytearray([0xFF] * 64)
    s[0:4] = bytes([month, 1, month, 0x28])
    s[4:10] = bytes([0x06, 0x30, 0x2A, level, 102, 0])
    s[10:16] = bytes([0x18, 0, 0x2A, 0, 101, 1])
    return bytes(s)


open(sys.argv[1], "wb").write(bytes(inputs) + b"".join(schedule(m, 20 * m) for m in (1, 2, 3, 4, 5)))
