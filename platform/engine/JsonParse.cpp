#include "engine/JsonParse.h"

#include <exception>
#include <memory>

namespace safejson {

bool parse(const char* begin, const char* end, Json::Value& out, const Options& options, std::string* error) {
    out = Json::Value();
    std::string why;
    bool ok = false;
    if (begin == nullptr || end < begin) {
        why = "no text";
    } else {
        try {
            Json::CharReaderBuilder builder;
            builder["collectComments"] = false;
            builder["allowComments"] = options.comments == Comments::Allow;
            // The reader counts the root as one level; deeper texts make it throw, caught below.
            builder["stackLimit"] = options.maxDepth > 0 ? options.maxDepth : 1;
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
