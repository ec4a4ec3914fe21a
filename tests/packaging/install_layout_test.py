#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks the result.

Checks: every installed file is in its place; the desktop entry names the
launcher and the icon; the launcher makes ~/Quillcast and runs the program
there; every picture the user guide shows is installed beside it and built
into the program; every link inside the guide leads to a heading.
"""
import argparse
import configparser
import html.parser
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


class GuideLinks(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.anchors, self.pictures = set(), [], []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "a" and "name" in a:  # the anchors the help window scrolls to
            self.ids.add(a["name"])
        if tag == "a" and a.get("href", "").startswith("#"):
            self.anchors.append(a["href"][1:])
        if tag == "img":
            self.pictures.append(a.get("src", ""))


def check_guide(source):
    guide = GuideLinks()
    with open(os.path.join(source, "resources/help/index.html"), encoding="utf-8") as f:
        guide.feed(f.read())
    check("contents" in guide.ids, "the guide has no table of contents (anchor 'contents')")
    for anchor in guide.anchors:
        check(anchor in guide.ids, f"guide link #{anchor} leads nowhere")
    qrc = ET.parse(os.path.join(source, "resources/quillcast.qrc"))
    built_in = {f.get("alias") or f.text for f in qrc.iter("file")}
    for src in guide.pictures:
        check(src.startswith("images/"), f"guide picture {src} is not under images/")
        name = src[len("images/"):]
        check(os.path.isfile(os.path.join(source, "docs", name)), f"guide picture docs/{name} missing")
        check("help/" + src in built_in, f"guide picture {src} is not built into the program")
    return guide.pictures


def check_launcher(prefix, tmp):
    # A stand-in program beside a copy of the launcher reports where it runs.
    bindir = os.path.join(tmp, "launch-bin")
    os.makedirs(bindir)
    shutil.copy(os.path.join(prefix, "bin/quillcast-launch"), bindir)
    stub = os.path.join(bindir, "quillcast")
    with open(stub, "w") as f:
        f.write("#!/bin/sh\npwd\n")
    os.chmod(stub, 0o755)
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home)
    for attempt in ("first start", "second start"):
        run = subprocess.run([os.path.join(bindir, "quillcast-launch")], env=env, capture_output=True, text=True)
        check(run.returncode == 0, f"launcher failed on its {attempt}: {run.stderr}")
        check(run.stdout.strip() == os.path.join(home, "Quillcast"),
              f"launcher ran the program in {run.stdout.strip()!r} on its {attempt}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    args = ap.parse_args()

    pictures = check_guide(args.source)
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "usr")
        run = subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        expected = ["bin/quillcast", "bin/quillcast-launch", "share/applications/quillcast.desktop",
                    "share/icons/hicolor/scalable/apps/quillcast.svg",
                    "share/doc/quillcast/help/index.html", "share/doc/quillcast/Legal.txt",
                    "share/doc/quillcast/changelog.gz", "share/man/man1/quillcast.1.gz",
                    "share/man/man1/quillcast-launch.1.gz"]
        expected += ["share/doc/quillcast/help/" + p for p in pictures]
        for path in expected:
            check(os.path.isfile(os.path.join(prefix, path)), f"{path} not installed")
        for program in ("bin/quillcast-launch", "bin/quillcast"):
            full = os.path.join(prefix, program)
            check(os.path.exists(full) and os.stat(full).st_mode & stat.S_IXUSR, f"{program} is not executable")

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(prefix, "share/applications/quillcast.desktop"))
        d = entry["Desktop Entry"] if entry.has_section("Desktop Entry") else {}
        check(d.get("Type") == "Application", "desktop entry is not an application")
        check(d.get("Exec") == "quillcast-launch", f"desktop entry starts {d.get('Exec')!r}")
        check(d.get("Icon") == "quillcast", f"desktop entry shows icon {d.get('Icon')!r}")
        validate = shutil.which("desktop-file-validate")
        if validate:
            run = subprocess.run([validate, os.path.join(prefix, "share/applications/quillcast.desktop")],
                                 capture_output=True, text=True)
            check(run.returncode == 0 and not run.stdout.strip(), f"desktop-file-validate: {run.stdout}")

        if os.path.isfile(os.path.join(prefix, "bin/quillcast-launch")):
            check_launcher(prefix, tmp)

    for f in failures:
        print("FAIL:", f)
    if not failures:
        print(f"install layout correct: {len(expected)} files checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
