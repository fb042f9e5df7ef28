/*
 * Keeps one process-wide settings object and overlays it from JSON; an object whose rewardServer
 * is not text still answers true and changes nothing.
 */
#include "core/GameDataConfig.h"

#include "core/SaveJson.h"

GameDataConfig& gameDataConfig() {
    static GameDataConfig config;
    return config;
}

bool GameDataConfig::applyJson(const std::string& text) {
    Json::Value root;
    if (!savejson::parse(text, root) || !root.isObject()) return false;
    const Json::Value& server = savejson::member(root, "rewardServer");
    if (server.isString()) rewardServer = server.asString();
    return true;
}
