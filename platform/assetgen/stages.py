"""Stage files: the big-endian record container, both record formats, the layouts.

Layouts come from the manifest ("stages"): classic shapes written as rectangles of
tiles, and shapes grown from a seeded generator. Every layout is checked before it
is written: slots on the board, an even tile count, and (Mahjong) a board that can
be cleared pair by pair when the kinds are ignored, which is what the deal's
shuffle needs to arrange a playable board.
"""

import struct

MH_FLOORS, MH_ROWS, MH_COLS = 8, 17, 17
MH_KINDS = 46
SS_KINDS = 36


class Rng:
    """xorshift32: the layouts must not change with the Python version."""

    def __init__(self, seed):
        self.s = (seed & 0xFFFFFFFF) or 0x9E3779B9

    def next(self):
        x = self.s
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.s = x & 0xFFFFFFFF
        return self.s

    def below(self, n):
        return self.next() % n

    def chance(self, percent):
        return self.below(100) < percent


# ---------------------------------------------------------------- container

def container(records):
    """Record count, 16 unread bytes, the offset table, then the records."""
    out = bytearray(struct.pack(">I", len(records)))
    out += bytes(16)
    offset = 0
    for rec in records:
        out += struct.pack(">I", offset)
        offset += len(rec)
    for rec in records:
        out += rec
    return bytes(out)


def read_container(data):
    """Returns (count, [record start offsets]); raises ValueError on a short file."""
    if len(data) < 20:
        raise ValueError("container shorter than its header")
    (n,) = struct.unpack_from(">I", data, 0)
    if len(data) < 20 + 4 * n:
        raise ValueError("offset table runs past the end")
    base = 20 + 4 * n
    starts = []
    for i in range(n):
        (off,) = struct.unpack_from(">I", data, 20 + 4 * i)
        if base + off > len(data):
            raise ValueError("record %d starts past the end" % i)
        starts.append(base + off)
    return n, starts


def slot_code(floor, row, col):
    return (floor << 12) | (row << 6) | col


def decode_slot(code):
    return (code >> 12) & 0xF, (code >> 6) & 0x3F, code & 0x3F


def mh_record(stage_id, slots, extra=(0, 0, 0, 0)):
    codes = [slot_code(*s) for s in slots]
    return struct.pack(">HH4H%dH" % len(codes), stage_id, len(codes), *extra, *codes)


def parse_mh_record(data, start):
    if start + 12 > len(data):
        raise ValueError("Mahjong record header runs past the end")
    stage_id, count = struct.unpack_from(">HH", data, start)
    extra = struct.unpack_from(">4H", data, start + 4)
    if start + 12 + 2 * count > len(data):
        raise ValueError("Mahjong slot codes run past the end")
    codes = struct.unpack_from(">%dH" % count, data, start + 12)
    return {"stage_id": stage_id, "tile_count": count, "extra": extra,
            "slots": [decode_slot(c) for c in codes]}


def ss_record(stage_id, width, height, kinds, target, cells, extra=(0, 0)):
    assert len(cells) == width * height
    return struct.pack(">iBBBBii", stage_id, width, height, kinds, target, *extra) + bytes(cells)


def parse_ss_record(data, start):
    if start + 16 > len(data):
        raise ValueError("Shisen-sho record header runs past the end")
    stage_id, w, h, k, t, e1, e2 = struct.unpack_from(">iBBBBii", data, start)
    if start + 16 + w * h > len(data):
        raise ValueError("Shisen-sho cells run past the end")
    cells = list(data[start + 16:start + 16 + w * h])
    return {"stage_id": stage_id, "width": w, "height": h, "kinds": k, "target": t,
            "extra": (e1, e2), "cells": cells}


# ---------------------------------------------------------------- Mahjong rules

def mh_free(occ, f, r, c):
    """The free-tile rule: nothing overlapping on any higher floor, not held on both
    long sides (a neighbour two columns away, at most one row off)."""
    for g in range(f + 1, MH_FLOORS):
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                if (g, r + dr, c + dc) in occ:
                    return False
    left = any((f, r + dr, c - 2) in occ for dr in (-1, 0, 1))
    right = any((f, r + dr, c + 2) in occ for dr in (-1, 0, 1))
    return not (left and right)


