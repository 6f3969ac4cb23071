#!/usr/bin/env python3
"""Findlark's demo search engines: a small HTTP/1.0 server on 127.0.0.1 that answers like
several web search engines, each in its own markup, so Findlark's whole job can be shown and
tested without internet.

    demo_engines.py --data-dir DIR [--lifetime SECONDS] [--port N] [--latency MS]
                    [--tls-cert PEM --tls-key PEM]

Binds 127.0.0.1 (a free port unless --port is given), writes DIR/ENGINES.CFG from the
ENGINES.CFG beside this script with its address pointing at the real port, prints
"port N" and serves until the lifetime (default 900 s) is over. With a certificate for
"localhost" the engine "Sicher" answers over TLS on a second free port (printed as
"tls-port N"); without one its entry is left out of ENGINES.CFG. With --latency every answer
(HEAD, GET or POST) is held back MS milliseconds, like a search engine far away.
"""
import argparse
import http.server
import os
import re
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

TEMPLATE_ADDRESS = "127.0.0.1:8765"
TEMPLATE_TLS_ADDRESS = "localhost:8766"
HERE = os.path.dirname(os.path.abspath(__file__))

# The documents the engines find: (slug, title, description). Windows-1252 text.
DOCUMENTS = [
    ("hausboot-brandenburg", "Hausboot mieten in Brandenburg",
     "Führerscheinfreie Hausboote auf Havel und Müritz, Wochenpreise und freie Termine."),
    ("hausboot-urlaub", "Hausboot-Urlaub für Einsteiger",
     "Was ein Hausboot kostet, wie man schleust und welche Reviere sich lohnen."),
    ("mecklenburg-seen", "Seenplatte Mecklenburg: Urlaub auf dem Wasser",
     "Kanus, Hausboote und Ferienhäuser an über tausend Seen."),
    ("boot-fuehrerschein", "Sportbootführerschein Binnen",
     "Prüfung, Kosten und Kurse: alles zum Bootsführerschein."),
    ("wetter-ostsee", "Wetter an der Ostsee",
     "Wind, Wellen und Wassertemperatur für Segler und Badegäste."),
    ("fahrrad-elbe", "Radweg an der Elbe",
     "Von Dresden nach Hamburg: Etappen, Übernachtung und Karten."),
    ("kochen-gruenkohl", "Grünkohl wie bei Oma",
     "Das Rezept mit Pinkel, Kassler und viel Zeit."),
    ("bahn-sparpreis", "Mit der Bahn günstig reisen",
     "Sparpreise, Bahncard und Gruppenfahrten im Überblick."),
    ("suche-tipps", "Suchen im Internet: zehn Tipps",
     "Wie man mit Phrasen, \"und\" und \"oder\" bessere Treffer findet."),
    ("schleusen-havel", "Schleusenzeiten an der Havel",
     "Öffnungszeiten, Sportbootschleusen und Wartezeiten in der Saison."),
    ("camping-spreewald", "Camping im Spreewald",
     "Zeltplätze am Wasser, Paddeltouren und Gurkenradweg."),
    ("segeln-lernen", "Segeln lernen am Wannsee",
     "Kurse für Kinder und Erwachsene, Jollen und Jachten."),
]

# Which documents each engine knows, by index; some are shared, so the meta result merges them.
ENGINE_DOCS = {
    "alpha": [0, 1, 2, 3, 4, 5, 8, 9],
    "beta": [0, 2, 6, 7, 9, 10],
    "netguide": [1, 2, 3, 10, 11],
    "globus": [0, 4, 5, 7, 11],
    "newsarchiv": [1, 6, 8],
    "sicher": [0, 1, 3, 9, 11],
}


def decode_query(raw):
    """The query as Findlark sends it: blanks as '+', double quotes as %22, other bytes raw."""
    return raw.replace("+", " ").replace("%22", '"')


def query_words(query):
    return [w for w in re.split(r'[\s"]+', query.lower()) if w]


