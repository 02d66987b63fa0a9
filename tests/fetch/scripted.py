"""Scripted peers for the fetch tests: an HTTP server and an FTP server that answer from a JSON script, record what
they receive, and can misbehave (stay silent, send an endless line, hold the connection open after the reply, cut a
transfer short, leave out the closing reply).

usage: scripted.py http|ftp RECORD_DIR SCRIPT_FILE, or scripted.py realftp ROOT (pyftpdlib, anonymous)
Prints the listening port on its first line, then serves until killed. Each connection's bytes go to
RECORD_DIR/connection-N (written before the answer is sent)."""

import json
import os
import socket
import sys
import threading
import time


def read_request(conn):
    data = b""
    conn.settimeout(3)
    try:
        # The header block ends at an empty line; the line before it may end with a bare line feed.
        while b"\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return data
            data += chunk
        head, _, body = data.partition(b"\n\r\n")
        length = 0
        for line in head.split(b"\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":", 1)[1])
        # The body, then whatever follows it closely (a POST ends with one more line end).
        while length > 0 and len(body) < length + 2:
            conn.settimeout(0.3 if len(body) >= length else 3)
            chunk = conn.recv(4096)
            if not chunk:
                break
            body += chunk
            data += chunk
    except (socket.timeout, ConnectionError):
        pass
    return data


def serve_http(conn, step, port, record):
    record(read_request(conn))
    mode = step.get("mode", "reply")
    reply = step.get("reply", "").replace("{port}", str(port)).encode("latin-1")
    if mode == "silent":
        time.sleep(30)
        return
    conn.sendall(reply)
    if mode == "hold":
        time.sleep(30)
    if mode == "endless":
        chunk = step.get("chunk", "x").encode("latin-1") * 65536
        end = time.time() + 30
        while time.time() < end:
            conn.sendall(chunk)
    if mode == "reset":
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")


def serve_ftp(conn, step, port, record):
    """Answers each command from step["replies"] (command word -> reply); "{pasv}" in a reply becomes the data
    address; RETR and NLST send step["data"] (cut to step["cut"] bytes when given) over the data connection."""
    log = []
    data_listener = socket.socket()
    data_listener.bind(("127.0.0.1", 0))
    data_listener.listen(1)
    data_port = data_listener.getsockname()[1]
    pasv_host = step.get("pasv_host", "127,0,0,1")
    pasv = "%s,%d,%d" % (pasv_host, data_port // 256, data_port % 256)
    replies = step["replies"]
    conn.settimeout(5)
    stream = conn.makefile("rb")

    def send(text):
        conn.sendall(text.replace("{pasv}", pasv).encode("latin-1"))

    send(step.get("greeting", "220 ready\r\n"))
    if step.get("endless_greeting"):
        end = time.time() + 30
        while time.time() < end:
            send("220-and more\r\n" * 1024)
    data_conn = None
    try:
        while True:
            line = stream.readline()
            if not line:
                break
            log.append(line)
            record(b"".join(log))
            word = line.split(b" ")[0].strip().decode("latin-1").upper()
            if word == "PASV":
                send(replies.get("PASV", "227 Entering Passive Mode ({pasv})\r\n"))
                data_listener.settimeout(5)
                try:
                    data_conn, _ = data_listener.accept()
                except socket.timeout:
                    data_conn = None
                continue
            reply = replies.get(word, "502 no\r\n")
            send(reply)
            if word in ("RETR", "NLST") and reply.startswith("1") and data_conn is not None:
                payload = step.get("data", "").encode("latin-1")
                if "cut" in step:
                    payload = payload[: step["cut"]]
                data_conn.sendall(payload)
                data_conn.close()
                data_conn = None
                send(step.get("final", "226 done\r\n"))
    except (socket.timeout, ConnectionError):
        pass
    if data_conn is not None:
        data_conn.close()
    data_listener.close()


def serve_real_ftp(root):
    """A real FTP server (pyftpdlib) with anonymous read access to a directory."""
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root)
    handler = FTPHandler
    handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


def main():
    if sys.argv[1] == "realftp":
        import logging

        logging.disable(logging.CRITICAL)
        serve_real_ftp(sys.argv[2])
        return
    kind, record_dir, script_file = sys.argv[1:4]
    with open(script_file) as f:
        script = json.load(f)
    steps = script["connections"]
    cycle = script.get("cycle", False)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    port = listener.getsockname()[1]
    print(port, flush=True)
    count = 0
    while True:
        conn, _ = listener.accept()
        index = count
        count += 1
        if index >= len(steps) and not cycle:
            conn.close()
            continue
        step = steps[index % len(steps)]
        path = os.path.join(record_dir, "connection-%d" % index)

        def record(data, path=path):
            with open(path + ".part", "wb") as f:
                f.write(data)
            os.replace(path + ".part", path)

        serve = serve_http if kind == "http" else serve_ftp

        def run(conn=conn, step=step, record=record):
            try:
                serve(conn, step, port, record)
            finally:
                try:
                    conn.close()
                except OSError:
                    pass

        threading.Thread(target=run, daemon=True).start()


if __name__ == "__main__":
    main()
