#!/usr/bin/env python3
"""A serial device server on 127.0.0.1 gone wild, for the flood benchmark:
it sends without pause to one client until that client goes or LIFETIME_S
have passed.

    flood_server.py socket|rfc2217 data|ff|nop|ask after|handshake LIFETIME_S

data is 'x' bytes, ff 0xFF bytes (doubled on rfc2217, so still data), nop
Telnet IAC NOP (no data at all), ask Telnet requests made again and again
(WONT SGA, WILL SGA, WILL ECHO). rfc2217 agrees to COM-PORT first; "after"
answers the line settings before the flood, "handshake" floods instead of
answering them. Prints its port, then, on stderr at the end, the bytes sent
and the bytes the client sent after the open."""
import select
import socket
import sys
import time

mode, kind, phase, lifetime = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
unit = {"data": b"x", "ff": b"\xff\xff" if mode == "rfc2217" else b"\xff", "nop": b"\xff\xf1",
        "ask": b"\xff\xfc\x03\xff\xfb\x03\xff\xfb\x01"}[kind]
chunk = unit * (65536 // len(unit))
end = time.monotonic() + lifetime

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
print(listener.getsockname()[1], flush=True)
listener.settimeout(max(0.1, lifetime))
try:
    client, _ = listener.accept()
except socket.timeout:
    sys.exit(1)
client.settimeout(0.5)


def sb(body):
    return b"\xff\xfa\x2c" + body + b"\xff\xf0"


sent = heard = 0
try:
    if mode == "rfc2217":
        client.sendall(b"\xff\xfd\x2c")  # DO COM-PORT
        if phase == "after":
            asked = b""
            while b"\xff\xfa\x2c\x0c" not in asked and time.monotonic() < end:  # the purge, the last request
                try:
                    asked += client.recv(4096)
                except socket.timeout:
                    pass
            client.sendall(sb(b"\x65\x00\x00\x25\x80") + sb(b"\x66\x08") + sb(b"\x67\x01") + sb(b"\x68\x01") +
                           sb(b"\x69\x01") + sb(b"\x70\x03"))
    while time.monotonic() < end:
        try:
            sent += client.send(chunk)
        except socket.timeout:
            pass
        while select.select([client], [], [], 0)[0]:
            got = client.recv(65536)
            if not got:
                raise OSError("closed")
            heard += len(got)
except OSError:
    pass
print(sent, heard, file=sys.stderr)
