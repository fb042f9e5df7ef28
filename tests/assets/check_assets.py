#!/usr/bin/python3
"""Checks the committed asset tree.

- The tree is exactly what the generator writes from the manifest (no stale, missing
  or hand-edited file).
- Every stage record parses by the record rules and can be dealt.
- Every manifest entry resolves to a readable file of the right kind.

Run: check_assets.py (GAME_SOURCE_DIR names the repository); exits non-zero with one line per fault.
"""

import json
import os
import plistlib
import re
import struct
import subprocess
import sys
import tempfile
import unittest

REPO = os.environ.get("GAME_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
GEN = os.path.join(REPO, "platform", "assetgen")
sys.path.insert(0, GEN)

import stages  # noqa: E402

ASSETS = os.path.join(REPO, "assets")
with open(os.path.join(GEN, "assets_manifest.json"), encoding="utf-8") as _f:
    MANIFEST = json.load(_f)


def tree_files(root):
    out = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            out[os.path.relpath(p, root).replace(os.sep, "/")] = p
    return out


def read(rel):
    with open(os.path.join(ASSETS, rel), "rb") as f:
        return f.read()


def image_kind(data):
    """('png'|'webp', w, h) from the header, or None when neither."""
    if data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR":
        w, h = struct.unpack(">II", data[16:24])
        return "png", w, h
    if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        chunk = data[12:16]
        if chunk == b"VP8L" and data[20] == 0x2F:
            b = int.from_bytes(data[21:25], "little")
            return "webp", (b & 0x3FFF) + 1, ((b >> 14) & 0x3FFF) + 1
        if chunk == b"VP8 " and data[23:26] == b"\x9d\x01\x2a":
            w, h = struct.unpack("<HH", data[26:30])
            return "webp", w & 0x3FFF, h & 0x3FFF
        if chunk == b"VP8X":
            return ("webp", int.from_bytes(data[24:27], "little") + 1,
                    int.from_bytes(data[27:30], "little") + 1)
    return None


# ---------------------------------------------------------------- stage records, read here on their own

def parse_container(data):
    n = struct.unpack_from(">I", data, 0)[0]
    base = 20 + 4 * n
    offs = [struct.unpack_from(">I", data, 20 + 4 * i)[0] for i in range(n)]
    return n, base, offs


def mh_records(data):
    n, base, offs = parse_container(data)
    pos = base
    for i in range(n):
        start = base + offs[i]
        assert start == pos, "record %d does not follow the previous one" % i
        sid, t = struct.unpack_from(">HH", data, start)
        codes = struct.unpack_from(">%dH" % t, data, start + 12)
        pos = start + 12 + 2 * t
        yield i, sid, [((c >> 12) & 15, (c >> 6) & 63, c & 63) for c in codes]
    assert pos == len(data), "bytes after the last record"


def ss_records(data):
    n, base, offs = parse_container(data)
    pos = base
    for i in range(n):
        start = base + offs[i]
        assert start == pos, "record %d does not follow the previous one" % i
        sid, w, h, k, t = struct.unpack_from(">iBBBB", data, start)
        cells = list(data[start + 16:start + 16 + w * h])
        assert len(cells) == w * h, "record %d runs past the end" % i
        pos = start + 16 + w * h
        yield i, sid, w, h, k, t, cells
    assert pos == len(data), "bytes after the last record"


class Tree(unittest.TestCase):
    def test_tree_is_what_the_generator_writes(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, os.path.join(GEN, "gen_assets.py"), "--out", tmp],
                           check=True)
            fresh, committed = tree_files(tmp), tree_files(ASSETS)
            self.assertEqual(sorted(set(fresh) - set(committed)), [], "files the tree lacks")
            self.assertEqual(sorted(set(committed) - set(fresh)), [], "files the generator does not make")
            differ = []
            for rel, p in sorted(fresh.items()):
                with open(p, "rb") as a, open(committed[rel], "rb") as b:
                    if a.read() != b.read():
                        differ.append(rel)
            self.assertEqual(differ, [], "files that differ from a fresh run")

    def test_tree_is_small(self):
        total = sum(os.path.getsize(p) for p in tree_files(ASSETS).values())
        self.assertLess(total, 20 * 1024 * 1024)


