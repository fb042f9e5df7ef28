/*
 * Holds a player's record as a reference-counted object that can be reset, copied from another
 * record and asked for a shortened name.
 */
#include "core/PlayerDataInfo.h"

#include "foundation/UVarEncrypt.h"

PlayerDataInfo::PlayerDataInfo() : m_store(new UVarEncrypt()), m_win(0), m_draw(0), m_lose(0) {
    retain();
    autorelease();
}

PlayerDataInfo::~PlayerDataInfo() { delete m_store; }

void PlayerDataInfo::init() {
    // This pair cancels out once the pool drains; until then it keeps the object alive through the
    // reset.
    retain();
    autorelease();
    m_realName = "";
    m_name = "";
    m_id = "";
    m_parId = "";
    m_country = "";
    m_win = 0;
    m_draw = 0;
    m_lose = 0;
}

void PlayerDataInfo::setUserInfo(PlayerDataInfo* other) {
    if (other == nullptr) return;
    // Copying from itself would leave the strings as they are, so they are skipped.
    if (other != this) {
        m_realName = other->m_realName;
        m_name = other->m_name;
        m_id = other->m_id;
        m_parId = other->m_parId;
        m_country = other->m_country;
    }
    m_win = other->m_win;
    m_draw = other->m_draw;
    m_lose = other->m_lose;
}

std::string PlayerDataInfo::getShortName(int n) {
    const long long length = static_cast<long long>(m_name.size());
    if (n < 0 || length <= n) return m_name;  // a negative length never shortens
    // With n = 10 a 14-byte name keeps 7 bytes plus "...", 10 in all; with n = 3 it keeps 3 bytes
    // and comes to 6.
    long long keep = n > 3 ? n - 3 : n;
    if (keep > length) keep = length;
    if (keep < 0) keep = 0;
    return m_name.substr(0, static_cast<size_t>(keep)) + "...";
}
