/*
 * Converts between XML property lists and Value trees. Reading feeds the whole buffer to expat,
 * whose callbacks share one Parser: open containers wait on a stack, text gathers until an element
 * closes, and each finished value passes through attach into the innermost container or the root.
 * Writing walks the tree recursively and appends indented text. Both directions stop at the same
 * nesting constant.
 */
#include "engine/PropertyList.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Sheets and tables nest a handful of levels; a file nested thousands deep would take the
// stack when its value is copied, destroyed or written.
constexpr size_t kMaxNesting = 128;

// One open container on the parse stack; a dict remembers the key waiting for its value.
struct Frame {
    Value value;
    std::string pendingKey;
    bool hasKey = false;
};

// State the expat callbacks share through the user pointer. Once failed is set it stays set, and
// parsePropertyList then discards whatever was built.
struct Parser {
    std::vector<Frame> stack;
    Value root;
    bool haveRoot = false;
    bool failed = false;
    bool sawPlist = false;
    std::string text;
    int depth = 0;
    XML_Parser xml = nullptr;

    // Gives a finished value to the innermost open container, or makes it the root when none is
    // open.
    void attach(Value v) {
        if (failed) return;
        if (stack.empty()) {
            if (haveRoot) {
                failed = true;  // a second top-level value
                return;
            }
            root = std::move(v);
            haveRoot = true;
            return;
        }
        Frame& top = stack.back();
        if (top.value.getType() == Value::Type::VECTOR) {
            top.value.asValueVector().push_back(std::move(v));
        } else if (top.value.getType() == Value::Type::MAP) {
            if (!top.hasKey) {
                failed = true;  // a value with no key in a dict
                return;
            }
            // A repeated key overwrites the earlier value. Clearing hasKey afterwards makes the
            // next value in this dict need a key of its own.
            top.value.asValueMap()[top.pendingKey] = std::move(v);
            top.hasKey = false;
            top.pendingKey.clear();
        }
    }
};

// Numbers that fit an int stay integers; anything larger, such as 3000000000, is read again as a
// double. errno is cleared first because strtoll sets it on overflow but does not reset it on
// success.
Value integerValue(const std::string& s) {
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(s.c_str(), &end, 10);
    if (errno == 0 && n >= INT_MIN && n <= INT_MAX) return Value(static_cast<int>(n));
    return Value(std::strtod(s.c_str(), nullptr));
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char**) {
    auto* p = static_cast<Parser*>(user);
    if (p->failed) return;
    // Drops the whitespace between elements, so the indentation before a key does not become part
    // of its text.
    p->text.clear();
    ++p->depth;
    if (std::strcmp(name, "plist") == 0) {
        p->sawPlist = true;
        return;
    }
    const bool container = std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0;
    // Checked before the push, so 128 containers may be open at once and the 129th ends the parse.
    // XML_FALSE makes the stop final, and XML_Parse then reports an error.
    if (container && p->stack.size() >= kMaxNesting) {
        p->failed = true;
        XML_StopParser(p->xml, XML_FALSE);
        return;
    }
    if (std::strcmp(name, "dict") == 0) {
        Frame f;
        f.value = Value(ValueMap());
        p->stack.push_back(std::move(f));
    } else if (std::strcmp(name, "array") == 0) {
        Frame f;
        f.value = Value(ValueVector());
        p->stack.push_back(std::move(f));
    }
}

void XMLCALL onEnd(void* user, const XML_Char* name) {
    auto* p = static_cast<Parser*>(user);
    --p->depth;
    if (p->failed) return;
    std::string tag(name);
    if (tag == "plist") return;
    if (tag == "dict" || tag == "array") {
        if (p->stack.empty()) {
            p->failed = true;
            return;
        }
        // The value is moved out before the pop destroys its frame; after the pop, attach sees the
        // parent container on top, or an empty stack for the root.
        Value v = std::move(p->stack.back().value);
        p->stack.pop_back();
        p->attach(std::move(v));
    } else if (tag == "key") {
        // A key is accepted only directly inside a dict; it then waits in the frame until the next
        // value closes.
        if (p->stack.empty() || p->stack.back().value.getType() != Value::Type::MAP) {
            p->failed = true;
            return;
        }
        p->stack.back().pendingKey = p->text;
        p->stack.back().hasKey = true;
    } else if (tag == "string" || tag == "date") {
        // Strings and dates keep their text as it stands, surrounding whitespace included, unlike
        // the numbers below.
        p->attach(Value(p->text));
    } else if (tag == "data") {
        // The content is not decoded: it stays a string, with only the whitespace used for
        // wrapping and indenting taken out.
        std::string compact;
        for (char c : p->text)
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') compact += c;
        p->attach(Value(compact));
    } else if (tag == "integer") {
        p->attach(integerValue(trim(p->text)));
    } else if (tag == "real") {
        p->attach(Value(std::strtod(trim(p->text).c_str(), nullptr)));
    } else if (tag == "true") {
        p->attach(Value(true));
    } else if (tag == "false") {
        p->attach(Value(false));
    }
    // Unknown elements are ignored.
    p->text.clear();
}

