// The one way JSON text is read, whatever it comes from: saves, cloud copies, replies of the
// Java side, peer messages, downloaded documents, configuration and skeleton files.
// Nothing throws out of it: the JSON library throws on deep nesting and on some broken
// texts, and a throw would end the process.
#pragma once

#include <json/json.h>

#include <string>

namespace safejson {

// Far above anything the game writes or reads (messages and saves nest three or four
// levels, skeleton files under ten), far below what would strain the stack.
constexpr int kMaxDepth = 64;

enum class Comments {
    Refuse,  // texts from the network, the Java side and the peer
    Allow,   // the game's own files and configuration
};

struct Options {
    Comments comments = Comments::Refuse;
    int maxDepth = kMaxDepth;
};

// Parses [begin, end) into out. False, with out null, when the text is not JSON, holds a
// comment it may not hold, or nests deeper than maxDepth; error (when given) says why.
bool parse(const char* begin, const char* end, Json::Value& out, const Options& options = Options(),
           std::string* error = nullptr);
bool parse(const std::string& text, Json::Value& out, const Options& options = Options(),
           std::string* error = nullptr);

// Shorthand for the game's own files: comments allowed.
inline Options fileText() {
    Options o;
    o.comments = Comments::Allow;
    return o;
}

}  // namespace safejson
