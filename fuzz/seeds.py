#!/usr/bin/env python3
"""Writes the committed seeds of the screen targets (fuzz/corpus/scenes, store, savegame):
inputs in the step format of SceneFuzz.h that play the usual exchanges, for the fuzzer to vary;
and their dictionaries (fuzz/scenes.dict, store.dict, savegame.dict): the words of each input
format, numbers at the edges of their fields included.
    fuzz/seeds.py            (rewrites the three folders and the three lists)
"""
import json
import os
import struct

ROOT = os.path.dirname(os.path.abspath(__file__))

COMMANDS = ["mg_int", "mg_int_a", "mg_trnd", "mg_trnd_a", "mg_end_w", "mg_end", "mg_gvup", "mg_rty", "mg_tmovr",
            "mg_pas", "mg_res", "ping", "pingack", "sendsavedata", "sendsavedata_a", "sendmydata"]
MEMBERS = ["map1", "result", "win", "lose", "ver", "country", "realname", "name", "parid", "lv", "ki", "ti", "cn",
           "cd", "sc", "l1", "c1", "r1"]
ROOM = ["conserver", "createroom", "disconroom", "oppout", "setmy", "oppin", "myoutend", "setopp", "gamestart",
        "checksavedata", "setsavedata"]


def text(s):
    b = s.encode() if isinstance(s, str) else s
    return struct.pack("<H", len(b)) + b


def number(v):
    if v == 0x7FFFFFFF:
        return b"\x00"
    if 0 <= v < 32:
        return bytes([v * 8 + 4])
    return b"\x02" + struct.pack("<i", v)


# ---- steps (scenefuzz::step)
def peer_text(s): return b"\x00" + text(s)


def msg(cmd, **members):
    out = b"\x01" + bytes([COMMANDS.index(cmd), len(members)])
    for k, v in members.items():
        i = MEMBERS.index(k)
        out += bytes([i | 0x80]) + text(v) if isinstance(v, str) else bytes([i]) + number(v)
    return out


def turn(remaining, action, removed, floor, column, row):
    return b"\x02" + struct.pack("<HBHBBB", remaining, action, removed, floor, column, row)


