"""Reads the mails a test server saved in a folder with Python's email
package and prints them as JSON: envelope, headers, the text of the first
text part and every attachment (file name and bytes in hex). Texts are the
mail's bytes taken one to one (latin-1), so the program's 8-bit text
compares byte for byte."""
import email
import email.policy
import glob
import json
import os
import sys


def text_of(part):
    payload = part.get_payload(decode=True)
    return payload.decode("latin-1") if payload is not None else ""


mails = []
for path in sorted(glob.glob(os.path.join(sys.argv[1], "mail-*.eml"))):
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.compat32)
    with open(path[: -len(".eml")] + ".json") as f:
        envelope = json.load(f)
    headers = {}
    for name in ("To", "From", "Subject", "Reply-To", "Sender", "Organization", "X-Priority", "Cc", "Bcc"):
        if msg.get(name) is not None:
            headers[name] = str(msg.get(name))
    body = None
    attachments = []
    for part in msg.walk():
        if part.is_multipart():
            continue
        filename = part.get_filename()
        if filename is not None:
            attachments.append({"name": filename, "hex": (part.get_payload(decode=True) or b"").hex()})
        elif body is None and part.get_content_maintype() == "text":
            body = text_of(part)
    mails.append({"envelope": envelope, "headers": headers, "body": body or "",
                  "multipart": msg.is_multipart(), "attachments": attachments})
json.dump(mails, sys.stdout, ensure_ascii=True)