class StageFiles(unittest.TestCase):
    # (file, least record count): stage mode wraps into records 500-999, a human
    # versus opponent draws maps 0-9, Shisen-sho arcade reads five records per level 0-4
    COUNTS = [("raw/mh_stage_all.dat", 1000), ("raw/mh_stage_m_all.dat", 10),
              ("raw/mh_stage_a_all.dat", 1), ("raw/stage_all.dat", 1000),
              ("raw/stage_m_all.dat", 10), ("raw/stage_a_all.dat", 25)]

    def test_record_counts(self):
        for rel, least in self.COUNTS:
            with self.subTest(rel):
                self.assertGreaterEqual(struct.unpack_from(">I", read(rel), 0)[0], least)

    def test_mahjong_records_can_be_dealt(self):
        for rel in ("raw/mh_stage_all.dat", "raw/mh_stage_m_all.dat", "raw/mh_stage_a_all.dat"):
            for i, sid, slots in mh_records(read(rel)):
                with self.subTest(file=rel, record=i):
                    self.assertEqual(sid, i + 1)
                    self.assertGreaterEqual(len(slots), 2)
                    self.assertEqual(len(slots) % 2, 0, "odd tile count")
                    self.assertEqual(len(set(slots)), len(slots), "two tiles on one slot")
                    for f, r, c in slots:
                        # a tile covers two cells each way, so its slot stays below 16
                        self.assertTrue(0 <= f <= 7 and 0 <= r <= 15 and 0 <= c <= 15, (f, r, c))
                    self.assertTrue(stages.mh_clearable(slots, stages.Rng(i + 1)),
                                    "no removal order empties the board")

    def test_shisen_records_can_be_dealt(self):
        for rel in ("raw/stage_all.dat", "raw/stage_m_all.dat", "raw/stage_a_all.dat"):
            for i, sid, w, h, k, t, cells in ss_records(read(rel)):
                with self.subTest(file=rel, record=i):
                    tiles = cells.count(1)
                    self.assertEqual(sid, i + 1)
                    self.assertTrue(set(cells) <= {0, 1, 2}, "unknown cell value")
                    self.assertGreaterEqual(tiles, 2)
                    self.assertEqual(tiles % 2, 0, "odd tile count")
                    self.assertTrue(1 <= k <= 36, "kind count %d" % k)
                    self.assertTrue(1 <= t <= tiles // 2, "target pairs %d" % t)

    def test_generator_rejects_what_cannot_be_dealt(self):
        cases = [
            ("odd count", [(0, 0, 0)]),
            ("shared slot", [(0, 0, 0), (0, 0, 0)]),
            ("off the board", [(0, 0, 0), (0, 0, 16)]),
            ("floating tile", [(0, 0, 0), (1, 6, 6)]),
            ("overlap on one floor", [(0, 0, 0), (0, 1, 1)]),
            # a tower of two: only the top is ever free
            ("tower", [(0, 4, 4), (1, 4, 4)]),
        ]
        for name, slots in cases:
            with self.subTest(name):
                self.assertTrue(stages.mh_problems(slots))
        self.assertEqual(stages.mh_problems([(0, 0, 0), (0, 0, 2)]), [])
        ss = {"width": 3, "height": 2, "kinds": 40, "target": 1, "cells": [1, 1, 2, 1, 1, 1]}
        self.assertIn("odd tile count 5", stages.ss_problems(ss))
        self.assertTrue(any("kind count" in p for p in stages.ss_problems(ss)))

    def test_writer_layout(self):
        # slot codes: floor in bits 12-15, row 6-11, column 0-5
        data = stages.container([stages.mh_record(7, [(1, 0, 0), (0, 0, 0)]),
                                 stages.ss_record(9, 3, 2, 0, 0, [2, 1, 1, 1, 1, 1])])
        self.assertEqual(data[:4], b"\x00\x00\x00\x02")
        self.assertEqual(data[4:20], bytes(16))
        n, base, offs = parse_container(data)
        self.assertEqual(offs, [0, 16])
        self.assertEqual(data[base:base + 16], bytes.fromhex("0007 0002 0000 0000 0000 0000 1000 0000"))
        rec = data[base + 16:]
        self.assertEqual(rec[:8], bytes.fromhex("00000009 03 02 00 00"))
        self.assertEqual(list(rec[16:]), [2, 1, 1, 1, 1, 1])


class ManifestEntries(unittest.TestCase):
    def test_sheets_hold_every_frame(self):
        small = MANIFEST["sheet_folder"]
        sheets = [(small + "/" + p, s) for p, s in MANIFEST["sheets"].items()]
        for _, folder in MANIFEST["languages"]:
            sheets += [("gfx/game/%s/%s" % (folder, p), s) for p, s in MANIFEST["language_sheets"].items()]
        for path, entry in sheets:
            with self.subTest(path):
                root = plistlib.loads(read(path))
                self.assertEqual(root["metadata"]["format"], 2)
                tex = os.path.join(os.path.dirname(path), root["metadata"]["textureFileName"])
                kind = image_kind(read(tex))
                self.assertEqual(kind[0] if kind else None, "png", tex)
                self.assertEqual(sorted(root["frames"]), sorted(entry["frames"]))
                for name, (w, h) in entry["frames"].items():
                    fr = root["frames"][name]
                    x, y, fw, fh = map(int, re.findall(r"-?\d+", fr["frame"]))
                    self.assertEqual((fw, fh), (w, h), name)
                    self.assertEqual(fr["sourceSize"], "{%d,%d}" % (w, h))
                    self.assertTrue(x + w <= kind[1] and y + h <= kind[2], name + " leaves the texture")

    def test_sized_frames(self):
        frames = {}
        for s in MANIFEST["sheets"].values():
            frames.update(s["frames"])
        self.assertEqual(frames["nopolygon/mh/popup_panel1.webp"], [640, 481])
        startup = {"common.plist", "nopolygon.plist", "mh/common.plist", "mh/nopolygon.plist"}
        self.assertTrue(any("common/mh/loading.webp" in MANIFEST["sheets"][s]["frames"] for s in startup))
        for n in range(1, 9):
            mh = MANIFEST["sheets"]["mh/card/card%d/card.plist" % n]["frames"]
            ss = MANIFEST["sheets"]["card/card%d/card.plist" % n]["frames"]
            self.assertEqual(sorted(mh), ["object%02d.webp" % k for k in range(46)])
            self.assertEqual(sorted(ss), ["object1_%02d.webp" % k for k in range(36)])

    def test_image_files_decode_as_their_name_says(self):
        small = MANIFEST["sheet_folder"]
        for name, (w, h) in MANIFEST["files"].items():
            with self.subTest(name):
                kind = image_kind(read(small + "/" + name))
                want = "webp" if name.endswith(".webp") else "png"
                self.assertEqual(kind, (want, w, h))
        for rel in MANIFEST["corrupt_files"]:
            self.assertIsNone(image_kind(read(rel)), rel)

    def test_fonts(self):
        for path in MANIFEST["fonts"]:
            with self.subTest(path):
                text = read(path).decode("ascii")
                page = re.search(r'^page id=0 file="([^"]+)"', text, re.M).group(1)
                self.assertEqual(image_kind(read(os.path.join(os.path.dirname(path), page)))[0], "png")
                self.assertRegex(text, r"(?m)^common lineHeight=\d+")
                ids = [int(x) for x in re.findall(r"(?m)^char id=(\d+) .*xadvance=\d+", text)]
                self.assertEqual(ids, list(range(32, 127)))

    def test_skeletons(self):
        for base, entry in MANIFEST["skeletons"].items():
            with self.subTest(base):
                doc = json.loads(read(base + ".json"))
                got = {a: v["duration"] for a, v in doc["animations"].items()}
                self.assertEqual(got, entry["animations"])
                self.assertEqual(set(doc["skins"]), {"default"} | set(entry["skins"]))
                page = next(l for l in read(base + ".atlas").decode().splitlines() if l.strip())
                self.assertTrue(os.path.isfile(os.path.join(ASSETS, os.path.dirname(base), page)))
        # the count-downs end before the 3 s start
        self.assertLess(MANIFEST["skeletons"]["spine/mahjong"]["animations"]["count"], 3.0)
        self.assertLess(MANIFEST["skeletons"]["spine/ui"]["animations"]["start"], 3.0)

    def test_sound_table_and_sounds(self):
        table = plistlib.loads(read(MANIFEST["sound_table"]))
        self.assertEqual(table, MANIFEST["sounds"])
        for f in list(table.values()) + MANIFEST["music"]:
            with self.subTest(f):
                data = read("mfx/" + f)
                self.assertEqual((data[:4], data[8:16]), (b"RIFF", b"WAVEfmt "))
                self.assertEqual(struct.unpack_from("<I", data, 4)[0], len(data) - 8)

    def test_string_tables_of_every_language(self):
        for suffix, _ in MANIFEST["languages"]:
            for table, keys in MANIFEST["strings"].items():
                with self.subTest(table=table, suffix=suffix):
                    d = plistlib.loads(read("raw/%s_%s.xml" % (table, suffix)))
                    self.assertEqual(sorted(d), sorted(keys))
                    for k, text in d.items():
                        self.assertEqual(text.count("|"), 1, k)
                        self.assertEqual(text.split("] ")[-1].replace("|", ""), k)
        english = plistlib.loads(read("raw/string_e.xml"))
        self.assertEqual(english["quitMessage"], "quitM|essage")

    def test_shaders(self):
        for path in MANIFEST["shaders"]:
            with self.subTest(path):
                self.assertIn("void main()", read(path).decode("ascii"))


if __name__ == "__main__":
    unittest.main(verbosity=1)
