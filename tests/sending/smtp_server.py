"""A real SMTP server on 127.0.0.1 for the send tests (aiosmtpd).

Binds an ephemeral port and prints it on one line. Every mail is written to
the folder before the server answers its data, as mail-NNN.eml with
mail-NNN.json (the envelope); every connection adds a line to
connections.log before the greeting. The server stops when its standard
input ends, so it never outlives the test that started it.

--refuse-once N: the N-th mail's data is refused once with 554; the next
try of the same mail is accepted.
"""
import argparse
import asyncio
import json
import os
import sys

from aiosmtpd.smtp import SMTP


class Handler:
    def __init__(self, folder, refuse_once):
        self.folder = folder
        self.refuse_once = refuse_once
        self.attempts = 0
        self.saved = 0

    async def handle_DATA(self, server, session, envelope):
        self.attempts += 1
        if self.attempts == self.refuse_once:
            return "554 Transaction failed"
        self.saved += 1
        base = os.path.join(self.folder, "mail-%03d" % self.saved)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, f)
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"


class CountingSMTP(SMTP):
    def __init__(self, handler, folder):
        super().__init__(handler, hostname="localhost")
        self.folder = folder

    def connection_made(self, transport):
        with open(os.path.join(self.folder, "connections.log"), "a") as f:
            f.write("connect\n")
        super().connection_made(transport)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--refuse-once", type=int, default=0)
    args = parser.parse_args()
    handler = Handler(args.folder, args.refuse_once)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: CountingSMTP(handler, args.folder), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)

    done = loop.create_future()

    def stdin_readable():
        if not os.read(sys.stdin.fileno(), 4096) and not done.done():
            done.set_result(None)

    loop.add_reader(sys.stdin.fileno(), stdin_readable)
    await done
    server.close()
    await server.wait_closed()


asyncio.run(main())
