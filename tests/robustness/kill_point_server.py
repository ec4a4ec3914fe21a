#!/usr/bin/python3
"""A real SMTP server (Debian's aiosmtpd) that counts the mails each recipient
gets and stops once at a chosen point of a job, so that the test can kill the
program exactly there. It prints its port on the first line of stdout and
"stopped" when it has reached the point; the dialogue that reached it then
waits for ever (the program is killed meanwhile). Every accepted mail adds its
recipient as a line to FOLDER/received.

Points: mail:N (at MAIL FROM of the N-th mail), rcpt:N (at its RCPT TO),
mid-data:N (after the first kilobyte of its data), data:N (its data has
arrived, before the reply to it), reply:N (right after the reply that accepted
it), rcpt-to:ADDRESS (at RCPT TO of that address).

It stops when its stdin closes (the test has gone) or after five minutes.
usage: kill_point_server.py FOLDER POINT
"""
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP


class Handler:
    def __init__(self, folder, point):
        self.folder = folder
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
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        await self.stop_here("rcpt", session.mail_number)
        await self.stop_here("rcpt-to", address)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        await self.stop_here("data", session.mail_number)
        with open(os.path.join(self.folder, "received"), "a") as f:
            f.write("\n".join(envelope.rcpt_tos) + "\n")
        if self.kind == "reply" and self.arg == session.mail_number and not self.reached:
            # Said once the reply below has gone out.
            self.reached = True
            asyncio.get_running_loop().call_soon(lambda: print("stopped", flush=True))
        return "250 OK"


class KillPointSMTP(SMTP):
    async def smtp_DATA(self, arg):
        handler = self.event_handler
        number = getattr(self.session, "mail_number", "")
        if handler.kind == "mid-data" and handler.arg == number and not handler.reached:
            handler.reached = True
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            await self._reader.readexactly(1024)
            print("stopped", flush=True)
            await asyncio.Event().wait()
        return await super().smtp_DATA(arg)


async def main(folder, point):
    loop = asyncio.get_running_loop()
    handler = Handler(folder, point)
    server = await loop.create_server(lambda: KillPointSMTP(handler, decode_data=False), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    stdin_closed = loop.run_in_executor(None, sys.stdin.buffer.read)
    await asyncio.wait([stdin_closed], timeout=300)
    os._exit(0)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2]))
