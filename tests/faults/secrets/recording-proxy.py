#!/usr/bin/env python3
"""A pass-through HTTP proxy for the secrets audit: forwards every request to the service and
writes each secret it sees go by (password hashes, auth values, upload tokens, payment
tokens, card numbers) to a file, one a line, so the audit can look for them afterwards.

usage: recording-proxy.py UPSTREAM_ORIGIN SECRETS_FILE PORT_FILE
"""
import http.client
import http.server
import json
import re
import sys
import threading
import urllib.parse

UPSTREAM = urllib.parse.urlsplit(sys.argv[1])
SECRETS_FILE = sys.argv[2]
PORT_FILE = sys.argv[3]

# Parameter and member names whose values are secrets, in requests and replies alike.
SECRET_NAMES = {"pwhash", "cpw", "npw", "auth", "tok", "token", "nonce", "number", "paymenttoken",
                "payment_token", "cardtoken", "card_token"}
MINIMUM_LENGTH = 8  # shorter values (an empty token, "0") would match everywhere

lock = threading.Lock()
seen = set()


def record(value):
    value = str(value)
    if len(value) < MINIMUM_LENGTH:
        return
    with lock:
        if value in seen:
            return
        seen.add(value)
        with open(SECRETS_FILE, "a") as out:
            out.write(value + "\n")


def record_params(text):
    for name, value in urllib.parse.parse_qsl(text, keep_blank_values=True):
        if name.lower() in SECRET_NAMES:
            record(value)


def record_json(node):
    if isinstance(node, dict):
        for name, value in node.items():
            if name.lower() in SECRET_NAMES and isinstance(value, (str, int)):
                record(value)
            else:
                record_json(value)
    elif isinstance(node, list):
        for value in node:
            record_json(value)


def record_body(body, content_type):
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError:
        return  # pictures
    stripped = text.lstrip()
    if stripped.startswith("{") or stripped.startswith("["):
        try:
            record_json(json.loads(stripped))
            return
        except ValueError:
            pass
    if "=" in text and not content_type.startswith("image/"):
        record_params(text)


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def forward(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        split = urllib.parse.urlsplit(self.path)
        record_params(split.query)
        record_body(body, self.headers.get("Content-Type") or "")
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
        upstream = http.client.HTTPConnection(UPSTREAM.hostname, UPSTREAM.port, timeout=120)
        try:
            upstream.request(self.command, self.path, body=body if self.command == "POST" else None, headers=headers)
            reply = upstream.getresponse()
            data = reply.read()
        except OSError as error:
            self.send_error(502, str(error))
            return
        finally:
            upstream.close()
        record_body(data, reply.getheader("Content-Type") or "")
        self.send_response(reply.status)
        for name, value in reply.getheaders():
            if name.lower() not in ("content-length", "connection", "transfer-encoding", "keep-alive"):
                self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = forward
    do_POST = forward

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
with open(PORT_FILE, "w") as out:
    out.write(str(server.server_address[1]))
server.serve_forever()
