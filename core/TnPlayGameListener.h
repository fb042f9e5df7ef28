// Receivers of game messages (game-services replies, room events and opponent messages).
// The manager is always the first receiver; screens add themselves while they are shown.
#pragma once

#include <string>

class TnPlayGameListener {
public:
    virtual void onLoginSuccess() = 0;
    virtual void onLoginFail() = 0;
    virtual void onLogoutSuccess() = 0;
    virtual void onLogoutFail() = 0;
    virtual void onLoginInvited() = 0;
    virtual void onInvited() = 0;
    virtual void onError(std::string rmsg) = 0;
    virtual void onMessage(std::string rmsg) = 0;
    virtual void onSetData(std::string rmsg) = 0;

protected:
    ~TnPlayGameListener() = default;
};

// Rewarded-video results.
class RewardListener {
public:
    virtual void onChangeState(bool available) = 0;
    virtual void onReward(int amount) = 0;

protected:
    ~RewardListener() = default;
};

// Store purchase results (the JSON text with "result" and "pid").
class PurchasedListener {
public:
    virtual void onPurchasedEnd(std::string json) = 0;

protected:
    ~PurchasedListener() = default;
};
