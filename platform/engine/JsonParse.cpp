#include "engine/JsonParse.h"

#include <exception>
#include <memory>
#include <string>

namespace safejson {

namespace {

// One pass the way the reader tokenises: strings (with escapes) and, where allowed, comments
// are skipped; brackets outside them count. The reader's own comment switch still lets a
// comment through after a member, so a text that may hold none is checked here.
bool prescan(const char* p, const char* end, const Options& options, std::string& why) {
    int depth = 0;
    bool inString = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') {
                if (p + 1 < end) ++p;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > options.maxDepth) {
                    why = "nested deeper than " + std::to_string(options.maxDepth) + " levels";
                    return false;
                }
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            case '/': {
                if (options.comments != Comments::Allow) {
                    why = "comments are not allowed in this text";
                    return false;
                }
                const char next = p + 1 < end ? p[1] : '\0';
                if (next == '/') {
                    // Ends at a line feed or a carriage return, like the reader's.
                    while (p + 1 < end && p[1] != '\n' && p[1] != '\r') ++p;
                } else if (next == '*') {
                    const char* q = p + 2;
                    while (q + 1 < end && !(q[0] == '*' && q[1] == '/')) ++q;
                    if (q + 1 >= end) return true;  // unterminated: the reader refuses it
                    p = q + 1;
                }
                break;
            }
            default: break;
        }
    }
    return true;
}

}  // namespace

bool parse(const char* begin, const char* end, Json::Value& out, const Options& options, std::string* error) {
    out = Json::Value();
    std::string why;
    bool ok = false;
    if (begin == nullptr || end < begin) {
        why = "no text";
    } else if (prescan(begin, end, options, why)) {
        try {
            Json::CharReaderBuilder builder;
            builder["collectComments"] = false;
            builder["allowComments"] = options.comments == Comments::Allow;
            // A backstop: the reader counts scalars as a level too, and throws past its limit.
            builder["stackLimit"] = (options.maxDepth > 0 ? options.maxDepth : 0) + 2;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            Json::Value value;
            ok = reader->parse(begin, end, &value, &why);
            if (ok) out.swap(value);
        } catch (const std::exception& e) {
            ok = false;
            why = e.what();
        } catch (...) {
            ok = false;
            why = "unreadable JSON";
        }
    }
    if (!ok) out = Json::Value();
    if (error != nullptr) *error = ok ? std::string() : why;
    return ok;
}

bool parse(const std::string& text, Json::Value& out, const Options& options, std::string* error) {
    return parse(text.data(), text.data() + text.size(), out, options, error);
}

}  // namespace safejson
