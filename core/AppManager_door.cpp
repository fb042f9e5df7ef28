// Form-encoded POST requests to the reward server: the reward door and the coupon check.
#include <cctype>
#include <cstdlib>
#include <string>

#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/GameDataConfig.h"
#include "core/SaveData_mh.h"
#include "core/SaveJson.h"
#include "http/Client.h"
#include "http/Request.h"
#include "http/Response.h"

namespace {

// Bodies are at most 255 characters, as the request buffer always was.
const size_t kMaxBody = 255;

// application/x-www-form-urlencoded value: letters, digits and "-_.~" as they are, every
// other byte as %XX, so that no typed text can add or change a field.
std::string formValue(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned, since a negative char would be invalid for isalnum and would
    // index outside hex.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first, then the low four: '&' is 0x26 and becomes "%26", a
            // space becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// Cut to the body limit without splitting an escape.
std::string limitBody(std::string body) {
    if (body.size() <= kMaxBody) return body;
    body.resize(kMaxBody);
    size_t percent = body.rfind('%');
    // An escape takes three characters. In a body cut to 255, a '%' at index 253 has only one
    // digit left, so the text shrinks to 253; a '%' at 252 is complete and stays.
    if (percent != std::string::npos && percent + 3 > body.size()) body.resize(percent);
    return body;
}

// A decimal integer from the start of the text: leading white space, an optional sign, then
// digits; 0 without digits; kept inside 32 bits.
int leadingInt(const std::string& text) {
    // Reading stops at the first character that is not a digit, so "250 ok" gives 250. strtoll
    // limits values too long for 64 bits before the 32-bit limit applies.
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    return saturateInt32(v);
}

void addWholeGold(SaveData_mh* model, long long gold) {
    const long long stored = model->getAppDataStored(0, 1);
    // The stored number is gold times 100. Adding 200 to a stored 12345 takes 123 whole gold and
    // writes 32300, so the part below one gold is dropped. The sum is done in 64 bits and limited
    // only at the end, so it cannot wrap.
    model->setAppDataStored(0, 1, saturateInt32((gold + stored / 100) * 100));
}

void runCallback(TNMemberCallback& callback) {
    // The callback is copied and cleared before the call, so it runs once per registration, and
    // the called method may register a new one without having it wiped afterwards.
    TNMemberCallback call = callback;
    callback = TNMemberCallback();
    if (call.target != nullptr && call.func != nullptr) (call.target->*call.func)();
}

std::string bodyText(http::Response* response) {
    const std::vector<char>& body = response->body();
    // The body has no terminating zero of its own, so a string is built from its range first;
    // c_str() then ends the result at the first zero byte, if there is one.
    return std::string(body.begin(), body.end()).c_str();
}

}  // namespace

std::string AppManager::formBody(const std::string& format, const std::string& a, const std::string& b) {
    std::string out;
    int field = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // The first %s takes a and every later one takes b; with a single %s, b is ignored.
            // Only values are encoded, the format's own text is copied as it is: "coupon=%s" with
            // "A B" gives "coupon=A%20B".
            out += formValue(field == 0 ? a : b);
            ++field;
            ++i;
        } else {
            out += format[i];
        }
    }
    // The limit applies to the finished body, so an overlong first value can push later fields
    // out.
    return limitBody(out);
}

void AppManager::conSvrData(const char* url, const char* body, unsigned length, http::Request::Callback callback,
                            void* userData) {
    http::Request* request = http::Request::create();
    // A null url becomes an empty string, and a null body is sent with length 0 whatever length
    // was passed.
    request->setUrl(url ? url : "");
    request->setMethod(http::Method::POST);
    request->setBody(body, body ? length : 0);
    request->setCallback(std::move(callback));
    request->setUserData(userData);
    checkNet();
    http::Client::getInstance()->send(request);
}

void AppManager::conSvr(const char* url, const char* body, unsigned length, http::Request::Callback callback) {
    conSvrData(url, body, length, std::move(callback), nullptr);
}

// ---------------------------------------------------------------- reward door

void AppManager::setTNDoorEndCallback(engine::Ref* target, void (engine::Ref::*func)()) {
    // Cleared first, so passing a null target removes the previous callback instead of keeping it.
    m_doorEndCallback = TNMemberCallback();
    if (target != nullptr) {
        m_doorEndCallback.target = target;
        m_doorEndCallback.func = func;
    }
}