def room(event): return b"\x04" + bytes([ROOM.index(event)])
def error(s): return b"\x05" + text(s)
def envelope(s): return b"\x06" + text(s)
def connected(): return b"\x07\x02\x00"
def created(nr=1): return b"\x07\x03" + bytes([nr, 0])
def joined(nr, name): return b"\x07\x00" + bytes([nr]) + text(name)
def left(): return b"\x07\x01\x02"
def wait(frames): return b"".join(b"\x08" + bytes([min(255, (f - 1) // 2)]) for f in split(frames))
def tap_at(x, y): return b"\x09" + bytes([x, y])
def tap_shown(i): return b"\x0a" + bytes([i])
def back(): return b"\x0b\x00"
def pause(): return b"\x0b\x01"
def resume(): return b"\x0b\x02"


def split(frames):
    while frames > 0:
        yield min(frames, 511)
        frames -= 511


def taps(n, start=0): return b"".join(tap_shown(start + 7 * i) for i in range(n))


def write(target, name, data):
    d = os.path.join(ROOT, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


MATCH = connected() + created(1) + joined(2, "peer")


def scenes():
    # screen byte (0 Mahjong, 1 Shisen-sho, 2 lobby), selection byte, stage byte, steps
    guest = b"\x01\x00"
    write("scenes", "mh_versus_guest", b"\x00" + guest + MATCH + msg("mg_int", map1=2) + wait(300) +
          turn(300, 0, 1, 0, 5, 5) + taps(12) + msg("mg_end_w", result=1) + wait(200) + msg("mg_rty") + taps(4))
    write("scenes", "mh_versus_host", b"\x00\x05\x00" + MATCH + wait(70) + msg("mg_int_a", map1=3) + wait(300) +
          taps(10) + turn(2, 1, 3, 7, 16, 0) + room("oppout") + wait(60) + taps(2))
    write("scenes", "mh_versus_computer", b"\x00\x09\x00" + wait(400) + taps(20) + wait(900) + taps(3))
    # Turn texts as the transport makes them from a record, sent as texts.
    def turn_text(cn, cd, l1, c1, r1): return msg("mg_trnd", cn=cn, cd=cd, l1=l1, c1=c1, r1=r1)
    write("scenes", "mh_versus_turn_texts", b"\x00" + guest + MATCH + msg("mg_int", map1=2) + wait(300) +
          turn_text(143, 0, 1, 5, 7) + turn_text(144, 1, 1, 5, 7) + turn_text(142, 2, 0, 16, 16) + wait(30))
    write("scenes", "ss_versus_turn_texts", b"\x01" + guest + MATCH + msg("mg_int", map1=3) + wait(300) +
          turn_text(99, 0, 0, 3, 4) + turn_text(100, 1, 0, 3, 4) + turn_text(98, 2, 0, 20, 10) + wait(30))
    write("scenes", "mh_versus_errors", b"\x00" + guest + MATCH + msg("mg_int", map1=1) + wait(300) +
          error("%n%s|x") + wait(30) + taps(2) + msg("mg_pas") + msg("mg_res") + msg("mg_gvup") +
          msg("mg_tmovr") + room("disconroom") + wait(60) + taps(3))
    write("scenes", "mh_stage", b"\x00\x00\x02" + wait(300) + taps(30) + pause() + resume() + back() + wait(30) +
          taps(3))
    write("scenes", "mh_arcade", b"\x00\x02\x00" + wait(300) + taps(30) + wait(120))
    write("scenes", "ss_versus_guest", b"\x01" + guest + MATCH + msg("mg_int", map1=3) + wait(300) +
          turn(100, 0, 1, 0, 3, 4) + taps(12) + msg("mg_end_w", result=1) + wait(200) + msg("mg_rty"))
    write("scenes", "ss_versus_host", b"\x01\x05\x00" + MATCH + wait(70) + msg("mg_int_a", map1=4) + wait(300) +
          taps(10) + room("oppout") + wait(60) + taps(2))
    write("scenes", "ss_stage", b"\x01\x00\x05" + wait(300) + taps(30) + pause() + resume() + back() + wait(60) +
          taps(4))
    lobby = b"\x02" + MATCH + wait(10) + msg("sendmydata", realname="Peer", name="opponent", parid="fedcba98") + \
        wait(20) + msg("sendsavedata", win=5, lose=1, ver=1, country="KR")
    write("scenes", "lobby_to_play", lobby + wait(10) + msg("sendsavedata_a") + wait(200) +
          msg("mg_int_a", map1=2) + wait(300) + taps(10) + room("oppout") + wait(30))
    write("scenes", "lobby_alone", b"\x02" + MATCH[:-len(joined(2, "peer"))] + wait(1000) + taps(5) + wait(600))
    write("scenes", "lobby_events", lobby + room("oppout") + wait(20) + taps(2) + error("lost") + left() +
          b"\x07\x07" + b"\x07\x04" + struct.pack("<i", 1040) + wait(60))
    write("scenes", "lobby_newer", b"\x02" + MATCH + msg("sendsavedata", win=0, lose=0, ver=2, country="us") +
          wait(60) + taps(2))


# ---- store steps (store_fuzz.cpp)
def payment(s): return b"\x00" + text(s)
def shop(): return b"\x01"
def purchased(s): return b"\x02" + text(s)
def video_set(on): return b"\x03" + bytes([on])
def video_reward(v): return b"\x04" + number(v)
def door(): return b"\x05"
def answer(how, body): return b"\x06" + bytes([how]) + text(body)
def image(how, name=None): return b"\x07" + bytes([how]) + (text(name) if how & 1 else b"")
def s_wait(frames): return b"".join(b"\x08" + bytes([min(255, (f - 1) // 2)]) for f in split(frames))
def s_tap(i): return b"\x09" + bytes([i])
def menu(): return b"\x0a"
def poll(): return b"\x0b\x00"
def s_back(): return b"\x0b\x01"


def store():
    paid = "1001|x|lorentavium2_golds_2000|0|1"
    write("store", "menu_shop_poll", b"\x00\x00" + payment(paid) + shop() + poll() + poll() + payment("") + poll() +
          s_tap(3) + s_back())
    write("store", "menu_unknown_pack", b"\x00\x00" + shop() + payment("7|x|nothing|0|1") + poll() +
          payment("8|x|lorentavium2_golds_5000|1") + poll() + payment("9|y|LORENTAVIUM2_GOLDS_100000|1|6") + poll())
    write("store", "menu_purchase_result", b"\x00\x00" + shop() +
          purchased(json.dumps({"result": "success", "pid": "lorentavium2_golds_2000"})) + s_wait(30) +
          purchased("{\"result\":\"fail\"}") + s_wait(30))
    write("store", "mh_video", b"\x01\x02" + s_wait(200) + video_set(1) + video_reward(30) + s_wait(30) + menu() +
          s_wait(60))
    write("store", "mh_shop_poll", b"\x01\x02" + s_wait(200) + shop() + payment(paid) + poll() + s_back())
    write("store", "ss_video", b"\x02\x05" + s_wait(200) + video_reward(5) + video_reward(7) + s_back() + menu() +
          s_wait(60))
    write("store", "ss_shop_poll", b"\x02\x05" + s_wait(200) + shop() + payment(paid) + poll() +
          purchased(json.dumps({"result": "success", "pid": "lorentavium2_golds_10000"})) + s_wait(30))
    write("store", "launch_video", b"\x03\x00" + video_set(1) + video_reward(30) + video_reward(5) + s_wait(10) +
          menu() + s_wait(30))
    write("store", "menu_door", b"\x00\x00" + door() + answer(0, "500") + s_wait(30) + s_tap(2) + door() +
          answer(0x40, "x") + door() + answer(0x80, "down"))
    with open(os.path.join(ROOT, "..", "tests", "platform", "engine", "fixtures", "res", "plain.png"), "rb") as f:
        png = f.read()
    write("store", "menu_images", b"\x00\x00" + image(0) + answer(0, png) + s_wait(10) + image(3, "b.png") +
          answer(0, png) + image(1, "../x") + image(2) + answer(0x40, "") + s_wait(10) + menu())


# ---- saves (savegame_fuzz.cpp)
def save(win=2, lose=1, gold=150000, extra=(), stages=None, full=False):
    apps = [{"m": 0, "s": 1, "v": gold}] + [{"m": m, "s": s, "v": v} for m, s, v in extra]
    doc = {"m_saveIdx": 7, "file_version": 1, "m_win": win, "m_lose": lose, "appdatacnt": len(apps),
           "appdatalist": apps}
    if full:
        stages = stages or [{"m": 1, "l": 0, "s": 0, "t": 3, "c": 1200, "k": 1, "p": 2, "d": 1}]
        doc.update({"m_savename": "local", "m_savenameon": False, "m_draw": 0, "zerotime": 0, "daychtm": 0,
                    "dygetend": False, "levelStageDataListCnt": len(stages), "levelStageDataList": stages,
                    "levelStageDataString": "00ff7f01"})
        doc["appdatalist"].append({"m": 0, "s": 3, "v": 3})
        doc["appdatacnt"] = len(doc["appdatalist"])
    return json.dumps(doc, separators=(",", ":"))


USERS = json.dumps({"SVIFODT_USERCNT": 1, "appdatacnt": 2, "appdatalist": [{"m": 0, "s": 0, "v": 1},
                    {"m": 0, "s": 1, "v": 0}], "usernamelist": [{"i": 0, "n": "local"}]}, separators=(",", ":"))


def savegame():
    # game byte (bit 0 Shisen-sho, bits 1-2 end: 1 won, 2 lost, 3 stopped), selection, stage, three texts, steps
    def files(mh, ss="", users=""): return text(mh) + b"\x00" + text(ss) + b"\x00" + text(users)

    def edit(field, value): return bytes([["m_win", "m_lose", "m_draw", "file_version", "m_saveIdx"].index(field)]) + \
        number(value)

    def app(m, s, v): return b"\x05" + bytes([m, s]) + number(v)
    write("savegame", "mh_stage_won", b"\x02\x00\x01" + files(save(full=True), save(full=True), USERS) + wait(200) +
          taps(5))
    write("savegame", "mh_stage_lost", b"\x04\x00\x03" + files(save(win=7, lose=9)) + wait(200))
    write("savegame", "mh_versus_computer_won", b"\x02\x09\x00" + files(save(win=1000, lose=1000)) + wait(300))
    write("savegame", "mh_versus_computer_lost", b"\x04\x09\x00" + files(save(win=3, lose=1000)) + wait(300))
    write("savegame", "mh_versus_person_left", b"\x00\x01\x00" + files(save(win=3, lose=4)) + MATCH +
          msg("mg_int", map1=2) + wait(300) + room("oppout") + wait(30))
    write("savegame", "mh_arcade_stopped", b"\x06\x02\x00" + files(save(gold=99)) + wait(200))
    write("savegame", "ss_stage_won", b"\x03\x00\x05" + files("", save(extra=[(0, 2, 3)])) + wait(200) + taps(5))
    write("savegame", "ss_stage_lost", b"\x05\x00\x06" + files("", save(extra=[(0, 2, 7)])) + wait(200))
    write("savegame", "ss_versus_computer_won", b"\x03\x09\x00" + files("", save(win=5, extra=[(0, 2, 1)])) +
          wait(300))
    write("savegame", "no_files", b"\x02\x00\x00" + files("", "", "") + wait(100))
    # Progress made of edits: a text and fields set over it.
    write("savegame", "mh_versus_edits", b"\x02\x09\x00" + text(save()) + b"\x02" + edit("m_win", 20) +
          edit("m_lose", 3) + text("") + b"\x00" + text("") + wait(300))
    write("savegame", "ss_stage_edits", b"\x03\x00\x05" + text("") + b"\x00" + text(save()) + b"\x02" +
          app(0, 2, 5) + app(0, 1, 20) + text("") + wait(200))
    write("savegame", "mh_stage_edits", b"\x04\x00\x02" + text("{}") + b"\x03" + edit("m_saveIdx", 9) +
          app(0, 1, 7) + app(0, 3, 2) + text("") + b"\x00" + text("") + wait(200))


# ---- dictionaries
EDGES = [b"\x00", b"\x01", b"\x03"]  # the number operand at INT32_MAX, INT32_MIN, -1
NUMBERS = [b"2147483647", b"2147483648", b"-2147483648", b"4294967295", b"16777217", b"2147483584", b"-1"]


def write_dict(target, header, entries):
    def esc(b):
        return "".join(chr(c) if 32 <= c < 127 and chr(c) not in '"\\' else "\\x%02x" % c for c in b)
    with open(os.path.join(ROOT, target + ".dict"), "w") as f:
        f.write("# " + header + " (written by fuzz/seeds.py)\n")
        for name, value in entries:
            f.write('%s="%s"\n' % (name, esc(value)))


def dictionaries():
    scene = [("cmd_%s" % c, b"\x01" + bytes([i, 1])) for i, c in enumerate(COMMANDS)]
    scene += [("%s_%d" % (m, e), bytes([i]) + v) for i, m in enumerate(MEMBERS) for e, v in enumerate(EDGES)]
    scene += [("room_%s" % r, b"\x04" + bytes([i])) for i, r in enumerate(ROOM)]
    scene += [("turn_edge", turn(0xFFFF, 0xFF, 0xFFFF, 0xFF, 0xFF, 0xFF))]
    write_dict("scenes", "Steps of the screen targets: each message, each member at the edges of its numbers, "
               "each room event", scene)
    store = [("reward_%d" % e, b"\x04" + v) for e, v in enumerate(EDGES)]
    store += [("menu", menu()), ("poll", poll()), ("door", door() + b"\x06\x00"), ("pack", b"lorentavium2_golds_"),
              ("bar", b"|")] + [("num_%d" % i, n) for i, n in enumerate(NUMBERS)]
    write_dict("store", "Steps of the store target with amounts at their edges, and the store's words", store)
    words = [b'"m_win":', b'"m_lose":', b'"m_draw":', b'"v":', b'"m":', b'"s":', b'"c":', b'"t":', b'"p":',
             b'"appdatacnt":', b'"appdatalist":', b'"levelStageDataList":', b'"levelStageDataListCnt":',
             b'"m_saveIdx":', b'"file_version":', b'"m_savenameon":true', b'"zerotime":', b'"daychtm":',
             b'{"m":0,"s":2,"v":', b'{"m":0,"s":1,"v":', b'"SVIFODT_USERCNT":']
    fields = ["m_win", "m_lose", "m_draw", "file_version", "m_saveIdx"]
    edits = [("%s_%d" % (f, e), bytes([i]) + v) for i, f in enumerate(fields) for e, v in enumerate(EDGES)]
    edits += [("app_%d_%d_%d" % (m, sub, e), bytes([5, m, sub]) + v) for m in range(4) for sub in range(16)
              for e, v in enumerate(EDGES)]
    write_dict("savegame", "Words of the progress files, numbers at the edges of their fields, and each edit of "
               "the target's progress input with its number at an edge",
               [("num_%d" % i, n) for i, n in enumerate(NUMBERS)] + [("word_%d" % i, w) for i, w in enumerate(words)] +
               edits)


if __name__ == "__main__":
    savegame()
    dictionaries()
    scenes()
    store()
