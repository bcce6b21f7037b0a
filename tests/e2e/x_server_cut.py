#!/usr/bin/env python3
"""Stands between X clients and a real X server, so that the server can seem to end at a chosen
point of the conversation: x_server_cut.py SERVER_NUMBER COUNT_FILE [CUT_BYTES].

Listens as display 127.0.0.1:N (N printed on standard output once it listens) and passes every
connection through to display :SERVER_NUMBER. Bytes the server sends after each connection's
set-up answer are counted over all connections. Without CUT_BYTES the count is written to
COUNT_FILE when SIGTERM ends it; with CUT_BYTES every connection and the listener are closed, as
by a server that ended, once that many have passed, and the helper exits."""
import selectors
import signal
import socket
import struct
import sys

server_number = sys.argv[1]
count_file = sys.argv[2]
cut = int(sys.argv[3]) if len(sys.argv) > 3 else None

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
for number in range(100, 400):
    try:
        listener.bind(("127.0.0.1", 6000 + number))
        break
    except OSError:
        continue
else:
    sys.exit("no free display number")
listener.listen(16)

selector = selectors.DefaultSelector()
selector.register(listener, selectors.EVENT_READ)
peers = {}
setup_left = {}  # server socket -> bytes of its set-up answer still to come (None: not known yet)
setup_head = {}
counted = 0


def write_count(*_):
    with open(count_file, "w") as out:
        out.write(f"{counted}\n")
    sys.exit(0)


signal.signal(signal.SIGTERM, write_count)
print(number, flush=True)


def end_everything():
    for connection in list(peers):
        connection.close()
    listener.close()
    sys.exit(0)


def after_setup(server, data):
    """The part of `data` that comes after the server's set-up answer."""
    if setup_left[server] is None:
        setup_head[server] += data
        if len(setup_head[server]) < 8:
            return b""
        length = 8 + 4 * struct.unpack_from("=H", setup_head[server], 6)[0]
        data, setup_left[server] = setup_head[server], length
    taken = min(setup_left[server], len(data))
    setup_left[server] -= taken
    return data[taken:]


while True:
    for key, _ in selector.select():
        connection = key.fileobj
        if connection is listener:
            client, _ = listener.accept()
            server = socket.socket(socket.AF_UNIX)
            server.connect(f"/tmp/.X11-unix/X{server_number}")
            peers[client], peers[server] = server, client
            setup_left[server], setup_head[server] = None, b""
            selector.register(client, selectors.EVENT_READ, "client")
            selector.register(server, selectors.EVENT_READ, "server")
            continue
        data = connection.recv(65536)
        if not data:
            other = peers.pop(connection)
            peers.pop(other, None)
            selector.unregister(connection)
            selector.unregister(other)
            connection.close()
            other.close()
            continue
        if key.data == "server":
            fresh = after_setup(connection, data)
            if cut is not None and counted + len(fresh) >= cut:
                passed = len(data) - len(fresh) + (cut - counted)
                peers[connection].sendall(data[:passed])
                end_everything()
            counted += len(fresh)
        peers[connection].sendall(data)
