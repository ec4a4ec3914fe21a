#!/usr/bin/python3
"""A mail provider's sign-in for the tests, on 127.0.0.1 and an ephemeral port
(printed on the first line of stdout), over https with the certificate given.

  GET  /authorize   checks the client and PKCE S256, then redirects the browser
                    to the loopback address with a code and the state
  POST /token       authorization_code (checks the code, client, redirect and
                    the PKCE verifier), refresh_token, and the device code grant
  POST /devicecode  a device code whose polls answer as --device says

Every token request adds its grant type to folder/token_requests; every access
token issued is added to folder/access_tokens, which the test's SMTP server
reads. It stops when its stdin closes or after two minutes.
usage: mock_provider.py FOLDER CERT KEY [options]
  --client ID         the client's identifier (default "quillcast-test")
  --secret S          the client's secret the token endpoint requires
  --expires N         expires_in of the access tokens (default 3600)
  --revoked           every refresh token is refused (invalid_grant)
  --wrong-state       the redirect carries another state than the one asked
  --pkce-mismatch     the token endpoint holds the verifier for a wrong one
  --device STEPS      the polls' answers before the token, comma separated
                      (authorization_pending, slow_down)
  --deny              the authorization endpoint answers access_denied
"""
import base64
import hashlib
import http.server
import json
import os
import secrets
import ssl
import sys
import threading
import urllib.parse


def parse(args):
    found = {}
    i = 0
    while i < len(args):
        name = args[i].lstrip("-")
        width = {"client": 1, "secret": 1, "expires": 1, "revoked": 0, "wrong-state": 0, "pkce-mismatch": 0,
                 "device": 1, "deny": 0}[name]
        found[name] = args[i + 1:i + 1 + width]
        i += 1 + width
    return found


class Provider:
    def __init__(self, folder, opts):
        self.folder, self.opts = folder, opts
        self.client = opts.get("client", ["quillcast-test"])[0]
        self.secret = opts.get("secret", [None])[0]
        self.expires = int(opts.get("expires", ["3600"])[0])
        self.codes = {}      # code: (challenge, redirect_uri)
        self.refresh = set()
        self.device = {}     # device_code: remaining steps
        self.lock = threading.Lock()

    def log(self, name, line):
        with open(os.path.join(self.folder, name), "a") as f:
            f.write(line + "\n")

    def tokens(self):
        access = "at-" + secrets.token_urlsafe(24)
        refresh = "rt-" + secrets.token_urlsafe(24)
        self.refresh.add(refresh)
        self.log("access_tokens", access)
        return 200, {"access_token": access, "token_type": "Bearer", "expires_in": self.expires,
                     "refresh_token": refresh, "scope": "mail"}

    def authorize(self, query):
        q = {k: v[0] for k, v in urllib.parse.parse_qs(query).items()}
        redirect = q.get("redirect_uri", "")
        if q.get("client_id") != self.client or not (redirect.startswith("http://127.0.0.1:") or
                                                     redirect.startswith("http://localhost:")):
            return 400, None, "unknown client or redirect"
        if q.get("response_type") != "code" or q.get("code_challenge_method") != "S256" or \
                len(q.get("code_challenge", "")) != 43:
            return 400, None, "PKCE S256 required"
        state = "forged-" + q.get("state", "") if "wrong-state" in self.opts else q.get("state", "")
        if "deny" in self.opts:
            answer = {"error": "access_denied", "error_description": "The user declined", "state": state}
        else:
            code = secrets.token_urlsafe(16)
            challenge = q["code_challenge"]
            if "pkce-mismatch" in self.opts:
                challenge = challenge[::-1]
            self.codes[code] = (challenge, redirect)
            answer = {"code": code, "state": state}
        return 302, redirect + "?" + urllib.parse.urlencode(answer), None

    def check_client(self, form):
        if form.get("client_id") != self.client:
            return {"error": "invalid_client", "error_description": "Unknown client"}
        if self.secret is not None and form.get("client_secret") != self.secret:
            return {"error": "invalid_client", "error_description": "Wrong client secret"}
        return None

    def token(self, form):
        grant = form.get("grant_type", "")
        self.log("token_requests", grant)
        refused = self.check_client(form)
        if refused:
            return 401, refused
        if grant == "authorization_code":
            challenge, redirect = self.codes.pop(form.get("code", ""), (None, None))
            if challenge is None or redirect != form.get("redirect_uri"):
                return 400, {"error": "invalid_grant", "error_description": "Unknown code or redirect"}
            digest = hashlib.sha256(form.get("code_verifier", "").encode()).digest()
            if base64.urlsafe_b64encode(digest).rstrip(b"=").decode() != challenge:
                return 400, {"error": "invalid_grant", "error_description": "PKCE verification failed"}
            return self.tokens()
        if grant == "refresh_token":
            given = form.get("refresh_token", "")
            if "revoked" in self.opts or given not in self.refresh:
                return 400, {"error": "invalid_grant", "error_description": "The refresh token was revoked"}
            self.refresh.discard(given)
            return self.tokens()
        if grant == "urn:ietf:params:oauth:grant-type:device_code":
            steps = self.device.get(form.get("device_code", ""))
            if steps is None:
                return 400, {"error": "invalid_grant", "error_description": "Unknown device code"}
            if steps:
                return 400, {"error": steps.pop(0)}
            return self.tokens()
        return 400, {"error": "unsupported_grant_type"}

    def devicecode(self, form):
        refused = self.check_client(form)
        if refused:
            return 401, refused
        code = secrets.token_urlsafe(16)
        steps = self.opts.get("device", [""])[0]
        self.device[code] = [s for s in steps.split(",") if s]
        return 200, {"device_code": code, "user_code": "QCST-2468", "verification_uri": "https://127.0.0.1/device",
                     "expires_in": 100000, "interval": 1}


def handler_for(provider):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def reply(self, status, body=None, location=None):
            data = json.dumps(body).encode() if isinstance(body, dict) else (body or "").encode()
            self.send_response(status)
            if location:
                self.send_header("Location", location)
            self.send_header("Content-Type", "application/json" if isinstance(body, dict) else "text/plain")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            path, _, query = self.path.partition("?")
            if path != "/authorize":
                return self.reply(404, "not found")
            with provider.lock:
                status, location, text = provider.authorize(query)
            self.reply(status, text, location)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            form = {k: v[0] for k, v in urllib.parse.parse_qs(self.rfile.read(length).decode()).items()}
            if self.headers.get("Content-Type") != "application/x-www-form-urlencoded":
                return self.reply(400, {"error": "invalid_request", "error_description": "Not a form"})
            with provider.lock:
                if self.path == "/token":
                    return self.reply(*provider.token(form))
                if self.path == "/devicecode":
                    return self.reply(*provider.devicecode(form))
            self.reply(404, {"error": "not_found"})
    return Handler


def main(folder, cert, key, args):
    os.makedirs(folder, exist_ok=True)
    provider = Provider(folder, parse(args))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(provider))
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.buffer.read(), done.set()), daemon=True).start()
    done.wait(120)
    os._exit(0)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
