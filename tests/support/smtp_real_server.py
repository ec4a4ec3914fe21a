#!/usr/bin/python3
"""A real SMTP server for integration tests: Debian's aiosmtpd on 127.0.0.1 and
an ephemeral port (printed on the first line of stdout). Each mail it receives
is read back with Python's email package into folder/<n>/:

  message.eml      the data as received
  envelope         MAIL FROM, then one RCPT TO a line
  subject, from_name, to   decoded header texts, in windows-1252
  text             the decoded text part, text_charset its charset
  part-<k>.name, part-<k>.data   each attachment's file name and bytes

It stops by itself after the expected number of mails, when its stdin closes
(the test has gone) or after two minutes.
usage: smtp_real_server.py FOLDER COUNT
"""
import asyncio
import email
import os
import sys
from email import policy

from aiosmtpd.smtp import SMTP


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("cp1252"))


def unpack(folder, content):
    msg = email.message_from_bytes(content, policy=policy.default)
    write(folder, "subject", str(msg["Subject"]))
    write(folder, "from_name", msg["From"].addresses[0].display_name)
    write(folder, "to", "\n".join(str(a) for a in msg["To"].addresses))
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
    def __init__(self, folder, count, done):
        self.folder, self.count, self.done, self.received = folder, count, done, 0

    async def handle_DATA(self, server, session, envelope):
        self.received += 1
        folder = os.path.join(self.folder, str(self.received))
        os.makedirs(folder, exist_ok=True)
        write(folder, "message.eml", envelope.original_content)
        write(folder, "envelope", "\n".join([envelope.mail_from] + envelope.rcpt_tos))
        unpack(folder, envelope.original_content)
        if self.received >= self.count:
            self.done.set()
        return "250 OK"


async def main(folder, count):
    loop = asyncio.get_running_loop()
    done = asyncio.Event()
    handler = Handler(folder, count, done)
    server = await loop.create_server(
        lambda: SMTP(handler, decode_data=False, data_size_limit=None), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    stdin_closed = loop.run_in_executor(None, sys.stdin.buffer.read)
    await asyncio.wait([asyncio.ensure_future(done.wait()), stdin_closed], timeout=120,
                       return_when=asyncio.FIRST_COMPLETED)
    server.close()
    os._exit(0 if done.is_set() else 1)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], int(sys.argv[2])))