def find(engine, query):
    words = query_words(query)
    docs = [DOCUMENTS[i] for i in ENGINE_DOCS[engine]]
    hits = [d for d in docs if any(w in (d[1] + " " + d[2]).lower() for w in words)]
    # Engines always find something: the general documents follow the matching ones.
    hits += [d for d in docs if d not in hits][:3]
    return hits


def page_alpha(base, query, hits):
    out = ["<HTML><HEAD><TITLE>Alpha-Suche: %s</TITLE></HEAD><BODY>" % query,
           '<A HREF="/">Alpha Startseite</A> | <A HREF="/hilfe">Hilfe</A>',
           "<H1>Ergebnisse f\xfcr %s</H1>" % query,
           "<!-- Treffer Anfang -->",
           "<P>%d Treffer gefunden</P>" % len(hits)]
    for slug, title, desc in hits:
        out.append('<P><A HREF="%sdoc/%s">%s</A><BR>%s</P>' % (base, slug, title, desc))
    out += ["<P>Ende der Liste</P>", "<!-- Treffer Ende -->",
            "<HR><SMALL>Alpha - die Demo-Suchmaschine</SMALL></BODY></HTML>"]
    return out


def page_beta(base, query, hits):
    # Relative links: the engine definition's base address makes them absolute.
    out = ["<html><body bgcolor=white>",
           "<table><tr><td><img src=\"logo.gif\" alt=\"Beta\"></td><td>Beta Katalog</td></tr></table>",
           "<table class=treffer>"]
    for n, (slug, title, desc) in enumerate(hits, 1):
        out.append("<tr><td>%d.</td><td><img src=\"punkt.gif\"><a href=\"doc/%s\">%s</a><br>"
                   "<font size=-1>%s</font></td></tr>" % (n, slug, title, desc))
    out += ["</table>", "<p>Weitere Treffer auf Seite 2</p>", "</body></html>"]
    return out


def page_netguide(base, query, hits):
    # Everything on one line, as this engine writes it.
    parts = ["<html><body><div id=kopf>Netguide</div><ul id=liste>"]
    for slug, title, desc in hits:
        parts.append('<li><a href="%sdoc/%s"><b>%s</b></a> %s</li>' % (base, slug, title, desc))
    parts.append("</ul><div id=fuss>Netguide Demo</div></body></html>")
    return ["".join(parts)]


def page_globus(base, query, hits):
    out = ["<html>", "<body>", "<h2>Globus World Search</h2>", "<ol start=1>"]
    for slug, title, desc in hits:
        out += ["<li>", '<a href="%sdoc/%s">%s</a>' % (base, slug, title), "<br>%s" % desc, "</li>"]
    out += ["</ol>", "<p>Globus &copy; Demo</p>", "</body>", "</html>"]
    return out


def page_newsarchiv(base, query, hits):
    out = ["<HTML><BODY>", "<PRE>Newsarchiv: Artikel zu %s</PRE>" % query, "<DL>"]
    for slug, title, desc in hits:
        out.append('<DT><A HREF="%snews/%s">Re: %s</A><DD>Newsgroup de.rec.reisen: %s' % (base, slug, title, desc))
    out += ["</DL>", "</BODY></HTML>"]
    return out


