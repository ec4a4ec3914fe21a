"""Reads one mail as it crossed the wire (the DATA lines, dots already
undone) with Python's email package and prints what a mail reader would see,
as JSON: every header field in order, every leaf part with its type, file
name and bytes, and the defects the parser found. Bytes are taken one to one
(latin-1) so the program's 8-bit text compares byte for byte."""
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.compat32)

parts = []
for part in msg.walk():
    if part.is_multipart():
        continue
    payload = part.get_payload(decode=True) or b""
    parts.append({
        "type": part.get_content_type(),
        "filename": part.get_filename(),
        "headers": [k for k, _ in part.items()],
        "payload": payload.decode("latin-1"),
    })
defects = [type(d).__name__ for d in msg.defects]
for part in msg.walk():
    defects += [type(d).__name__ for d in part.defects if part is not msg]
json.dump({"headers": [[k, str(v)] for k, v in msg.items()], "parts": parts,
           "multipart": msg.is_multipart(), "defects": defects}, sys.stdout, ensure_ascii=True)
