#!/usr/bin/env python3
"""A hostile search engine for the CLI tests and the memory benchmark: an HTTP/1.0 server on
127.0.0.1 whose GET answer is a body of many megabytes, or one that never ends.

    hostile_engine.py --data-dir DIR [--body-mb N] [--line N] [--page FILE] [--engines N]
                      [--shape SHAPE] [--selectors] [--lifetime SECONDS]

Writes DIR/ENGINES.CFG with one engine ("Feind", slot 1) pointing at the server, prints
"port N" and serves until the lifetime (default 300 s) is over. The body starts with the
engine's start marker, then lines of --line bytes (default 100, CR LF included), --body-mb
megabytes in all (default 0: until the client goes away); with --page, the body is that
file's bytes instead. --engines N writes N such engines (slots 1 to N, "Feind1" ...; one
"Feind" by default). Other shapes of the body, for the HTML parser of result selectors:
"nest" (elements opened and never closed), "attrs" (one tag of endless attributes), "laughs"
(entities declared in the doctype, then references to them), "refs" (named and numeric
character references). --selectors gives the engines a results expression. Every request
line is appended, as received, to DIR/requests.log.
"""
import argparse
import os
import socket
import sys
import threading
import time


def engine_block(port, name="Feind", selectors=False):
    return [name, "FALSE", "TRUE", "http://127.0.0.1:%d/find?q=" % port, "&x=1",
            "<!--start-->", "", "0", "0", "", "",
            "fl: r=//p[a]; s=." if selectors else "", "--"]


LAUGHS = (b'<!DOCTYPE html [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
          b'<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>')
BEFORE = b'<p><a href="http://before.example/">before</a>'  # one result before the attack
SHAPES = {  # shape: (what comes first, what repeats)
    "nest": (BEFORE, b"<div><span>"),
    "attrs": (BEFORE + b"<div", b" a=1 b='2' c=\"3\""),
    "laughs": (LAUGHS + BEFORE, b"<p>&d;&d;&d;&d;&d;&d;&d;&d;</p>\r\n"),
    "refs": (BEFORE + b"<p>", b"&auml;&rarr;&#8364;&zzz;"),
}


def serve(conn, args):
    with conn:
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = conn.recv(4096)
            if not chunk:
                return
            head += chunk
        with open(os.path.join(args.data_dir, "requests.log"), "ab") as log:
            log.write(head)
        if head.startswith(b"HEAD "):
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
            return
        if args.page:
            with open(args.page, "rb") as f:
                page = f.read()
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + page)
            return
        first, line = SHAPES.get(args.shape, (None, b"<P>" + b"x" * max(args.line - 5, 0) + b"\r\n"))
        block = line * max(1, (1 << 20) // len(line))
        try:
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<!--start-->\r\n")
            if first is not None:
                conn.sendall(first)
            sent, total = 0, args.body_mb << 20
            while total == 0 or sent < total:
                part = block if total == 0 else block[: total - sent]
                conn.sendall(part)
                sent += len(part)
        except OSError:
            pass  # the client went away


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--data-dir", required=True)
    p.add_argument("--body-mb", type=int, default=0)
    p.add_argument("--line", type=int, default=100)
    p.add_argument("--page")
    p.add_argument("--engines", type=int, default=0)
    p.add_argument("--shape", default="lines", choices=["lines"] + sorted(SHAPES))
    p.add_argument("--selectors", action="store_true")
    p.add_argument("--lifetime", type=float, default=300)
    args = p.parse_args()
    os.makedirs(args.data_dir, exist_ok=True)
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(64)
    port = s.getsockname()[1]
    with open(os.path.join(args.data_dir, "ENGINES.CFG"), "wb") as f:
        blocks = ([engine_block(port, "Feind%d" % k, args.selectors)
                   for k in range(1, args.engines + 1)]
                  if args.engines else [engine_block(port, selectors=args.selectors)])
        f.write("".join("\r\n".join(b) + "\r\n" for b in blocks).encode())
    print("port", port, flush=True)
    s.settimeout(1)
    deadline = time.time() + args.lifetime
    while time.time() < deadline:
        try:
            conn, _ = s.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(conn, args), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
