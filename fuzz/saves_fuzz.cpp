// The save models on outside texts: a text applied to each model (as a file's or a cloud
// copy's), a save file found on disk at launch, and a cloud restore through the manager.
#include <vector>

#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "engine/FileService.h"
#include "javabridge/JavaSide.h"
#include "FuzzSupport.h"

namespace {

AppManager* manager() {
    fuzzsupport::world();
    static AppManager* m = AppManager::sharedAppManager();
    return m;
}

void writeSave(const std::string& name, std::string text) {
    AppManager::encBytes(&text[0], static_cast<int>(text.size()));
    engine::FileService* fs = engine::FileService::getInstance();
    fs->writeBytes(fs->writablePath() + name, std::vector<uint8_t>(text.begin(), text.end()));
}

// One model of each kind for the run (building one fills thousands of cells); its save index
// is lowered before each text so that any index is taken.
template <class Model>
void model(const std::string& text, safejson::Comments comments) {
    static Model* m = new Model();
    static Model* again = new Model();
    m->setSaveIdx(-1);
    if (m->setData(text, comments)) {
        again->setSaveIdx(-1);
        // What a model writes it reads back.
        if (!again->setData(m->toJsonStr())) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text = fuzzsupport::text(data + 1, size - 1);
    AppManager* m = manager();
    switch (data[0] % 6) {
        case 0: model<SaveData_mh>(text, safejson::Comments::Allow); break;
        case 1: model<SaveData>(text, safejson::Comments::Refuse); break;
        case 2: {
            static SaveInfoData_mh* info = new SaveInfoData_mh();
            if (info->setData(text)) info->toJsonStr();
            break;
        }
        case 3:
            writeSave("tnsave0.sav", text);
            writeSave("scsave.sav", text);
            m->loadSaveData();
            m->loadSaveData_sc();
            break;
        case 4:
            writeSave("tnsi.sav", text);
            m->loadSaveDataInfo();
            break;
        default:
            m->checkSaveFileIdName("local", text);
            m->syncLoadGameData_sc("scsave.dat", text);
            break;
    }
    javabridge::JavaSide::instance().clearCalls();
    fuzzsupport::world().step(1);
    return 0;
}
