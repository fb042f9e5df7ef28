#!/usr/bin/python3
"""Writes the placeholder asset tree from assets_manifest.json.

    gen_assets.py --manifest M --out DIR [--langs en,ko]

The output is byte-for-byte the same on every run: no time stamps, fixed orders,
seeded layouts. The real art is not ours; every image is a labelled rectangle of
the size the manifest records.
"""

import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import stages  # noqa: E402


def load_manifest(path):
    with open(path, "r", encoding="utf-8") as f:
        return json.load(f)


def build_tree(manifest, langs=None):
    """Returns {relative path: bytes} for the whole tree."""
    files = {}
    files.update(stages.build_stage_files(manifest["stages"]))
    return files


def write_tree(files, out):
    for rel in sorted(files):
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = files[rel]
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        with open(path, "wb") as f:
            f.write(data)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--manifest", default=os.path.join(HERE, "assets_manifest.json"))
    ap.add_argument("--out", required=True)
    ap.add_argument("--langs", default=None, help="comma-separated language folders")
    args = ap.parse_args(argv)
    manifest = load_manifest(args.manifest)
    langs = args.langs.split(",") if args.langs else None
    write_tree(build_tree(manifest, langs), args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
