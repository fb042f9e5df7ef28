#!/usr/bin/python3
"""Checks that the placeholder art can be read in a picture of the screen.

- Every glyph of every bitmap font is drawn: no two printable characters share a picture.
- Every tile face shows its kind: one colour per kind in every tile set, any two kinds of a
  game far apart in colour, and the kind's number drawn on the face.

Run: check_placeholders.py (GAME_SOURCE_DIR names the repository); exits non-zero on a fault.
"""

import itertools
import json
import os
import plistlib
import re
import unittest

from PIL import Image

REPO = os.environ.get("GAME_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
ASSETS = os.path.join(REPO, "assets")
with open(os.path.join(REPO, "platform", "assetgen", "assets_manifest.json"), encoding="utf-8") as _f:
    MANIFEST = json.load(_f)

# Two kinds closer than this (RGB distance) are hard to tell apart on a board.
LEAST_KIND_DISTANCE = 60


def glyphs(fnt):
    """{code point: RGBA bytes of its box in the page}."""
    with open(fnt, encoding="ascii") as f:
        text = f.read()
    page = re.search(r'^page id=0 file="([^"]+)"', text, re.M).group(1)
    img = Image.open(os.path.join(os.path.dirname(fnt), page)).convert("RGBA")
    out = {}
    for m in re.finditer(r"(?m)^char id=(\d+) x=(\d+) y=(\d+) width=(\d+) height=(\d+)", text):
        c, x, y, w, h = map(int, m.groups())
        out[c] = img.crop((x, y, x + w, y + h)).tobytes()
    return out


def tile_frames(sheet):
    """{kind: (the face's middle colour, its RGBA pixels)} of a tile sheet."""
    root = plistlib.loads(open(os.path.join(ASSETS, sheet), "rb").read())
    tex = Image.open(os.path.join(os.path.dirname(os.path.join(ASSETS, sheet)),
                                  root["metadata"]["textureFileName"])).convert("RGBA")
    out = {}
    for name, fr in root["frames"].items():
        x, y, w, h = map(int, re.findall(r"-?\d+", fr["frame"]))
        kind = int(re.search(r"(\d+)\.webp$", name).group(1))
        face = tex.crop((x, y, x + w, y + h))
        out[kind] = (face.getpixel((3, h - 4))[:3], face)
    return out


class Fonts(unittest.TestCase):
    def test_every_printable_character_has_its_own_glyph(self):
        for path in MANIFEST["fonts"]:
            with self.subTest(path):
                g = glyphs(os.path.join(ASSETS, path))
                visible = [c for c in range(33, 127)]
                for c in visible:
                    self.assertTrue(any(g[c][3::4]), "%r draws nothing" % chr(c))
                same = [(chr(a), chr(b)) for a, b in itertools.combinations(visible, 2) if g[a] == g[b]]
                self.assertEqual(same, [], "characters drawn alike")
                self.assertFalse(any(g[32][3::4]), "the space draws something")


class Tiles(unittest.TestCase):
    def test_each_kind_its_colour_and_number(self):
        small = MANIFEST["sheet_folder"]
        for prefix in ("mh/card/card%d/card.plist", "card/card%d/card.plist"):
            colours = None
            for n in range(1, 9):
                sheet = small + "/" + prefix % n
                with self.subTest(sheet):
                    faces = tile_frames(sheet)
                    got = {k: c for k, (c, _) in faces.items()}
                    if colours is None:
                        colours = got
                        close = [(a, b) for a, b in itertools.combinations(sorted(got), 2)
                                 if sum((x - y) ** 2 for x, y in zip(got[a], got[b])) ** 0.5 < LEAST_KIND_DISTANCE]
                        self.assertEqual(close, [], "kinds of nearly the same colour")
                    # the same kind has the same colour in every set
                    self.assertEqual(got, colours)
                    # the number is drawn large: white strokes across the middle of the face
                    for kind, (_, face) in faces.items():
                        w, h = face.size
                        row = [face.getpixel((x, h // 2)) for x in range(w)]
                        white = sum(1 for p in row if p[:3] == (255, 255, 255))
                        self.assertGreaterEqual(white, 6, "kind %d shows no number" % kind)
                    # and no two kinds' faces are alike
                    pictures = {k: f.tobytes() for k, (_, f) in faces.items()}
                    self.assertEqual(len(set(pictures.values())), len(pictures))


if __name__ == "__main__":
    unittest.main(verbosity=1)
