// The device-wide user list: user count, current user, user names and the attendance
// calendar, as app data held as value x 100. A loaded text always applies (no save index).
#pragma once

#include <string>

class UVarEncrypt;

class SaveInfoData_mh {
public:
    SaveInfoData_mh();
    ~SaveInfoData_mh();
    SaveInfoData_mh(const SaveInfoData_mh&) = delete;
    SaveInfoData_mh& operator=(const SaveInfoData_mh&) = delete;

    float getAppData(int main, int sub);
    void setAppData(int main, int sub, float value);
    std::string getUserName(int n);  // "local" when absent
    void setUserIndexName(int n, const std::string& name);

    std::string toJsonStr();
    // False when the text is not a JSON object (nothing changes then).
    bool setData(const std::string& text);
    bool setfromJsonString(const std::string& text) { return setData(text); }

    // Names written to the text: the user count, but never more than this many.
    static constexpr int kMaxListedUsers = 1000;

    UVarEncrypt* m_var;
};
