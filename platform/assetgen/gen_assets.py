#!/usr/bin/python3
"""Writes the placeholder asset tree from assets_manifest.json.

    gen_assets.py [--manifest M] --out DIR [--langs en,kor] [--prune]

The output is byte-for-byte the same on every run: no time stamps, fixed orders,
seeded layouts. The real art is not ours; every image is a labelled rectangle of
the size the manifest records, except that a tile face shows its kind (its number,
large, on a colour of its own) and the bitmap fonts carry real glyphs, drawn from
the imaging library's built-in bitmap face.
"""

import argparse
import io
import json
import os
import struct
import sys
import zlib
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import stages  # noqa: E402

try:
    from PIL import Image, ImageDraw, ImageFilter, ImageFont
except ImportError:  # pragma: no cover - the message is the useful part
    sys.stderr.write("gen_assets.py needs python3-pil (Debian package); run it with /usr/bin/python3\n")
    raise

SHEET_WIDTH = 1024


def load_manifest(path):
    with open(path, "r", encoding="utf-8") as f:
        return json.load(f)


# ---------------------------------------------------------------- images

_FONT = None


def _font():
    global _FONT
    if _FONT is None:
        _FONT = ImageFont.load_default()
    return _FONT


def _colour(name):
    h = zlib.crc32(name.encode("utf-8"))
    return (64 + (h & 0x7F), 64 + ((h >> 8) & 0x7F), 64 + ((h >> 16) & 0x7F), 255)


def _label(draw, x, y, w, h, name, text=None):
    fill = _colour(name)
    edge = tuple(max(0, c - 48) for c in fill[:3]) + (255,)
    draw.rectangle([x, y, x + w - 1, y + h - 1], fill=fill, outline=edge)
    if w >= 12 and h >= 10:
        label = text if text is not None else os.path.splitext(os.path.basename(name))[0]
        draw.text((x + 2, y + 1), label, fill=(255, 255, 255, 255), font=_font())


# ---------------------------------------------------------------- glyphs

def _glyph_mask(text):
    """The text in the built-in bitmap face (6 x 11 per character), coverage 0 or 255."""
    font = _font()
    w = max(1, 6 * len(text))
    img = Image.new("L", (w, 11), 0)
    ImageDraw.Draw(img).text((0, 0), text, fill=255, font=font)
    return img.point(lambda v: 255 if v >= 128 else 0)


def _big_text(text, size, outline):
    """White text scaled to `size` (w, h) on transparent pixels, with a black outline of
    `outline` pixels around every stroke, so that it reads on any colour."""
    w, h = size
    inner = (max(1, w - 2 * outline), max(1, h - 2 * outline))
    mask = _glyph_mask(text).resize(inner, Image.NEAREST)
    full = Image.new("L", (w, h), 0)
    full.paste(mask, (outline, outline))
    edge = full.filter(ImageFilter.MaxFilter(2 * outline + 1)) if outline > 0 else full
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    img.paste((0, 0, 0, 255), (0, 0), edge)
    img.paste((255, 255, 255, 255), (0, 0), full)
    return img


# Kind colours: each kind the colour of a 6 x 6 x 6 cube farthest from those of the kinds before
# it, so that any two kinds of a board differ clearly.
_KIND_COLOURS = []


def kind_colour(kind):
    levels = (0, 51, 102, 153, 204, 255)
    cands = [(r, g, b) for r in levels for g in levels for b in levels]
    if not _KIND_COLOURS:
        _KIND_COLOURS.append((204, 0, 0))
    while len(_KIND_COLOURS) <= kind:
        def spread(c):
            return min(sum((a - b) ** 2 for a, b in zip(c, x)) for x in _KIND_COLOURS)
        best = max(range(len(cands)), key=lambda i: (spread(cands[i]), -i))
        _KIND_COLOURS.append(cands[best])
    return _KIND_COLOURS[kind] + (255,)


def tile_kind(frame):
    """The kind a tile face shows: the number at the end of "object07.webp" / "object1_07.webp"."""
    base = os.path.splitext(os.path.basename(frame))[0]
    digits = base[len(base.rstrip("0123456789")):]
    return int(digits) if digits and base.startswith("object") else None


