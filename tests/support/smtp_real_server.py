#!/usr/bin/python3
"""A real SMTP server for integration tests: Debian's aiosmtpd on 127.0.0.1 and
an ephemeral port (printed on the first line of stdout). Each mail it receives
is read back with Python's email package (policy default) into folder/<n>/:

  message.eml      the data as received
  envelope         MAIL FROM, then one RCPT TO a line
  greeting         "EHLO name" or "HELO name", as the client greeted
  subject, from_name, to   decoded header texts (to: one "name <address>" a line)
  to_names, to_addresses   the To mailboxes' display names and addresses, one a line
  to_raw           the To fields with their encoded words decoded and nothing
                   else changed, one a line (comments stay, as readers show them)
  message_id       the Message-ID field
  longest_line     the length of the longest line of the data
  defects          every defect the parser found, "field: Defect" one a line
                   (the message's and each part's own defects under "message")
  text             the decoded text part, text_charset its charset
  part-<k>.name, part-<k>.data   each attachment's file name and bytes
  multipart        "yes" or "no"
  header.<Name>    the field as written (folding kept), for To, From, Subject,
                   Reply-To, Sender, Organization, X-Priority, Cc, Bcc, List-Unsubscribe
                   and List-Unsubscribe-Post when present
  headers          the names of those header.<Name> files, one a line, in that order

  session          "tls" or "plain", then the login mechanism used, if any
  sni              the server name the client asked for in its TLS handshake
  resumed          "yes" when that handshake resumed an earlier session, else "no"

Every connection adds a line to folder/connections.log before the greeting,
and every AUTH command a line to folder/auth.log, whether the login succeeds.
Texts are written in UTF-8. It stops by itself after the expected number of
mails (COUNT 0: none expected, it serves until stopped), when its stdin closes
(the test has gone) or after two minutes (five with --stop-at).
usage: smtp_real_server.py FOLDER COUNT [options]
  --smtputf8             announce SMTPUTF8 (RFC 6531)
  --refuse-ehlo          answer EHLO with 502, as a server that knows only HELO
  --starttls CERT KEY    offer STARTTLS with that certificate and require it
                         before any command but EHLO, NOOP, QUIT
  --implicit CERT KEY    TLS from the first byte (RFC 8314)
  --login USER PASSWORD  require a login; the server checks both
  --only MECHANISM       announce only this login mechanism (PLAIN, LOGIN, XOAUTH2
                         or OAUTHBEARER)
  --token-login USER FILE  take XOAUTH2 and OAUTHBEARER logins of USER with a token
                         that FILE lists (the mock provider's access_tokens)
  --refuse-token-once    refuse the first token given, then and ever after, with
                         the failure challenge and 535
  --tenant-disabled      answer every token login as Microsoft does for a tenant
                         that allows no authenticated SMTP
  --port N               listen on port N instead of an ephemeral one
  --refuse-once N        refuse the N-th mail's data once with 554; the next try
                         of it is taken (and numbered as the N-th mail)
  --refuse-rcpt ADDRESS  refuse RCPT TO that address with 550
  --pipelining           announce PIPELINING (RFC 2920); the commands of a group
                         are read and answered in order, as a real server does
  --stop-at POINT        stop once at that point of a job and print "stopped" on
                         stdout; the dialogue that reached it then waits for ever
                         (the test kills the program meanwhile). Points: mail:N
                         (at MAIL FROM of the N-th mail), rcpt:N (at its RCPT TO),
                         mid-data:N (after the first kilobyte of its data), data:N
                         (its data has arrived, before the reply to it), reply:N
                         (right after the reply that took it), taken:N (its data
                         is taken and counted, and its reply never comes),
                         rcpt-to:ADDRESS (at RCPT TO of that address)

Every mail taken also adds its recipients, one a line, to folder/received.
"""
import asyncio
import base64
import binascii
import json
import email
import email.header
import os
import ssl
import sys
from email import policy

from aiosmtpd.smtp import MISSING, SMTP, AuthResult


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8", "surrogateescape"))


def decoded_raw(value):
    return str(email.header.make_header(email.header.decode_header(value)))


RAW_FIELDS = ("To", "From", "Subject", "Reply-To", "Sender", "Organization", "X-Priority", "Cc", "Bcc",
              "List-Unsubscribe", "List-Unsubscribe-Post")


