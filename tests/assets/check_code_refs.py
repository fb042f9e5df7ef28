#!/usr/bin/python3
"""Walks the game's C++ sources and checks every asset name they spell against the tree.

Checked, from string literals in foundation/, core/, bridge/, board/, scenes/ and startup/:
- asset paths (.webp .png .plist .fnt .json .atlas .wav .fsh .vsh .xml .dat): a frame of
  a sheet, or a file under one of the search roots ("", "gfx/game/small", the language
  folders) or under "mfx/"; printf patterns ("object%02d.webp", "country/%s.webp") must
  match at least one;
- sound keys ("SND_...", "MH_SND_...", "BTN_CLICK", "POP_WARN" and their "MH_" forms):
  keys of the sound table;
- string keys (first literal argument of getstringDataStr / getstringData): keys of
  the English string tables;
- skeleton animations and skins (literal second argument of setAnimation / addAnimation,
  literal argument of setSkin): names in one of the skeleton files.

Prints one line per unresolved name and exits 1 when there is any.
"""

import json
import os
import plistlib
import re
import sys

REPO = os.environ.get("GAME_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(REPO, "assets")
SOURCE_DIRS = ["foundation", "core", "bridge", "board", "scenes", "startup"]
# names the code spells that are not read from the asset tree
NOT_ASSETS = {
    "scsave.dat",  # file name inside the Shisen-sho cloud-save payload
}

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
PATH = re.compile(r"^[A-Za-z0-9_%./-]+\.(webp|png|plist|fnt|json|atlas|wav|fsh|vsh|xml|dat)$")
SOUND = re.compile(r"^(MH_)?(SND_[A-Z0-9_]+|BTN_CLICK|POP_WARN)$")
STRING_CALL = re.compile(r'\bgetstringData(?:Str)?\s*\(\s*"([^"]+)"')
ANIM_CALL = re.compile(r'\b(?:setAnimation|addAnimation)\s*\(\s*[^,()]+,\s*"([^"]+)"')
SKIN_CALL = re.compile(r'\bsetSkin(?:ByName)?\s*\(\s*"([^"]+)"')


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def sources():
    for d in SOURCE_DIRS:
        root = os.path.join(REPO, d)
        for base, _, names in os.walk(root):
            for n in sorted(names):
                if n.endswith((".cpp", ".h", ".hpp", ".cc")):
                    yield os.path.join(base, n)


def known_names():
    with open(os.path.join(REPO, "platform", "assetgen", "assets_manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    names = set()
    for s in manifest["sheets"].values():
        names.update(s["frames"])
    for s in manifest["language_sheets"].values():
        names.update(s["frames"])
    roots = ["", manifest["sheet_folder"], "mfx"] + ["gfx/game/" + f for _, f in manifest["languages"]]
    for base, _, files in os.walk(ASSETS):
        for n in files:
            rel = os.path.relpath(os.path.join(base, n), ASSETS).replace(os.sep, "/")
            for r in roots:
                if not r:
                    names.add(rel)
                elif rel.startswith(r + "/"):
                    names.add(rel[len(r) + 1:])
    with open(os.path.join(ASSETS, manifest["sound_table"]), "rb") as f:
        sounds = set(plistlib.load(f))
    strings = set()
    for table in manifest["strings"]:
        with open(os.path.join(ASSETS, "raw", "%s_e.xml" % table), "rb") as f:
            strings.update(plistlib.load(f))
    anims, skins = set(), {"default"}
    for base in manifest["skeletons"]:
        with open(os.path.join(ASSETS, base + ".json"), encoding="utf-8") as f:
            doc = json.load(f)
        anims.update(doc.get("animations", {}))
        skins.update(doc.get("skins", {}))
    return names, sounds, strings, anims, skins


def pattern_regex(name):
    """printf conversions become wildcards: %d, %02d, %s, %x."""
    out, i = "", 0
    for m in re.finditer(r"%[-0-9]*[dusx]", name):
        out += re.escape(name[i:m.start()]) + "[^/]+"
        i = m.end()
    return re.compile("^" + out + re.escape(name[i:]) + "$")


def check(names, sounds, strings, anims, skins):
    faults = []
    for path in sources():
        rel = os.path.relpath(path, REPO)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
        for m in LITERAL.finditer(text):
            lit = m.group(1)
            line = text.count("\n", 0, m.start()) + 1
            where = "%s:%d" % (rel, line)
            if PATH.match(lit) and not lit.startswith("/") and lit not in NOT_ASSETS:
                if "%" in lit:
                    rx = pattern_regex(lit)
                    if not any(rx.match(n) for n in names):
                        faults.append("%s: no asset matches \"%s\"" % (where, lit))
                elif lit not in names:
                    faults.append("%s: asset \"%s\" is not in the tree" % (where, lit))
            elif SOUND.match(lit) and lit not in sounds:
                faults.append("%s: sound key \"%s\" is not in the sound table" % (where, lit))
        for rx, known, what in ((STRING_CALL, strings, "string key"), (ANIM_CALL, anims, "animation"),
                                (SKIN_CALL, skins, "skin")):
            for m in rx.finditer(text):
                if m.group(1) not in known:
                    line = text.count("\n", 0, m.start()) + 1
                    faults.append("%s:%d: %s \"%s\" is not in the tree" % (rel, line, what, m.group(1)))
    return faults


def main():
    faults = check(*known_names())
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
