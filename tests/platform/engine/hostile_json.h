// JSON texts built to break a reader: comments that hide brackets from a naive depth count
// (a line comment ended by a carriage return, a block comment holding a quote), bare deep
// nesting and deep nesting that closes. Shared by the tests of every JSON entry.
#pragma once

#include <string>
#include <vector>

struct HostileJson {
    const char* label;
    std::string text;
};

// Each text wraps its hostile part in an object that would otherwise be a valid message or
// save (so that a reader that skipped the bad part would take it).
inline std::vector<HostileJson> hostileJsonTexts(const std::string& validObjectBody = "\"cmd\":\"ping\"") {
    const std::string deep(400, '[');
    const std::string closeDeep(400, ']');
    return {
        {"LineCommentEndedByCarriageReturn", "{" + validObjectBody + ", \"x\": // note\r" + deep + closeDeep + "}"},
        {"BlockCommentHoldingAQuote", "{" + validObjectBody + ", \"x\": /* \" */ " + deep + closeDeep + "}"},
        {"BareBrackets", std::string(1000, '[')},
        {"DeepButClosed", "{" + validObjectBody + ", \"x\":" + std::string(5000, '[') + std::string(5000, ']') + "}"},
        {"DeepObjects", [] {
             std::string s;
             for (int i = 0; i < 3000; ++i) s += "{\"a\":";
             return s + "1" + std::string(3000, '}');
         }()},
    };
}