void AppManager::connectDoor(engine::Ref* target, void (engine::Ref::*func)()) {
    // Registered before the request goes out, so the callback is in place when the reply arrives.
    setTNDoorEndCallback(target, func);
    const std::string body = formBody("idx=%s&gameid=%s", getUUID(), "1292");
    const std::string url = gameDataConfig().rewardServer + "/TovelanGameData/GameReward.aspx";
    conSvr(url.c_str(), body.data(), static_cast<unsigned>(body.size()), [](http::Client* c, http::Response* r) {
        // The manager is looked up when the reply arrives instead of being captured, so a reply
        // that finds no manager is dropped.
        if (AppManager* manager = AppManager::peekAppManager()) manager->connectDoorEnd(c, r);
    });
}

void AppManager::connectDoorEnd(http::Client*, http::Response* response) {
    // Without a successful reply nothing is credited and the callback is not run; it stays
    // registered.
    if (response == nullptr || !response->succeeded()) return;
    const int value = leadingInt(bodyText(response));
    m_doorReward = value;
    addWholeGold(m_saveData_mh, value);
    saveSaveData();
    syncSavedGameData();
    // Runs last, so the target already sees the new m_doorReward and the credited gold.
    runCallback(m_doorEndCallback);
}

// ---------------------------------------------------------------- coupon

void AppManager::setTNCouponEndCallback(engine::Ref* target, void (engine::Ref::*func)()) {
    m_couponEndCallback = TNMemberCallback();
    if (target != nullptr) {
        m_couponEndCallback.target = target;
        m_couponEndCallback.func = func;
    }
}

void AppManager::connectCoupon(engine::Ref* target, void (engine::Ref::*func)()) {
    setTNCouponEndCallback(target, func);
    const std::string body = formBody("coupon=%s", m_couponCode, "");
    const std::string url = gameDataConfig().rewardServer + "/TovelanGameData/CouponCheck.aspx";
    conSvr(url.c_str(), body.data(), static_cast<unsigned>(body.size()), [](http::Client* c, http::Response* r) {
        if (AppManager* manager = AppManager::peekAppManager()) manager->connectCouponEnd(c, r);
    });
}

void AppManager::connectCouponEnd(http::Client*, http::Response* response) {
    if (response == nullptr || !response->succeeded()) return;
    const std::string text = bodyText(response);
    auto startsWith = [&text](const char* prefix) {
        // Compares without regard to case, and a text shorter than the prefix never matches.
        size_t n = std::char_traits<char>::length(prefix);
        if (text.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
                return false;
        return true;
    };
    if (startsWith("OK")) {
        // Indexed by m_couponKind, letters A to E in order. The letter sits at index 3, after "OK"
        // and one character of any kind: "OK:B" gives kind 1 and 400 gold.
        static const int kGold[5] = {200, 400, 50, 50, 100};
        m_couponResult = 0;
        // Reset first, so a reply with no letter or one outside A to E credits nothing and does
        // not reuse the kind of an earlier coupon.
        m_couponKind = -1;
        if (text.size() >= 4) {
            int letter = std::toupper(static_cast<unsigned char>(text[3]));
            if (letter >= 'A' && letter <= 'E') m_couponKind = letter - 'A';
        }
        if (m_couponKind >= 0) {
            addWholeGold(m_saveData_mh, kGold[m_couponKind]);
            saveSaveData();
            syncSavedGameData();
        }
    } else if (startsWith("ERR")) {
        int code = 1;
        if (text.size() >= 5) {
            // The two digits follow "ERR" directly: "ERR02" gives 2. A shorter text or a code not
            // listed here stays at 1.
            const std::string digits = text.substr(3, 2);
            if (digits == "01") code = 1;
            else if (digits == "02") code = 2;
            else if (digits == "03") code = 3;
            else if (digits == "04") code = 4;
            else if (digits == "99") code = 99;
            else if (digits == "98") code = 98;
        }
        m_couponResult = code;
    }
    // Also runs after an error reply, so the target has to read m_couponResult to tell the
    // outcomes apart.
    runCallback(m_couponEndCallback);
}
