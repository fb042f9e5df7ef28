// Sprite-sheet loading, frame animations, the skeleton cache and the downloaded-image list.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/AppManager.h"
#include "core/CoreConfig.h"
#include "engine/DurableFile.h"
#include "engine/FileService.h"
#include "engine/Log.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/Skeleton.h"

const char* const AppManager::s_startupSheets[6] = {"common.plist",    "nopolygon.plist",    "lang.plist",
                                                    "mh/common.plist", "mh/nopolygon.plist", "mh/lang.plist"};
const char* const AppManager::s_menuSheets[6][2] = {
    {"bg.pvr.ccz", "bg.plist"},       {"menu.pvr.ccz", "menu.plist"},       {"shop.pvr.ccz", "shop.plist"},
    {"mh/bg.pvr.ccz", "mh/bg.plist"}, {"mh/menu.pvr.ccz", "mh/menu.plist"}, {"mh/shop.pvr.ccz", "mh/shop.plist"}};
const char* const AppManager::s_playSheets[4][2] = {{"game.pvr.ccz", "game.plist"},
                                                    {"gameui.pvr.ccz", "gameui.plist"},
                                                    {"mh/game.pvr.ccz", "mh/game.plist"},
                                                    {"mh/gameui.pvr.ccz", "mh/gameui.plist"}};

namespace {

// Never reused across loads (nor across managers), so a late completion of an older load
// cannot pass for one of the running load.
unsigned s_loadGeneration = 0;

// Skeleton data the cache lets go of, disposed data first, then loaders, then atlases.
struct SkeletonBatch {
    std::vector<engine::skel::SkeletonData*> data;
    std::vector<engine::skel::AttachmentLoader*> loaders;
    std::vector<engine::skel::Atlas*> atlases;
};

// Empties the cache into batch.
void takeSkeletons(SkeletonBatch& batch, std::unordered_map<std::string, engine::skel::SkeletonData*>& cache,
                   std::vector<engine::skel::AttachmentLoader*>& loaders, std::vector<engine::skel::Atlas*>& atlases) {
    for (auto& entry : cache) batch.data.push_back(entry.second);
    batch.loaders.insert(batch.loaders.end(), loaders.begin(), loaders.end());
    batch.atlases.insert(batch.atlases.end(), atlases.begin(), atlases.end());
    cache.clear();
    loaders.clear();
    atlases.clear();
}

void disposeSkeletons(const SkeletonBatch& batch) {
    using namespace engine::skel;
    for (SkeletonData* data : batch.data) SkeletonData::dispose(data);
    for (AttachmentLoader* loader : batch.loaders) AttachmentLoader::dispose(loader);
    for (Atlas* atlas : batch.atlases) Atlas::dispose(atlas);
}

// Skeleton data the manager let go of while the director still ran a scene, whose nodes may
// show them: disposed once the director has ended and dropped its scenes (or the engine is
// reset), never under a node in use.
SkeletonBatch& handedOver() {
    static SkeletonBatch h;
    return h;
}

void disposeHandedOver() {
    SkeletonBatch batch;
    std::swap(batch, handedOver());
    disposeSkeletons(batch);
}

// Sheets of an asynchronous load kind: count, and texture (0) or frame list (1) of sheet i.
int sheetCount(int kind) { return kind == 1 ? 6 : kind == 2 ? 4 : 0; }
const char* sheetFile(int kind, int i, int which) {
    return kind == 1 ? AppManager::s_menuSheets[i][which] : AppManager::s_playSheets[i][which];
}

void startAsync(int index, const char* textureFile, unsigned generation) {
    (void)index;
    engine::TextureCache::getInstance()->addImageAsync(textureFile, [generation](engine::Texture* texture) {
        AppManager* manager = AppManager::peekAppManager();
        if (manager == nullptr || generation != manager->m_loadGeneration) return;
        manager->pvrPlistImageAsyncCallback(texture);
    });
}

}  // namespace

void AppManager::loadResource(int kind) {
    m_loadKind = kind;
    m_loadCount = 0;
    m_loadGeneration = ++s_loadGeneration;
    if (kind == 0) {
        for (const char* plist : s_startupSheets) engine::SpriteFrameCache::getInstance()->addSheet(plist);
        return;
    }
    if (sheetCount(kind) == 0) return;
    startAsync(0, sheetFile(kind, 0, 0), m_loadGeneration);
}

