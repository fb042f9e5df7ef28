// Saved values put to use: the progress files of both games and the user list, taken from the
// input, found in the writable folder at launch; then the menu built on them, a game played on
// them (the engines built from the saved selection and values, the input's steps, the game
// ended won or lost so that its bookkeeping runs), and the menu again.
//
// Input: one byte for the game (bit 0 Shisen-sho; bits 1-2 how the game ends: 0 as the steps
// leave it, 1 won, 2 lost, 3 stopped), the selection as scenefuzz::readSelection reads it, the
// Mahjong and the Shisen-sho progress as progressText reads each, the user list as a text (an
// empty text leaves that file out), then the steps of scenefuzz::step.
#include <json/json.h>

#include <vector>

#include "SceneFuzz.h"

namespace {

struct Saves {
    std::string mahjong, shisen, users;
};

// A progress file: a text, then a byte counting edits made to it (modulo 8), each a byte for
// the field and a number: so that a saved value at an edge is one byte away. Edits go to the
// text parsed as JSON (a fresh progress when it is no object); without edits the text is
// written as it stands.
std::string progressText(scenefuzz::Reader& in) {
    std::string text = in.text();
    const int edits = in.u8() % 8;
    if (edits == 0) return text;
    Json::Value root;
    if (!Json::Reader().parse(text, root) || !root.isObject()) {
        root = Json::Value(Json::objectValue);
        root["m_saveIdx"] = 7;
    }
    static const char* const kFields[] = {"m_win", "m_lose", "m_draw", "file_version", "m_saveIdx"};
    for (int i = 0; i < edits; ++i) {
        const uint8_t field = in.u8();
        if (field % 6 < 5) {
            root[kFields[field % 6]] = in.number();
            continue;
        }
        // An app datum (main code, sub code, value), added to the list and its count.
        Json::Value entry(Json::objectValue);
        entry["m"] = in.u8() % 4;
        entry["s"] = in.u8() % 16;
        entry["v"] = in.number();
        if (!root["appdatalist"].isArray()) root["appdatalist"] = Json::Value(Json::arrayValue);
        root["appdatalist"].append(entry);
        root["appdatacnt"] = root["appdatalist"].size();
    }
    return Json::FastWriter().write(root);
}

void writeSave(const std::string& name, std::string text) {
    if (text.empty()) return;
    AppManager::encBytes(&text[0], static_cast<int>(text.size()));
    engine::FileService* fs = engine::FileService::getInstance();
    fs->writeBytes(fs->writablePath() + name, std::vector<uint8_t>(text.begin(), text.end()));
}

void placeSaves(testkit::World&, void* context) {
    const Saves& saves = *static_cast<const Saves*>(context);
    writeSave("tnsave0.sav", saves.mahjong);
    writeSave("scsave.sav", saves.shisen);
    writeSave("tnsi.sav", saves.users);
}

void endGame(engine::Node* scene, int how) {
    if (how == 0) return;
    if (auto* mh = dynamic_cast<PlayScene_mh*>(scene); mh && mh->m_solver) {
        if (how == 3)
            mh->m_solver->stopGame();
        else
            mh->m_solver->endGame(how == 1, false);
    } else if (auto* ss = dynamic_cast<PlayScene*>(scene); ss && ss->m_solver) {
        if (how == 3)
            ss->m_solver->stopGame();
        else
            ss->m_solver->endGame(how == 1, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    scenefuzz::Reader in(data, size);
    const uint8_t game = in.u8();
    const scenefuzz::Selection sel = scenefuzz::readSelection(in, game & 1);
    Saves saves;
    saves.mahjong = progressText(in);
    saves.shisen = progressText(in);
    saves.users = in.text();
    scenefuzz::Session s(placeSaves, &saves);

    s.world->run(MenuScene::scene());
    s.step(60);
    scenefuzz::openPlay(s, sel);
    while (scenefuzz::step(s, in)) {
    }
    // The end, its bookkeeping and the menu after it run whatever time the steps took.
    s.allow(360);
    endGame(s.world->runningLayer<PlayScene_mh>() ? static_cast<engine::Node*>(s.world->runningLayer<PlayScene_mh>())
                                                  : s.world->runningLayer<PlayScene>(),
            (game >> 1) & 3);
    s.step(300);
    s.world->run(MenuScene::scene());
    s.step(60);
    return 0;
}
