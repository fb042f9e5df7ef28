// One versus player's record: names, identifiers, country and the win, draw and loss counts.
#pragma once

#include <string>

#include "engine/Ref.h"

class UVarEncrypt;

class PlayerDataInfo : public engine::Ref {
public:
    // The creator owns one reference (one more sits in the autorelease pool until it drains).
    PlayerDataInfo();
    ~PlayerDataInfo() override;

    void init();
    void setUserInfo(PlayerDataInfo* other);
    // The name cut to n bytes: a longer name keeps n - 3 bytes (n bytes when n <= 3) and "...".
    std::string getShortName(int n);

    UVarEncrypt* m_store;  // owned; nothing reads or writes it
    std::string m_realName;
    std::string m_name;
    std::string m_id;
    std::string m_parId;
    std::string m_country;
    int m_win;
    int m_draw;
    int m_lose;
};
