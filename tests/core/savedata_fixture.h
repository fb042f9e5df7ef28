// The manager on a fresh world, with helpers to read and write save files as they lie on
// disk and to read the cloud uploads the Java side received.
#pragma once

#include <json/json.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "core_fixture.h"
#include "engine/KeyValueStore.h"

class SaveTest : public CoreTest {
protected:
    std::string path(const std::string& name) const { return world->writableDir() + name; }

    std::string readRaw(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    void writeRaw(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    static std::string scramble(std::string text) {
        AppManager::encBytes(&text[0], static_cast<int>(text.size()));
        return text;
    }

    std::string readText(const std::string& name) const { return scramble(readRaw(name)); }
    void writeText(const std::string& name, const std::string& text) const { writeRaw(name, scramble(text)); }

    static Json::Value parse(const std::string& text) {
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errors;
        std::istringstream in(text);
        Json::parseFromStream(b, in, &v, &errors);
        return v;
    }

    long long fileIndex(const std::string& name) const { return parse(readText(name))["m_saveIdx"].asInt64(); }

    // Commands handed to the Java side whose "cmd" is cmd, oldest first.
    std::vector<Json::Value> commands(const std::string& cmd) const {
        std::vector<Json::Value> out;
        for (const auto& call : javabridge::JavaSide::instance().callsTo("tnPlayGameMessage")) {
            if (call.args.empty()) continue;
            const auto* text = std::get_if<std::optional<std::string>>(&call.args[0]);
            if (text == nullptr || !text->has_value()) continue;
            Json::Value v = parse(**text);
            if (v["cmd"].asString() == cmd) out.push_back(v);
        }
        return out;
    }

    // Ends the manager (the world and its writable directory stay) and builds a new one, as
    // a later launch would: the launch counter is raised and the launch's save step runs.
    void relaunch() {
        AppManager::purgeSharedAppManager();
        AppManager::allowRecreateForTests();
        engine::KeyValueStore::resetForTests();
        manager = AppManager::sharedAppManager();
        manager->setPlayCnt(manager->getPlayCnt() + 1);
        manager->firstSave();
    }

    // A first launch on a fresh world.
    void firstLaunch() {
        start();
        manager->setPlayCnt(manager->getPlayCnt() + 1);
        manager->firstSave();
    }
};
