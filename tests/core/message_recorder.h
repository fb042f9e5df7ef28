// A game-message listener that writes down every call, for dispatch tests.
#pragma once

#include <string>
#include <vector>

#include "core/TnPlayGameListener.h"

struct MessageRecorder : TnPlayGameListener {
    std::string name;
    // Not owned: the vector must stay alive as long as a recorder pointing to it can be called.
    std::vector<std::string>* shared = nullptr;  // a log common to several recorders
    std::vector<std::string> calls;

    explicit MessageRecorder(std::string n = "r") : name(std::move(n)) {}

    // With name "a" and a shared log, onError("x") adds "error(x)" to calls and "a:error(x)" to
    // the shared log, so the order between recorders can be read there.
    void note(const std::string& call) {
        calls.push_back(call);
        if (shared) shared->push_back(name + ":" + call);
    }
    void onLoginSuccess() override { note("loginSuccess"); }
    void onLoginFail() override { note("loginFail"); }
    void onLogoutSuccess() override { note("logoutSuccess"); }
    void onLogoutFail() override { note("logoutFail"); }
    void onLoginInvited() override { note("loginInvited"); }
    void onInvited() override { note("invited"); }
    void onError(std::string rmsg) override { note("error(" + rmsg + ")"); }
    // The text starts at offset 8, right after "message("; the concurrent producers test cuts it
    // there.
    void onMessage(std::string rmsg) override { note("message(" + rmsg + ")"); }
    void onSetData(std::string rmsg) override { note("setData(" + rmsg + ")"); }
};