def _tile_face(tex, draw, x, y, w, h, kind, set_label):
    """A tile: its kind's colour, the kind number large in the middle, the tile set small."""
    fill = kind_colour(kind)
    edge = tuple(max(0, c - 64) for c in fill[:3]) + (255,)
    draw.rectangle([x, y, x + w - 1, y + h - 1], fill=fill, outline=edge)
    text = "%02d" % kind
    gw = min(w - 6, 26 * len(text))
    gh = min(h - 20, gw * 11 // (6 * len(text)) + 4)
    face = _big_text(text, (gw, gh), 2)
    tex.alpha_composite(face, (x + (w - gw) // 2, y + (h - gh) // 2 + 4))
    if set_label:
        draw.text((x + 3, y + 2), set_label, fill=(255, 255, 255, 255), font=_font())


def placeholder(name, size, text=None):
    w, h = size
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    _label(ImageDraw.Draw(img), 0, 0, w, h, name, text)
    return img


def png_bytes(img):
    buf = io.BytesIO()
    img.save(buf, "PNG", optimize=False, compress_level=9)
    return buf.getvalue()


def webp_bytes(img):
    buf = io.BytesIO()
    img.save(buf, "WEBP", lossless=True, quality=100, method=4, exact=False)
    return buf.getvalue()


def image_file(name, size, text=None):
    img = placeholder(name, size, text)
    return webp_bytes(img) if name.lower().endswith(".webp") else png_bytes(img)


def pack(frames):
    """Shelf packing, tallest first; returns ({name: (x, y, w, h)}, texture size)."""
    area = sum((w + 1) * (h + 1) for w, h in frames.values())
    width = max([SHEET_WIDTH, int((area * 1.3) ** 0.5)] + [w for w, _ in frames.values()])
    order = sorted(frames, key=lambda n: (-frames[n][1], -frames[n][0], n))
    x = y = shelf = 0
    rects = {}
    for n in order:
        w, h = frames[n]
        if x + w > width:
            x, y, shelf = 0, y + shelf + 1, 0
        rects[n] = (x, y, w, h)
        x += w + 1
        shelf = max(shelf, h)
    used = max(r[0] + r[2] for r in rects.values()) if rects else 1
    return rects, (used, y + shelf)


# ---------------------------------------------------------------- property lists

def _plist_value(v, ind):
    pad = "  " * ind
    if isinstance(v, bool):
        return [pad + ("<true/>" if v else "<false/>")]
    if isinstance(v, int):
        return [pad + "<integer>%d</integer>" % v]
    if isinstance(v, float):
        return [pad + "<real>%r</real>" % v]
    if isinstance(v, str):
        return [pad + "<string>%s</string>" % escape(v)]
    if isinstance(v, dict):
        out = [pad + "<dict>"]
        for k, x in v.items():
            out.append(pad + "  <key>%s</key>" % escape(k))
            out += _plist_value(x, ind + 1)
        return out + [pad + "</dict>"]
    if isinstance(v, list):
        out = [pad + "<array>"]
        for x in v:
            out += _plist_value(x, ind + 1)
        return out + [pad + "</array>"]
    raise TypeError(type(v))


def plist_bytes(root):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<plist version="1.0">']
    lines += _plist_value(root, 0)
    lines.append("</plist>")
    return ("\n".join(lines) + "\n").encode("utf-8")


def sheet_files(path, sheet, label_prefix="", tile_set=""):
    """The frame list and its texture (PNG data under the .pvr.ccz name); the faces of a tile
    set are drawn as tiles of their kind."""
    rects, (tw, th) = pack(sheet["frames"])
    tex = Image.new("RGBA", (tw, th), (0, 0, 0, 0))
    draw = ImageDraw.Draw(tex)
    frames = {}
    for n in sorted(sheet["frames"]):
        x, y, w, h = rects[n]
        kind = tile_kind(n) if tile_set else None
        if kind is not None:
            _tile_face(tex, draw, x, y, w, h, kind, tile_set)
        else:
            label = label_prefix + os.path.splitext(os.path.basename(n))[0]
            _label(draw, x, y, w, h, n, label)
        frames[n] = {
            "frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h),
            "offset": "{0,0}",
            "rotated": False,
            "sourceColorRect": "{{0,0},{%d,%d}}" % (w, h),
            "sourceSize": "{%d,%d}" % (w, h),
        }
    root = {"frames": frames,
            "metadata": {"format": 2, "textureFileName": sheet["texture"],
                         "size": "{%d,%d}" % (tw, th)}}
    tex_path = os.path.join(os.path.dirname(path), sheet["texture"])
    return {path: plist_bytes(root), tex_path: png_bytes(tex)}


# ---------------------------------------------------------------- fonts, skeletons, sounds

FONT_COLUMNS = 16


def font_files(path, entry):
    """A bitmap font of the printable ASCII range: every glyph drawn into the page (white with a
    black outline, so that a tinted label reads on any colour) in a cell of the fixed advance."""
    size = entry["size"]
    adv = int(round(0.6 * size))
    page = os.path.splitext(os.path.basename(path))[0] + ".png"
    face = os.path.splitext(os.path.basename(path))[0]
    chars = list(range(32, 127))
    rows = (len(chars) + FONT_COLUMNS - 1) // FONT_COLUMNS
    pw, ph = FONT_COLUMNS * adv, rows * size
    img = Image.new("RGBA", (pw, ph), (0, 0, 0, 0))
    lines = ['info face="%s" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 '
             'aa=1 padding=0,0,0,0 spacing=1,1' % (face, size),
             "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0"
             % (int(size * 1.125), int(size * 0.9375), pw, ph),
             'page id=0 file="%s"' % page,
             "chars count=%d" % len(chars)]
    for i, c in enumerate(chars):
        x, y = (i % FONT_COLUMNS) * adv, (i // FONT_COLUMNS) * size
        if c != 32:
            img.alpha_composite(_big_text(chr(c), (adv, size - size // 8), max(1, size // 16)), (x, y + size // 16))
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=0 xadvance=%d "
                     "page=0 chnl=15" % (c, x, y, adv, size, adv))
    return {path: ("\n".join(lines) + "\n").encode("ascii"),
            os.path.join(os.path.dirname(path), page): png_bytes(img)}


def skeleton_files(base, entry):
    name = os.path.basename(base)
    skins = {"default": {}}
    for s in entry["skins"]:
        skins[s] = {}
    doc = {"skeleton": {"name": name}, "skins": skins, "events": {},
           "animations": {a: {"duration": d} for a, d in entry["animations"].items()}}
    page = name + ".png"
    atlas = "\n%s\nsize: 32,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nplaceholder\n" \
            "  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n" % page
    return {base + ".json": (json.dumps(doc, indent=1) + "\n").encode("utf-8"),
            base + ".atlas": atlas.encode("ascii"),
            os.path.join(os.path.dirname(base), page): png_bytes(placeholder(base, (32, 32), name))}


def wav_bytes(samples=32, rate=22050):
    data = bytes(2 * samples)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
            + b"data" + struct.pack("<I", len(data)) + data)


def string_text(key, suffix):
    """The key with one "|" in the middle; other languages carry their suffix in front."""
    mid = len(key) // 2
    text = key[:mid] + "|" + key[mid:]
    return text if suffix == "e" else "[%s] %s" % (suffix, text)


VERTEX_SHADER = """attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying vec4 v_color;
varying vec2 v_texCoord;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
"""

# fragment shaders: (extra uniforms, body working on the texel c)
FRAGMENT_SHADERS = {
    "gray": ("", "float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n    c = vec4(g, g, g, c.a);"),
    "select": ("", "c.rgb = min(c.rgb * 1.4, vec3(1.0));"),
    "outline": ("", "float a = texture2D(u_texture, v_texCoord + vec2(0.004, 0.0)).a;\n"
                    "    a = max(a, texture2D(u_texture, v_texCoord - vec2(0.004, 0.0)).a);\n"
                    "    c = mix(vec4(1.0, 1.0, 1.0, a), c, c.a);"),
    "alpha": ("", "c.a *= 0.5;"),
    "blur": ("uniform vec2 u_stepSize;\n",
             "vec2 d = vec2(1.0) / u_stepSize;\n"
             "    c = (c + texture2D(u_texture, v_texCoord + d) + texture2D(u_texture, v_texCoord - d)) / 3.0;"),
    "bluralpha": ("uniform vec2 u_stepSize;\n",
                  "vec2 d = vec2(1.0) / u_stepSize;\n"
                  "    c = (c + texture2D(u_texture, v_texCoord + d) + texture2D(u_texture, v_texCoord - d)) / 3.0;\n"
                  "    c.a *= 0.5;"),
    # every texel that is not transparent gets the colour (red, 0, blue)
    "solidcolorshader": ("uniform int u_color_red;\nuniform int u_color_blue;\n",
                         "c = c.a > 0.0 ? vec4(float(u_color_red) / 255.0, 0.0, float(u_color_blue) / 255.0, 1.0)\n"
                         "               : vec4(0.0);"),
    "flickering": ("uniform float u_time;\n", "c.rgb = mix(c.rgb, vec3(1.0), 0.5 + 0.5 * sin(u_time * 10.0));"),
    "coloradjustHSL": ("uniform float u_saturation;\nuniform float u_lightness;\n",
                       "float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
                       "    c.rgb = clamp(mix(vec3(l), c.rgb, u_saturation) + u_lightness, 0.0, 1.0);"),
}


def shader_text(path):
    base, ext = os.path.splitext(os.path.basename(path))
    if ext == ".vsh":
        return VERTEX_SHADER
    uniforms, body = FRAGMENT_SHADERS[base]
    return ("#ifdef GL_ES\nprecision mediump float;\n#endif\n\n"
            "varying vec4 v_color;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\n%s\n"
            "void main()\n{\n    vec4 c = texture2D(u_texture, v_texCoord) * v_color;\n    %s\n"
            "    gl_FragColor = c;\n}\n" % (uniforms, body))


CORRUPT = b"not an image: a deliberately corrupt fixture for the delete path\n"


# ---------------------------------------------------------------- the tree

def build_tree(manifest, langs=None):
    """Returns {relative path: bytes} for the whole tree."""
    files = {}
    small = manifest["sheet_folder"]
    for path, sheet in manifest["sheets"].items():
        # tile sets differ only by their label
        tile_set = path.split("/")[-2].replace("card", "") if path.endswith("/card.plist") else ""
        files.update(sheet_files(small + "/" + path, sheet, tile_set=tile_set))
    for suffix, folder in manifest["languages"]:
        # English backs every language up, so it is always written
        if langs and folder != "en" and not any(folder.startswith(x) or x == suffix for x in langs):
            continue
        for path, sheet in manifest["language_sheets"].items():
            files.update(sheet_files("gfx/game/%s/%s" % (folder, path), sheet, folder + " "))
        for table, keys in manifest["strings"].items():
            files["raw/%s_%s.xml" % (table, suffix)] = plist_bytes(
                {k: string_text(k, suffix) for k in keys})
    for name, size in manifest["files"].items():
        files[small + "/" + name] = image_file(name, size)
    for path in manifest["corrupt_files"]:
        files[path] = CORRUPT
    for path, entry in manifest["fonts"].items():
        files.update(font_files(path, entry))
    for base, entry in manifest["skeletons"].items():
        files.update(skeleton_files(base, entry))
    files[manifest["sound_table"]] = plist_bytes(dict(manifest["sounds"]))
    wav = wav_bytes()
    for f in list(manifest["sounds"].values()) + manifest["music"]:
        files["mfx/" + f] = wav
    for path in manifest["shaders"]:
        files[path] = shader_text(path).encode("ascii")
    files.update(stages.build_stage_files(manifest["stages"]))
    return files


def prune_tree(files, out):
    """Deletes the files under `out` that the tree no longer has, then empty folders."""
    keep = {os.path.normpath(os.path.join(out, rel)) for rel in files}
    for base, dirs, names in os.walk(out, topdown=False):
        for n in names:
            p = os.path.normpath(os.path.join(base, n))
            if p not in keep:
                os.remove(p)
        if base != out and not os.listdir(base):
            os.rmdir(base)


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
    ap.add_argument("--langs", default=None,
                    help="comma-separated language codes, folders or string-table suffixes, e.g. "
                         "ko,ja (default: all; English is always written)")
    ap.add_argument("--prune", action="store_true", help="delete files under --out that the tree lacks")
    args = ap.parse_args(argv)
    manifest = load_manifest(args.manifest)
    langs = args.langs.split(",") if args.langs else None
    files = build_tree(manifest, langs)
    write_tree(files, args.out)
    if args.prune:
        prune_tree(files, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
