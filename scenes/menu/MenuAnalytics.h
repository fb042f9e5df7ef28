#pragma once
// The parameter text of the menu's analytics events: {"params":[{"key":k,"value":v}, ...]}, as
// the styled writer writes it, every value a string.

#include <json/json.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace menuanalytics {

inline std::string paramsText(std::initializer_list<std::pair<const char*, std::string>> pairs) {
    Json::Value params(Json::objectValue);
    params["params"] = Json::Value(Json::arrayValue);
    for (const auto& p : pairs) {
        Json::Value pair(Json::objectValue);
        pair["key"] = p.first;
        pair["value"] = p.second;
        params["params"].append(pair);
    }
    return Json::StyledWriter().write(params);
}

}  // namespace menuanalytics
