// The one JSON reader and the typed member reads on top of it, as messages, saves and
// downloaded documents use them: nothing may throw, crash or read out of bounds.
#include <json/json.h>

#include "core/MessageJson.h"
#include "core/SaveJson.h"
#include "engine/JsonParse.h"
#include "FuzzSupport.h"
#include "startup/JsonRead.h"

namespace {

void readMembers(const Json::Value& v) {
    for (const char* key : {"cmd", "ret_code", "rmsg", "value", "name", "m_saveIdx", "version", "PACKAGE"}) {
        msgjson::stringMember(v, key);
        msgjson::textMember(v, key);
        msgjson::intMember(v, key);
        savejson::str(v, key, "");
        savejson::integer(v, key, 0);
        savejson::integer64(v, key, 0);
        savejson::boolean(v, key, false);
        savejson::arraySize(v, key);
        jsonread::str(v, key, "");
        jsonread::integer(v, key, 0);
        jsonread::isArray(v, key);
        savejson::forEachCounted(v, "count", key, [](const Json::Value& e) { savejson::str(e, "m", ""); });
    }
    savejson::at(v, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzzsupport::text(data, size);
    Json::Value v;
    if (msgjson::parse(text, v)) {
        readMembers(v);
        Json::Value again;
        // What the game writes back it reads again.
        if (!msgjson::parse(msgjson::styled(v), again)) __builtin_trap();
    }
    if (savejson::parse(text, v, safejson::Comments::Allow)) {
        readMembers(v);
        savejson::styled(v);
    }
    if (jsonread::parse(text, v)) readMembers(v);
    return 0;
}
