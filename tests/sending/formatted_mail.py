#!/usr/bin/python3
"""Reads a formatted mail as mail readers do and writes what the tests check:

  formatted_mail.py MESSAGE.eml OUT_FOLDER

  tree        the parts' content types, indented two blanks a level
  defects     every defect Python's email parser (policy default) found
  plain       the decoded text/plain part of the alternative
  html        the decoded text/html part
  html_errors the parse errors html5lib (strict) finds in it, one a line
  cid         for each cid: address in the HTML, "name ok" or "name missing"
  pictures    each inline part's Content-ID, file name and size
  headers     From, To, Cc, Reply-To and Subject as a reader shows them, one a line
  files       each attached file's name, size and first bytes in hex
"""
import email
import email.policy
import os
import re
import sys

import html5lib


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)


def tree(part, depth=0):
    lines = ["  " * depth + part.get_content_type()]
    if part.is_multipart():
        for sub in part.iter_parts():
            lines += tree(sub, depth + 1)
    return lines


def main(path, out):
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    write(out, "tree", "\n".join(tree(msg)))
    defects = []
    for part in msg.walk():
        defects += [type(d).__name__ for d in part.defects]
        for name, value in part.items():
            defects += ["%s: %s" % (name, type(d).__name__) for d in getattr(value, "defects", ())]
    write(out, "defects", "\n".join(defects))
    plain = html = ""
    pictures = {}
    for part in msg.walk():
        if part.get_content_type() == "text/plain" and not part.get_filename():
            plain = part.get_content()
        elif part.get_content_type() == "text/html":
            html = part.get_content()
        elif part.get("Content-ID"):
            cid = part["Content-ID"].strip("<>")
            pictures[cid] = (part.get_filename(), len(part.get_payload(decode=True)))
    write(out, "plain", plain)
    write(out, "html", html)
    parser = html5lib.HTMLParser(strict=False)
    parser.parse(html)
    write(out, "html_errors", "\n".join(str(e) for e in parser.errors))
    cids = re.findall(r'src="cid:([^"]+)"', html)
    write(out, "cid", "\n".join("%s %s" % (c, "ok" if c in pictures else "missing") for c in cids))
    write(out, "pictures", "\n".join("%s %s %d" % (c, n, s) for c, (n, s) in pictures.items()))
    write(out, "headers", "\n".join("%s: %s" % (name, msg[name]) for name in
                                    ("From", "To", "Cc", "Reply-To", "Subject") if msg[name] is not None))
    files = []
    for part in msg.walk():
        if part.get_content_disposition() == "attachment":
            data = part.get_payload(decode=True)
            files.append("%s %d %s" % (part.get_filename(), len(data), data[:4].hex()))
    write(out, "files", "\n".join(files))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