def unpack(folder, content):
    # A mail with UTF-8 in its header (an address under SMTPUTF8, RFC 6532) is
    # read as text; Python's byte parser would take those bytes as undecodable.
    if content.isascii():
        msg = email.message_from_bytes(content, policy=policy.default)
    else:
        msg = email.message_from_string(content.decode("utf-8", "surrogateescape"), policy=policy.default)
    defects = ["message: " + type(d).__name__ for d in msg.defects]
    for part in msg.walk():
        for name, value in part.items():
            defects += ["%s: %s" % (name, type(d).__name__) for d in getattr(value, "defects", ())]
        if part is not msg:
            defects += ["message: " + type(d).__name__ for d in part.defects]
    write(folder, "defects", "\n".join(defects))
    write(folder, "longest_line", str(max(len(line) for line in content.split(b"\r\n"))))
    write(folder, "subject", str(msg["Subject"]))
    write(folder, "message_id", str(msg["Message-ID"]))
    senders = msg["From"].addresses if msg["From"] is not None else ()
    write(folder, "from_name", senders[0].display_name if senders else "")
    to = [a for field in msg.get_all("To", []) for a in field.addresses]
    write(folder, "to", "\n".join(str(a) for a in to))
    write(folder, "to_names", "\n".join(a.display_name for a in to))
    write(folder, "to_addresses", "\n".join(a.addr_spec for a in to))
    raw = email.message_from_bytes(content, policy=policy.compat32)
    write(folder, "multipart", "yes" if raw.is_multipart() else "no")
    present = [name for name in RAW_FIELDS if raw.get(name) is not None]
    for name in present:
        write(folder, "header." + name, str(raw.get(name)).encode("latin-1", "surrogateescape"))
    write(folder, "headers", "\n".join(present))
    write(folder, "to_raw", "\n".join(decoded_raw("".join(str(v).splitlines())) for v in raw.get_all("To", [])))
    k = 0
    for part in msg.walk():
        if part.is_multipart():
            continue
        if part.get_content_type() == "text/plain" and part.get_filename() is None:
            write(folder, "text", part.get_payload(decode=True))
            write(folder, "text_charset", part.get_content_charset() or "")
        else:
            write(folder, "part-%d.name" % k, part.get_filename())
            write(folder, "part-%d.data" % k, part.get_payload(decode=True))
            k += 1


class Handler:
    def __init__(self, folder, count, done, refuse_once, refuse_rcpt=None):
        self.folder, self.count, self.done, self.received = folder, count, done, 0
        self.refuse_once, self.attempts = refuse_once, 0
        self.refuse_rcpt = refuse_rcpt
        self.pipelining = False

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address == self.refuse_rcpt:
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(options)
        return "250 OK"

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.pipelining:
            responses.insert(len(responses) - 1, "250-PIPELINING")
        return responses

    async def handle_DATA(self, server, session, envelope):
        self.attempts += 1
        if self.attempts == self.refuse_once:
            return "554 Transaction failed"
        self.received += 1
        with open(os.path.join(self.folder, "received"), "a") as f:
            f.write("\n".join(envelope.rcpt_tos) + "\n")
        folder = os.path.join(self.folder, str(self.received))
        os.makedirs(folder, exist_ok=True)
        write(folder, "message.eml", envelope.original_content)
        write(folder, "envelope", "\n".join([envelope.mail_from] + envelope.rcpt_tos))
        write(folder, "greeting", ("EHLO " if session.extended_smtp else "HELO ") + session.host_name)
        mechanism = getattr(session, "login_mechanism", "")
        write(folder, "sni", SNI["name"])
        tls = server.transport.get_extra_info("ssl_object")
        write(folder, "resumed", "yes" if tls is not None and tls.session_reused else "no")
        encrypted = session.ssl is not None or tls is not None
        write(folder, "session", ("tls" if encrypted else "plain") +
              (" " + mechanism if mechanism else ""))
        try:
            unpack(folder, envelope.original_content)
        except Exception as error:  # the mail stays taken; the test finds what is missing
            write(folder, "unpack_error", repr(error))
        if self.count and self.received >= self.count:
            self.done.set()
        return "250 OK"