void AppManager::pvrPlistImageAsyncCallback(engine::Texture* texture) {
    const int count = sheetCount(m_loadKind);
    if (m_loadCount >= count) return;
    int i = m_loadCount;
    m_loadCount = i + 1;
    // A texture that failed to load leaves its sheet out; the loading layer then gives up.
    if (texture) engine::SpriteFrameCache::getInstance()->addSheet(sheetFile(m_loadKind, i, 1), texture);
    if (m_loadCount == count) return;
    startAsync(m_loadCount, sheetFile(m_loadKind, m_loadCount, 0), m_loadGeneration);
}

bool AppManager::checkLoadResourceEnd() {
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    if (m_loadKind == 0) {
        for (const char* plist : s_startupSheets)
            if (!cache->isSheetLoaded(plist)) return false;
        return true;
    }
    const int count = sheetCount(m_loadKind);
    for (int i = 0; i < count; ++i)
        if (!cache->isSheetLoaded(sheetFile(m_loadKind, i, 1))) return false;
    return true;
}

// Sheets stay cached for the whole run.
void AppManager::unLoadResource(int) {}

engine::Vector<engine::SpriteFrame*> AppManager::getAnimation(const char* format, int count, int first) {
    engine::Vector<engine::SpriteFrame*> frames;
    if (format == nullptr) return frames;
    for (int i = first; i < first + count; ++i) {
        char name[100];
        std::snprintf(name, sizeof name, format, i);
        if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getFrame(name))
            frames.pushBack(frame);
    }
    return frames;
}

engine::skel::SkeletonNode* AppManager::createWithFile(const std::string& json, const std::string& atlas,
                                                       float scale) {
    using namespace engine::skel;
    SkeletonData* data = nullptr;
    auto cached = m_skeletonCache.find(json);
    if (cached != m_skeletonCache.end()) {
        data = cached->second;
    } else {
        Atlas* loadedAtlas = Atlas::createFromFile(atlas);
        if (loadedAtlas == nullptr) return nullptr;
        AttachmentLoader* loader = AttachmentLoader::create(loadedAtlas);
        SkeletonJson* reader = SkeletonJson::create(loader);
        reader->scale = scale;
        data = reader->readFile(json);
        SkeletonJson::dispose(reader);
        if (data == nullptr) {
            // Not cached: a later call tries the files again.
            AttachmentLoader::dispose(loader);
            Atlas::dispose(loadedAtlas);
            return nullptr;
        }
        m_skeletonCache[json] = data;
        m_attachmentLoaders.push_back(loader);
        m_skeletonAtlases.push_back(loadedAtlas);
    }
    return SkeletonNode::createWithData(data);
}

void AppManager::cleanupCache() {
    SkeletonBatch batch;
    takeSkeletons(batch, m_skeletonCache, m_attachmentLoaders, m_skeletonAtlases);
    disposeSkeletons(batch);
}

void AppManager::handOverCacheToDirectorEnd() {
    static const bool hooked = [] {
        engine::registerPurgeHook(disposeHandedOver);
        engine::registerResetHook(disposeHandedOver);
        return true;
    }();
    (void)hooked;
    takeSkeletons(handedOver(), m_skeletonCache, m_attachmentLoaders, m_skeletonAtlases);
}

void AppManager::addDownImgFiles(const char* name) {
    if (name == nullptr) return;
    std::string text = std::string(name) + ",";
    std::string path = engine::FileService::getInstance()->writablePath() + "kdownlist.lst";
    FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) return;
    const unsigned char key = coreConfig().downListKey;
    for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    // The list is appended in place; the bytes and (for a new list) its folder entry are forced
    // to the disk so that a power cut cannot leave the downloaded files unlisted.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool synced = written && engine::durable::syncFile(file, path);
    std::fclose(file);
    if (synced) engine::durable::syncFolderOf(path);
}

void AppManager::checkDownImgFiles() {
    const std::string dir = engine::FileService::getInstance()->writablePath();
    const std::string listPath = dir + "kdownlist.lst";
    FILE* probe = std::fopen(listPath.c_str(), "rb");
    if (probe == nullptr) return;
    std::fclose(probe);

    unsigned long length = 0;
    unsigned char* bytes = tnutils::loadFile("kdownlist.lst", "rb", &length);
    std::string text;
    if (bytes != nullptr) {
        const unsigned char key = coreConfig().downListKey;
        text.reserve(length);
        for (unsigned long i = 0; i < length; ++i) text.push_back(static_cast<char>(bytes[i] ^ key));
        delete[] bytes;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string name = text.substr(start, comma - start);
        if (!name.empty()) std::remove((dir + name).c_str());
        start = comma + 1;
    }
    std::remove(listPath.c_str());
}

void AppManager::removeDownImgFiles() {}