def mh_clearable(slots, rng, tries=12):
    """True when some order of removing two free tiles at a time empties the board."""
    base = set(slots)
    # per tile: the tiles that lie on it, and those holding its left and right sides
    above, left, right = {}, {}, {}
    for (f, r, c) in base:
        above[(f, r, c)] = [(g, r + dr, c + dc) for g in range(f + 1, MH_FLOORS)
                            for dr in (-1, 0, 1) for dc in (-1, 0, 1)
                            if (g, r + dr, c + dc) in base]
        left[(f, r, c)] = [(f, r + dr, c - 2) for dr in (-1, 0, 1) if (f, r + dr, c - 2) in base]
        right[(f, r, c)] = [(f, r + dr, c + 2) for dr in (-1, 0, 1) if (f, r + dr, c + 2) in base]

    def free(occ, s):
        if any(x in occ for x in above[s]):
            return False
        return not (any(x in occ for x in left[s]) and any(x in occ for x in right[s]))

    for attempt in range(tries):
        occ = set(base)
        while occ:
            cand = sorted(s for s in occ if free(occ, s))
            if len(cand) < 2:
                break
            if attempt == 0:
                # highest floors first: the order a player tends to take
                cand.sort(key=lambda s: (-s[0], s[1], s[2]))
                pick = cand[:2]
            else:
                a = cand.pop(rng.below(len(cand)))
                b = cand.pop(rng.below(len(cand)))
                pick = [a, b]
            for s in pick:
                occ.discard(s)
        if not occ:
            return True
    return False


def mh_problems(slots):
    """What keeps a Mahjong layout from being dealt; empty when it is fine."""
    probs = []
    if not slots:
        probs.append("no tiles")
    if len(slots) % 2:
        probs.append("odd tile count %d" % len(slots))
    if len(set(slots)) != len(slots):
        probs.append("two tiles on one slot")
    occ = set(slots)
    for (f, r, c) in slots:
        if not (0 <= f < MH_FLOORS and 0 <= r < MH_ROWS - 1 and 0 <= c < MH_COLS - 1):
            probs.append("slot %s off the board" % ((f, r, c),))
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                if (dr or dc) and (f, r + dr, c + dc) in occ:
                    probs.append("slot %s overlaps a neighbour" % ((f, r, c),))
        if f > 0 and not any((f - 1, r + dr, c + dc) in occ
                             for dr in (-1, 0, 1) for dc in (-1, 0, 1)):
            probs.append("slot %s floats" % ((f, r, c),))
    if not probs and not mh_clearable(slots, Rng(len(slots) * 7919 + 1)):
        probs.append("the board cannot be cleared")
    return probs


def mh_from_rects(rects):
    """rects: [floor, row, col, tile rows, tile cols]; tiles two cells apart."""
    slots = []
    for floor, row, col, nr, nc in rects:
        for i in range(nr):
            for j in range(nc):
                slots.append((floor, row + 2 * i, col + 2 * j))
    return sorted(set(slots))


