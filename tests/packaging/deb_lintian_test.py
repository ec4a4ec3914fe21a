#!/usr/bin/env python3
"""Packs the build as the Debian package and runs lintian on it.

The package must pass without errors and warnings; lintian's notes are shown.
Skipped (exit 77) where dpkg-deb or lintian is not installed.
"""
import argparse
import glob
import shutil
import subprocess
import sys
import tempfile


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cpack", required=True)
    ap.add_argument("--build", required=True)
    args = ap.parse_args()
    if not shutil.which("lintian") or not shutil.which("dpkg-deb"):
        print("lintian or dpkg-deb is not installed")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        run = subprocess.run([args.cpack, "--config", f"{args.build}/CPackConfig.cmake", "-G", "DEB", "-B", tmp],
                             capture_output=True, text=True)
        debs = glob.glob(f"{tmp}/quillcast_*.deb")
        if run.returncode != 0 or len(debs) != 1:
            print(run.stdout, run.stderr)
            return 1
        run = subprocess.run(["lintian", "--display-info", "--fail-on", "error,warning", debs[0]],
                             capture_output=True, text=True)
        print(run.stdout, run.stderr)
        return run.returncode


if __name__ == "__main__":
    sys.exit(main())
