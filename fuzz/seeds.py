#!/usr/bin/env python3
"""Writes the committed seeds of the screen targets (fuzz/corpus/scenes, store, savegame):
inputs in the step format of SceneFuzz.h that play the usual exchanges, for the fuzzer to vary.
    fuzz/seeds.py            (rewrites the three folders)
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


if __name__ == "__main__":
    scenes()
