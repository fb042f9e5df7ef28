/*
 * Turns a text of one JSON object per line into a time-ordered list of input events. parseScript
 * splits the lines and hands each parsed object to parseEvent, which checks its time, finds its
 * single event key and fills the fields that belong to that kind. The small read helpers check
 * type and range before they convert, so a bad value becomes a reason in why. One bad line rejects
 * the whole script.
 */
#include "host/HostScript.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "engine/JsonParse.h"
#include "javabridge/Signature.h"

namespace host {

namespace {

// The type tests come first because asDouble() is an error on a string, array or object. Infinite
// and NaN values are refused, which also keeps the comparison in parseScript's sort a valid
// ordering.
bool isNumber(const Json::Value& v) { return v.isNumeric() && !v.isBool() && std::isfinite(v.asDouble()); }

bool readPoint(const Json::Value& v, engine::Vec2& out) {
    if (!v.isArray() || v.size() != 2 || !isNumber(v[0]) || !isNumber(v[1])) return false;
    out = engine::Vec2(static_cast<float>(v[0].asDouble()), static_cast<float>(v[1].asDouble()));
    return true;
}

bool readInt(const Json::Value& v, int lo, int hi, int& out) {
    if (!isNumber(v)) return false;
    double d = v.asDouble();
    // Whole numbers written as 3.0 pass and 3.5 does not. The range is tested on the double,
    // before the cast, because casting a double that does not fit an int is undefined.
    if (d != std::floor(d) || d < lo || d > hi) return false;
    out = static_cast<int>(d);
    return true;
}

// One argument of an export call, brought to the parameter kind of its signature.
bool readArg(javabridge::Kind k, const Json::Value& v, javabridge::JValue& out) {
    using javabridge::Kind;
    switch (k) {
        case Kind::Boolean:
            if (!v.isBool()) return false;
            out = v.asBool();
            return true;
        case Kind::Int: {
            int i = 0;
            if (!readInt(v, INT32_MIN, INT32_MAX, i)) return false;
            out = static_cast<int32_t>(i);
            return true;
        }
        case Kind::String:
            // A JSON null is accepted for a string parameter only and becomes a Java null;
            // booleans and ints have no such form.
            if (v.isNull()) {
                out = javabridge::jnull();
                return true;
            }
            if (!v.isString()) return false;
            out = javabridge::jstr(v.asString());
            return true;
        default:
            return false;  // the exports take only booleans, ints and strings
    }
}

bool parseEvent(const Json::Value& o, ScriptEvent& e, std::string& why) {
    // The comma operator sets why and then yields false as the result; the refusals below use the
    // same form. The event may be half filled by then, and parseScript drops it.
    if (!o.isObject()) return why = "not a JSON object", false;
    if (!o.isMember("t") || !isNumber(o["t"]) || o["t"].asDouble() < 0.0)
        return why = "\"t\" must be a number of seconds >= 0", false;
    e.t = o["t"].asDouble();
    // A name added here needs its own branch below and a place in the message, since the final
    // else treats whatever is left as quit.
    static const char* kinds[] = {"tap", "touch", "key", "back", "lifecycle", "resize", "native", "quit"};
    int found = 0;
    std::string which;
    for (const char* k : kinds)
        if (o.isMember(k)) ++found, which = k;
    // A line with both "tap" and "quit" counts 2 and is refused, as is one with neither. Other
    // unknown keys are not looked at.
    if (found != 1) return why = "each line holds exactly one event (tap, touch, key, back, lifecycle, resize, native, quit)", false;
    const Json::Value& v = o[which];
    if (which == "tap") {
        engine::Vec2 p;
        if (!readPoint(v, p)) return why = "\"tap\" takes [x, y]", false;
        e.kind = ScriptEvent::Kind::Tap;
        // A tap is stored as one touch with id 0, so its point is found in the same list as those
        // of a touch event.
        e.touches.push_back({0, p});
    } else if (which == "touch") {
        // isObject() has to come first, as looking up a key is an error on other types. On a const
        // object a missing key reads as null, which then fails the type test.
        if (!v.isObject() || !v["phase"].isString() || !v["touches"].isArray() || v["touches"].empty())
            return why = "\"touch\" takes {\"phase\": ..., \"touches\": [[id, x, y], ...]}", false;
        const std::string ph = v["phase"].asString();
        if (ph == "began")
            e.phase = engine::TouchPhase::BEGAN;
        else if (ph == "moved")
            e.phase = engine::TouchPhase::MOVED;
        else if (ph == "ended")
            e.phase = engine::TouchPhase::ENDED;
        else if (ph == "cancelled")
            e.phase = engine::TouchPhase::CANCELLED;
        else
            return why = "touch phase must be began, moved, ended or cancelled", false;
        for (const Json::Value& t : v["touches"]) {
            int id = 0;
            if (!t.isArray() || t.size() != 3 || !readInt(t[0], 0, 1000, id) || !isNumber(t[1]) || !isNumber(t[2]))
                return why = "each touch is [id, x, y]", false;
            e.touches.push_back({id, engine::Vec2(static_cast<float>(t[1].asDouble()), static_cast<float>(t[2].asDouble()))});
        }
        e.kind = ScriptEvent::Kind::Touch;
    } else if (which == "key") {
        if (!v.isObject() || !readInt(v["code"], 0, 100000, e.keyCode) || !v["phase"].isString())
            return why = "\"key\" takes {\"code\": n, \"phase\": \"pressed|released\"}", false;
        const std::string ph = v["phase"].asString();
        if (ph != "pressed" && ph != "released") return why = "key phase must be pressed or released", false;
        e.keyPressed = ph == "pressed";
        e.kind = ScriptEvent::Kind::Key;
    } else if (which == "back") {
        if (!v.isBool() || !v.asBool()) return why = "\"back\" takes true", false;
        e.kind = ScriptEvent::Kind::Back;
    } else if (which == "lifecycle") {
        if (!v.isString() || (v.asString() != "background" && v.asString() != "foreground"))
            return why = "\"lifecycle\" takes background or foreground", false;
        e.background = v.asString() == "background";
        e.kind = ScriptEvent::Kind::Lifecycle;
    } else if (which == "resize") {
        if (!v.isArray() || v.size() != 2 || !readInt(v[0], 1, 16384, e.width) || !readInt(v[1], 1, 16384, e.height))
            return why = "\"resize\" takes [w, h] in pixels", false;
        e.kind = ScriptEvent::Kind::Resize;
    } else if (which == "native") {
        if (!v.isObject() || !v["class"].isString() || !v["method"].isString() || !v["sig"].isString())
            return why = "\"native\" takes {\"class\", \"method\", \"sig\", \"args\"}", false;
        e.cls = v["class"].asString();
        e.method = v["method"].asString();
        e.sig = v["sig"].asString();
        javabridge::Signature sig = javabridge::parseSignature(e.sig);
        if (!sig.valid) return why = "\"sig\" is not a JNI method signature", false;
        // Leaving out "args" means an empty list, which fits only a signature without parameters.
        // The conditional yields a temporary, kept alive by the const reference.
        const Json::Value& args = v.isMember("args") ? v["args"] : Json::Value(Json::arrayValue);
        if (!args.isArray() || args.size() != sig.params.size())
            return why = "\"args\" must list one value per parameter of the signature", false;
        // Values are matched to parameters by position. With "(IZ)V", [3, true] fits, while ["x",
        // true] stops with "argument 1 does not fit the signature".
        for (Json::ArrayIndex i = 0; i < args.size(); ++i) {
            javabridge::JValue a;
            if (!readArg(sig.params[i], args[i], a))
                return why = "argument " + std::to_string(i + 1) + " does not fit the signature", false;
            e.args.push_back(a);
        }
        e.kind = ScriptEvent::Kind::Native;
    } else {
        if (!v.isBool() || !v.asBool()) return why = "\"quit\" takes true", false;
        e.kind = ScriptEvent::Kind::Quit;
    }
    return true;
}

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so the number in an error matches the line in
        // the file.
        ++n;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Json::Value v;
        ScriptEvent e;
        std::string why;
        if (!safejson::parse(line, v, safejson::fileText())) {
            why = "not valid JSON";
        } else if (!parseEvent(v, e, why)) {
        } else {
            e.line = n;
            out.push_back(std::move(e));
            continue;
        }
        error = "line " + std::to_string(n) + ": " + why;
        out.clear();
        return false;
    }
    std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.t < b.t; });
    return true;
}

}  // namespace host
