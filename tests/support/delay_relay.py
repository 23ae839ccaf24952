#!/usr/bin/env python3
"""A TCP relay on 127.0.0.1 that holds every chunk DELAY_MS in each direction
before passing it on, as a long network path would; for the tests only.

    delay_relay.py TARGET_PORT[,TARGET_PORT...] DELAY_MS LIFETIME_S

Prints the ports it listens on (one a target, on one line), then relays each
connection to its 127.0.0.1:TARGET_PORT until either side closes (the other side is closed
then) or LIFETIME_S have passed, when it ends whatever it holds."""
import socket
import sys
import threading
import time

targets = [int(p) for p in sys.argv[1].split(",")]
delay, lifetime = int(sys.argv[2]) / 1000.0, float(sys.argv[3])


def pump(source, sink):
    """Reads chunks and sends each once its time has come, in order."""
    held = []
    ready = threading.Condition()
    done = []

    def sender():
        while True:
            with ready:
                while not held and not done:
                    ready.wait()
                if not held:
                    break
                due, chunk = held.pop(0)
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            try:
                sink.sendall(chunk)
            except OSError:
                break
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    t = threading.Thread(target=sender, daemon=True)
    t.start()
    while True:
        try:
            chunk = source.recv(4096)
        except OSError:
            chunk = b""
        with ready:
            if not chunk:
                done.append(True)
            else:
                held.append((time.monotonic() + delay, chunk))
            ready.notify()
        if not chunk:
            break
    t.join()


def serve(client, target):
    try:
        server = socket.create_connection(("127.0.0.1", target))
    except OSError:
        client.close()
        return
    for s in (client, server):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    ways = [threading.Thread(target=pump, args=(a, b), daemon=True) for a, b in ((client, server), (server, client))]
    for w in ways:
        w.start()
    for w in ways:
        w.join()
    client.close()
    server.close()


def listen(listener, target, end):
    while time.monotonic() < end:
        listener.settimeout(max(0.1, min(1.0, end - time.monotonic())))
        try:
            client, _ = listener.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(client, target), daemon=True).start()


end = time.monotonic() + lifetime
listeners = []
for _ in targets:
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    listeners.append(listener)
print(*[l.getsockname()[1] for l in listeners], flush=True)
loops = [threading.Thread(target=listen, args=(l, t, end), daemon=True) for l, t in zip(listeners, targets)]
for loop in loops:
    loop.start()
for loop in loops:
    loop.join()