void XMLCALL onText(void* user, const XML_Char* s, int len) {
    auto* p = static_cast<Parser*>(user);
    // Expat may deliver one run of text in several calls, so each piece is appended and the
    // element's end handler uses the whole.
    p->text.append(s, static_cast<size_t>(len));
}

// Escapes what matters in element content; quotes can stay because no value is written into an
// attribute.
void escapeInto(std::string& out, const std::string& s) {
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

// False when the value nests deeper than a read would take.
bool writeValue(std::string& out, const Value& v, int indent) {
    // The indent doubles as the depth: the root is at 0, and 127 is the deepest level written.
    if (static_cast<size_t>(indent) >= kMaxNesting) return false;
    std::string pad(static_cast<size_t>(indent), '\t');
    switch (v.getType()) {
        case Value::Type::MAP: {
            const ValueMap& m = v.asValueMap();
            std::vector<std::string> keys;
            for (const auto& kv : m) keys.push_back(kv.first);
            std::sort(keys.begin(), keys.end());
            out += pad + "<dict>\n";
            for (const auto& k : keys) {
                out += pad + "\t<key>";
                escapeInto(out, k);
                out += "</key>\n";
                // On failure the text written so far stays in out; propertyListText throws it away
                // and returns an empty string.
                if (!writeValue(out, m.at(k), indent + 1)) return false;
            }
            out += pad + "</dict>\n";
            break;
        }
        case Value::Type::VECTOR:
            out += pad + "<array>\n";
            for (const auto& e : v.asValueVector())
                if (!writeValue(out, e, indent + 1)) return false;
            out += pad + "</array>\n";
            break;
        case Value::Type::BOOLEAN: out += pad + (v.asBool() ? "<true/>\n" : "<false/>\n"); break;
        case Value::Type::INTEGER:
        case Value::Type::UNSIGNED: out += pad + "<integer>" + v.asString() + "</integer>\n"; break;
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE: out += pad + "<real>" + v.asString() + "</real>\n"; break;
        case Value::Type::STRING:
            out += pad + "<string>";
            escapeInto(out, v.asString());
            out += "</string>\n";
            break;
        // XML property lists have no null, so an empty value reads back as an empty string.
        case Value::Type::NONE: out += pad + "<string></string>\n"; break;
    }
    return true;
}

}  // namespace

bool parsePropertyList(const std::vector<uint8_t>& bytes, Value& root) {
    root = Value();
    if (bytes.empty()) return false;
    XML_Parser xp = XML_ParserCreate(nullptr);
    if (!xp) return false;
    Parser p;
    p.xml = xp;
    XML_SetUserData(xp, &p);
    XML_SetElementHandler(xp, onStart, onEnd);
    XML_SetCharacterDataHandler(xp, onText);
    // XML_TRUE marks the buffer as the last piece, so a document cut off midway is an error.
    bool ok = XML_Parse(xp, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                        XML_TRUE) == XML_STATUS_OK;
    // Freed before the result is judged, so both the failing and the successful return release the
    // parser.
    XML_ParserFree(xp);
    if (!ok || p.failed || !p.sawPlist || !p.haveRoot || !p.stack.empty()) return false;
    root = std::move(p.root);
    return true;
}

bool parsePropertyList(const std::string& text, Value& root) {
    return parsePropertyList(std::vector<uint8_t>(text.begin(), text.end()), root);
}

std::string propertyListText(const Value& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!writeValue(out, root, 0)) return std::string();
    out += "</plist>\n";
    return out;
}

}  // namespace engine