class StoppingHandler(Handler):
    def __init__(self, folder, count, done, refuse_once, point):
        super().__init__(folder, count, done, refuse_once)
        self.kind, _, self.arg = point.partition(":")
        self.mails = 0
        self.reached = False

    async def stop_here(self, kind, arg):
        if self.reached or kind != self.kind or arg != self.arg:
            return
        self.reached = True
        print("stopped", flush=True)
        await asyncio.Event().wait()

    async def handle_MAIL(self, server, session, envelope, address, options):
        self.mails += 1
        session.mail_number = str(self.mails)
        await self.stop_here("mail", session.mail_number)
        envelope.mail_from = address
        envelope.mail_options.extend(options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        await self.stop_here("rcpt", session.mail_number)
        await self.stop_here("rcpt-to", address)
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        number = getattr(session, "mail_number", "")
        await self.stop_here("data", number)
        reply = await super().handle_DATA(server, session, envelope)
        # Delivered, and the client never hears so: a mail in doubt.
        await self.stop_here("taken", number)
        if self.kind == "reply" and self.arg == number and not self.reached and reply.startswith("250"):
            # Said once the reply has gone out.
            self.reached = True
            asyncio.get_running_loop().call_soon(lambda: print("stopped", flush=True))
        return reply


class Counting(SMTP):
    def __init__(self, handler, **settings):
        super().__init__(handler, **settings)
        self.folder = handler.folder

    def connection_made(self, transport):
        with open(os.path.join(self.folder, "connections.log"), "a") as f:
            f.write("connect\n")
        super().connection_made(transport)

    async def smtp_AUTH(self, arg):
        with open(os.path.join(self.folder, "auth.log"), "a") as f:
            f.write("AUTH\n")
        return await super().smtp_AUTH(arg)

    async def smtp_DATA(self, arg):
        handler = self.event_handler
        number = getattr(self.session, "mail_number", "")
        if getattr(handler, "kind", "") == "mid-data" and handler.arg == number and not handler.reached:
            handler.reached = True
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            await self._reader.readexactly(1024)
            print("stopped", flush=True)
            await asyncio.Event().wait()
        return await super().smtp_DATA(arg)


class HeloOnly(Counting):
    async def smtp_EHLO(self, hostname):
        await self.push("502 5.5.1 EHLO not implemented")


class TokenLogins:
    """The handler's auth_XOAUTH2 and auth_OAUTHBEARER: a token is good when the
    file lists it and it was not refused before."""

    def __init__(self, user, tokens, refuse_once, tenant_disabled):
        self.user, self.tokens = user, tokens
        self.refuse_once, self.tenant_disabled, self.refused = refuse_once, tenant_disabled, set()

    def good(self, user, token):
        if self.refuse_once and not self.refused:
            self.refused.add(token)
        if token in self.refused or user != self.user:
            return False
        with open(self.tokens) as f:
            return token in f.read().split()

    async def login(self, server, args, mechanism, read):
        if len(args) > 1:
            try:
                blob = base64.b64decode(args[1], validate=True)
            except binascii.Error:
                await server.push("501 5.5.2 Can't decode base64")
                return AuthResult(success=False, handled=True)
        else:
            blob = await server.challenge_auth("")
            if blob is MISSING:
                return AuthResult(success=False, handled=True)
        fields = read(blob.decode("utf-8", "replace"))
        if fields is None:
            await server.push("501 5.5.2 Malformed " + mechanism + " response")
            return AuthResult(success=False, handled=True)
        if self.tenant_disabled:
            await server.push("535 5.7.139 Authentication unsuccessful, SmtpClientAuthentication is disabled for "
                              "the Tenant. Visit https://aka.ms/smtp_auth_disabled for more information.")
            return AuthResult(success=False, handled=True)
        user, token = fields
        if self.good(user, token):
            server.session.login_mechanism = mechanism
            return AuthResult(success=True, auth_data=None)
        status = json.dumps({"status": "401", "schemes": "bearer", "scope": "https://mail.google.com/"})
        answer = await server.challenge_auth(status)
        if answer is MISSING:
            return AuthResult(success=False, handled=True)
        if answer != (b"\x01" if mechanism == "OAUTHBEARER" else b""):
            await server.push("501 5.5.2 Wrong answer to the failure challenge")
        else:
            await server.push("535 5.7.8 Username and Password not accepted")
        return AuthResult(success=False, handled=True)

    async def auth_XOAUTH2(self, server, args):
        def read(text):
            parts = text.split("\x01")
            if len(parts) != 4 or parts[2:] != ["", ""] or not parts[0].startswith("user=") or \
                    not parts[1].startswith("auth=Bearer "):
                return None
            return parts[0][len("user="):], parts[1][len("auth=Bearer "):]
        return await self.login(server, args, "XOAUTH2", read)

    async def auth_OAUTHBEARER(self, server, args):
        port = str(server.transport.get_extra_info("sockname")[1])

        def read(text):
            header, _, rest = text.partition("\x01")
            pairs = rest.split("\x01")
            if not header.startswith("n,a=") or not header.endswith(",") or pairs[-2:] != ["", ""]:
                return None
            fields = dict(p.split("=", 1) for p in pairs[:-2] if "=" in p)
            if fields.get("port") != port or not fields.get("host") or not fields.get("auth", "").startswith("Bearer "):
                return None
            user = header[len("n,a="):-1].replace("=2C", ",").replace("=3D", "=")
            return user, fields["auth"][len("Bearer "):]
        return await self.login(server, args, "OAUTHBEARER", read)


def parse(args):
    found = {}
    i = 0
    while i < len(args):
        name = args[i].lstrip("-")
        width = {"smtputf8": 0, "refuse-ehlo": 0, "pipelining": 0, "starttls": 2, "implicit": 2, "login": 2, "only": 1,
                 "refuse-once": 1, "refuse-rcpt": 1, "stop-at": 1, "port": 1, "token-login": 2,
                 "refuse-token-once": 0, "tenant-disabled": 0}[name]
        found[name] = args[i + 1:i + 1 + width]
        i += 1 + width
    return found


SNI = {"name": ""}


def tls_context(cert, key):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

    def remember_name(sslobj, name, ctx):
        SNI["name"] = name or ""

    context.sni_callback = remember_name
    return context


def authenticator(user, password):
    def check(server, session, envelope, mechanism, data):
        session.login_mechanism = mechanism
        ok = data.login == user.encode() and data.password == password.encode()
        return AuthResult(success=ok, handled=False)
    return check


async def main(folder, count, args):
    loop = asyncio.get_running_loop()
    done = asyncio.Event()
    opts = parse(args)
    os.makedirs(folder, exist_ok=True)
    refuse_once = int(opts.get("refuse-once", ["0"])[0])
    if "stop-at" in opts:
        handler = StoppingHandler(folder, count, done, refuse_once, opts["stop-at"][0])
    else:
        handler = Handler(folder, count, done, refuse_once, opts.get("refuse-rcpt", [None])[0])
    handler.pipelining = "pipelining" in opts
    if "token-login" in opts:
        logins = TokenLogins(*opts["token-login"], "refuse-token-once" in opts, "tenant-disabled" in opts)
        handler.auth_XOAUTH2, handler.auth_OAUTHBEARER = logins.auth_XOAUTH2, logins.auth_OAUTHBEARER
        settings_login = dict(auth_required=True)
    else:
        settings_login = {}
    kind = HeloOnly if "refuse-ehlo" in opts else Counting
    settings = dict(decode_data=False, data_size_limit=None, enable_SMTPUTF8="smtputf8" in opts, **settings_login)
    listen_tls = None
    if "starttls" in opts:
        settings.update(tls_context=tls_context(*opts["starttls"]), require_starttls=True,
                        auth_require_tls=True)
    if "implicit" in opts:
        listen_tls = tls_context(*opts["implicit"])
        settings.update(auth_require_tls=False)
    if "login" in opts:
        settings.update(authenticator=authenticator(*opts["login"]), auth_required=True)
        if "starttls" not in opts and "implicit" not in opts:
            settings.update(auth_require_tls=False)
    if "only" in opts:
        settings.update(auth_exclude_mechanism=[m for m in ("PLAIN", "LOGIN", "XOAUTH2", "OAUTHBEARER")
                                                if m != opts["only"][0]])
    server = await loop.create_server(lambda: kind(handler, **settings), "127.0.0.1",
                                    int(opts.get("port", ["0"])[0]), ssl=listen_tls)
    print(server.sockets[0].getsockname()[1], flush=True)
    stdin_closed = loop.run_in_executor(None, sys.stdin.buffer.read)
    await asyncio.wait([asyncio.ensure_future(done.wait()), stdin_closed], timeout=300 if "stop-at" in opts else 120,
                       return_when=asyncio.FIRST_COMPLETED)
    server.close()
    os._exit(0 if done.is_set() or not count else 1)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], int(sys.argv[2]), sys.argv[3:]))
