"""free-ports.py N: the first of N free TCP ports in a row on 127.0.0.1, and
the others after it, on one line (for tests that start servers there)."""
import socket
import sys

count = int(sys.argv[1]) if len(sys.argv) > 1 else 1
for _ in range(100):
    probes = [socket.socket() for _ in range(count)]
    try:
        probes[0].bind(("127.0.0.1", 0))
        first = probes[0].getsockname()[1]
        for i in range(1, count):
            probes[i].bind(("127.0.0.1", first + i))
    except OSError:
        continue
    finally:
        for p in probes:
            p.close()
    print(" ".join(str(first + i) for i in range(count)))
    break
