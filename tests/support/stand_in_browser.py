#!/usr/bin/python3
"""What the tests' sign-in opens in place of a browser: it fetches the address
as a browser would, following the provider's redirect to the loopback address,
and writes the page it ends on to OUT (the status on the first line).
usage: stand_in_browser.py URL OUT"""
import sys
import urllib.error
import urllib.request


def main(url, out):
    try:
        with urllib.request.urlopen(url, timeout=60) as answer:
            status, page = answer.status, answer.read()
    except urllib.error.HTTPError as error:
        status, page = error.code, error.read()
    except OSError as error:
        status, page = 0, str(error).encode()
    with open(out, "wb") as f:
        f.write(str(status).encode() + b"\n" + page)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