def mh_generate(rng, target):
    """A left-right mirrored shape of about `target` tiles: a floor-0 field with
    per-column half-row offsets, stacked upwards on tiles of the floor below."""
    cols = list(range(0, 16, 2))          # tile columns 0, 2, ..., 14
    for _ in range(200):
        offset = {}
        for c in cols[:4]:
            offset[c] = offset[14 - c] = 1 if rng.chance(25) else 0
        field = []
        for c in cols[:4]:
            rows = range(offset[c], 15, 2)
            for r in rows:
                field.append((r, c))
        # floor 0: keep a mirrored selection dense enough for the target
        keep = max(30, min(100, target * 100 // 64 + 10))
        floor0 = set()
        for (r, c) in field:
            if rng.chance(keep):
                floor0.add((0, r, c))
                floor0.add((0, r, 14 - c))
        slots = set(floor0)
        layer = sorted(floor0)
        f = 0
        while len(slots) < target and f < 4 and layer:
            f += 1
            upper = set()
            for (_, r, c) in layer:
                if c > 7 or c < 2 or r < 1 or r > 13:
                    continue
                if rng.chance(55):
                    upper.add((f, r, c))
                    upper.add((f, r, 14 - c))
            # the stack must not exceed the target by much
            for s in sorted(upper):
                if len(slots) >= target + 8:
                    break
                mirror = (s[0], s[1], 14 - s[2])
                slots.add(s)
                slots.add(mirror)
            layer = sorted(x for x in upper if x in slots)
        slots = sorted(slots)
        if len(slots) < max(8, target // 2) or len(slots) > target + 16:
            continue
        if not mh_problems(slots):
            return slots
    raise RuntimeError("no Mahjong layout near %d tiles" % target)


# ---------------------------------------------------------------- Shisen-sho rules

def ss_problems(rec):
    probs = []
    w, h, k, t, cells = rec["width"], rec["height"], rec["kinds"], rec["target"], rec["cells"]
    if len(cells) != w * h:
        probs.append("cell count %d for %d x %d" % (len(cells), w, h))
    tiles = sum(1 for x in cells if x == 1)
    if any(x not in (0, 1, 2) for x in cells):
        probs.append("unknown cell value")
    if tiles < 2:
        probs.append("fewer than two tiles")
    if tiles % 2:
        probs.append("odd tile count %d" % tiles)
    if not 1 <= k <= SS_KINDS:
        probs.append("kind count %d outside 1..%d" % (k, SS_KINDS))
    if not 1 <= t <= max(1, tiles // 2):
        probs.append("target pairs %d for %d tiles" % (t, tiles))
    # some tile must touch the empty ring, so that two tiles can always be joined
    edge = [cells[r * w + c] for r in range(h) for c in range(w)
            if r in (0, h - 1) or c in (0, w - 1)]
    if edge.count(1) < 2:
        probs.append("fewer than two tiles on the outer rows and columns")
    return probs


def ss_generate(rng, w, h, kinds, target, barricade_percent, hole_percent):
    """A point-symmetric grid: tiles, some barricades and holes inside the outer ring."""
    for _ in range(200):
        cells = [1] * (w * h)
        for r in range(1, h - 1):
            for c in range(1, w - 1):
                i, m = r * w + c, (h - 1 - r) * w + (w - 1 - c)
                if i > m:
                    continue
                roll = rng.below(100)
                v = 2 if roll < barricade_percent else 0 if roll < barricade_percent + hole_percent else 1
                cells[i] = cells[m] = v
        if cells.count(1) % 2:
            centre = (h // 2) * w + w // 2
            cells[centre] = 0 if cells[centre] == 1 else cells[centre]
            if cells.count(1) % 2:
                continue
        tiles = cells.count(1)
        rec = {"width": w, "height": h, "kinds": min(kinds, SS_KINDS, max(1, tiles // 2)),
               "target": max(1, min(target, tiles // 2)), "cells": cells}
        if not ss_problems(rec):
            return rec
    raise RuntimeError("no Shisen-sho grid %d x %d" % (w, h))


def ss_from_rows(rows):
    """Rows of '.', 'o' and '#': empty, tile, barricade."""
    w = len(rows[0])
    cells = []
    for line in rows:
        assert len(line) == w, "ragged Shisen-sho layout"
        cells += [{".": 0, "o": 1, "#": 2}[ch] for ch in line]
    return w, len(rows), cells


# ---------------------------------------------------------------- the six files

def _ramp(lo, hi, i, n):
    return lo + (hi - lo) * min(i, n) // max(1, n)


def _classic_turn(i, every, start):
    return every and i >= start and (i - start) % every == 0


def mahjong_layouts(game, count, seed, lo, hi, classic_every, classic_from=0):
    classics = [mh_from_rects(c["rects"]) for c in game["classic"]]
    rng = Rng(seed)
    out = []
    for i in range(count):
        if _classic_turn(i, classic_every, classic_from):
            out.append(classics[((i - classic_from) // classic_every) % len(classics)])
        else:
            out.append(mh_generate(rng, _ramp(lo, hi, i, 120) // 2 * 2))
    return out


def shisen_layouts(game, count, seed, sizes, classic_every, classic_from=0):
    classics = []
    for c in game["classic"]:
        w, h, cells = ss_from_rows(c["rows"])
        classics.append({"width": w, "height": h, "kinds": c["kinds"], "target": c["target"],
                         "cells": cells})
    rng = Rng(seed)
    out = []
    for i in range(count):
        if _classic_turn(i, classic_every, classic_from):
            out.append(classics[((i - classic_from) // classic_every) % len(classics)])
            continue
        step = min(len(sizes) - 1, sizes_index(i, sizes))
        w, h, kinds, target, bar, hole = sizes[step]["grid"]
        out.append(ss_generate(rng, w, h, kinds, target, bar, hole))
    return out


def sizes_index(i, sizes):
    j = 0
    for k, s in enumerate(sizes):
        if i >= s["from"]:
            j = k
    return j


def build_stage_files(stages):
    """Returns {relative path: bytes} for the six stage files."""
    mh, ss = stages["mahjong"], stages["shisen"]
    files = {}
    for name, key in (("raw/mh_stage_all.dat", "stage"), ("raw/mh_stage_m_all.dat", "versus"),
                      ("raw/mh_stage_a_all.dat", "arcade")):
        p = mh[key]
        layouts = mahjong_layouts(mh, p["records"], p["seed"], p["tiles_from"], p["tiles_to"],
                                  p.get("classic_every", 0), p.get("classic_from", 0))
        for n, slots in enumerate(layouts):
            probs = mh_problems(slots)
            if probs:
                raise RuntimeError("%s record %d: %s" % (name, n, "; ".join(probs)))
        files[name] = container([mh_record(n + 1, s) for n, s in enumerate(layouts)])
    for name, key in (("raw/stage_all.dat", "stage"), ("raw/stage_m_all.dat", "versus"),
                      ("raw/stage_a_all.dat", "arcade")):
        p = ss[key]
        layouts = shisen_layouts(ss, p["records"], p["seed"], p["sizes"], p.get("classic_every", 0),
                                 p.get("classic_from", 0))
        recs = []
        for n, rec in enumerate(layouts):
            probs = ss_problems(rec)
            if probs:
                raise RuntimeError("%s record %d: %s" % (name, n, "; ".join(probs)))
            recs.append(ss_record(n + 1, rec["width"], rec["height"], rec["kinds"], rec["target"],
                                  rec["cells"]))
        files[name] = container(recs)
    return files