PAGES = {"alpha": page_alpha, "beta": page_beta, "netguide": page_netguide,
         "globus": page_globus, "newsarchiv": page_newsarchiv, "sicher": page_alpha}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "FindlarkDemo/1.0"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("demo: " + fmt % args + "\n")

    def base(self):
        if self.server.secure:
            return "https://localhost:%d/" % self.server.server_address[1]
        return "http://%s:%d/" % self.server.server_address

    def send_page(self, lines, status=200):
        if self.server.latency > 0:
            time.sleep(self.server.latency / 1000.0)
        body = "\r\n".join(lines).encode("cp1252", "replace") + b"\r\n"
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=windows-1252")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def answer(self, path, query):
        parts = path.strip("/").split("/")
        if len(parts) == 2 and parts[0] == "search" and parts[1] in PAGES:
            engine = parts[1]
            self.send_page(PAGES[engine](self.base(), query, find(engine, query)))
        elif len(parts) == 2 and parts[0] in ("doc", "news"):
            doc = next((d for d in DOCUMENTS if d[0] == parts[1]), None)
            if doc is None:
                self.send_page(["<HTML><BODY>Nicht gefunden</BODY></HTML>"], 404)
            else:
                self.send_page(["<HTML><HEAD><TITLE>%s</TITLE></HEAD><BODY>" % doc[1],
                                "<H1>%s</H1><P>%s</P></BODY></HTML>" % (doc[1], doc[2])])
        else:
            self.send_page(["<HTML><BODY><H1>Findlark-Demo</H1><P>Suchmaschinen unter /search/NAME</P>"
                            "</BODY></HTML>"], 200 if path == "/" else 404)

    def split(self):
        # The request line is Windows-1252 bytes; http.server hands them over as Latin-1.
        raw = self.path.encode("latin-1").decode("cp1252", "replace")
        path, _, qs = raw.partition("?")
        fields = dict(p.partition("=")[::2] for p in qs.split("&") if p)
        return path, decode_query(fields.get("q", ""))

    def do_HEAD(self):
        path, query = self.split()
        self.answer(path, query)

    def do_GET(self):
        path, query = self.split()
        self.answer(path, query)

    def do_POST(self):
        path, _ = self.split()
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("cp1252", "replace")
        fields = dict(p.partition("=")[::2] for p in body.split("&") if p)
        self.answer(path, decode_query(fields.get("q", "")))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128  # a parallel run connects to every engine at once


def write_engine_file(data_dir, address, tls_address):
    with open(os.path.join(HERE, "ENGINES.CFG"), "rb") as f:
        text = f.read()
    text = text.replace(TEMPLATE_ADDRESS.encode(), address.encode())
    if tls_address:
        text = text.replace(TEMPLATE_TLS_ADDRESS.encode(), tls_address.encode())
    else:
        # Without a certificate the TLS engine's block becomes an empty slot.
        lines = text.split(b"\r\n")
        at = next(i for i, l in enumerate(lines) if TEMPLATE_TLS_ADDRESS.encode() in l) - 3
        lines[at:at + 12] = [b"", b"FALSE", b"FALSE", b"", b"", b"", b"", b"0", b"0", b"", b"", b""]
        text = b"\r\n".join(lines)
    os.makedirs(data_dir, exist_ok=True)
    with open(os.path.join(data_dir, "ENGINES.CFG"), "wb") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data-dir", help="write ENGINES.CFG for this server into DIR")
    ap.add_argument("--lifetime", type=float, default=900, help="seconds until the server stops")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--latency", type=float, default=0, metavar="MS",
                    help="hold every answer back MS milliseconds")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--tls-cert", help="certificate chain for localhost (PEM)")
    ap.add_argument("--tls-key", help="its private key (PEM)")
    args = ap.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    server.verbose = args.verbose
    server.secure = False
    servers = [server]
    tls_address = None
    if args.tls_cert:
        secure = Server(("127.0.0.1", 0), Handler)
        secure.verbose = args.verbose
        secure.secure = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        servers.append(secure)
        tls_address = "localhost:%d" % secure.server_address[1]
    for each in servers:
        each.latency = args.latency
    host, port = server.server_address
    if args.data_dir:
        write_engine_file(args.data_dir, "%s:%d" % (host, port), tls_address)
    print("port %d" % port, flush=True)
    if tls_address:
        print("tls-port %d" % servers[1].server_address[1], flush=True)
    for extra in servers[1:]:
        threading.Thread(target=extra.serve_forever, kwargs={"poll_interval": 0.2},
                         daemon=True).start()

    def stop():
        for s in servers:
            s.shutdown()

    stopper = threading.Timer(args.lifetime, stop)
    stopper.daemon = True
    stopper.start()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    for s in servers:
        s.server_close()


if __name__ == "__main__":
    main()
