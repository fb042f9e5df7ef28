/*
 * Turns sprite sheets into named frames and holds them in one process-wide cache. The addSheet
 * overloads settle on a texture and a resolved sheet path, then meet in readSheet, which parses
 * each entry with the text helpers at the top and stores the resulting frame by name. A second
 * table remembers which names each sheet brought, so that a sheet can be removed as a unit. Frames
 * retain their texture, so a texture stays alive as long as one of its frames does.
 */
#include "engine/SpriteFrame.h"

#include <cstdio>
#include <cstdlib>

#include "engine/FileService.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

// ---- text forms of points, sizes and rectangles ----

namespace {

// Reads the numbers of a text such as "{{1,2},{3,4}}": braces, commas and spaces separate.
bool readNumbers(const std::string& text, float* out, int count) {
    // Nesting is only counted, not matched to a shape: "{{1,2},{3,4}}" and "{1,2,3,4}" both yield
    // four numbers. On failure the output array may be partly filled, so the callers read into a
    // local array and copy it out on success only.
    int found = 0;
    const char* p = text.c_str();
    int depth = 0;
    bool sawBrace = false;
    while (*p) {
        char c = *p;
        if (c == '{') {
            ++depth;
            sawBrace = true;
            ++p;
        } else if (c == '}') {
            // A closing brace before its opening one fails at once; a final depth of zero alone
            // would let "}1,2{" through.
            if (--depth < 0) return false;
            ++p;
        } else if (c == ',' || c == ' ' || c == '\t') {
            ++p;
        } else {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            // No number starts here, as with a letter. Without this exit p would not move and the
            // loop would never end.
            if (end == p) return false;
            // Tested before the write, so a surplus number such as the 3 in "{1,2,3}" read as a
            // point fails instead of running past the array.
            if (found == count) return false;
            out[found++] = v;
            p = end;
        }
    }
    // Bare "1,2" fails for want of a brace, "{1,2" for its open depth and "{1}" read as a point
    // for its count.
    return sawBrace && depth == 0 && found == count;
}

}  // namespace

bool parseVec2Text(const std::string& text, Vec2& out) {
    float v[2];
    if (!readNumbers(text, v, 2)) return false;
    out = Vec2(v[0], v[1]);
    return true;
}

bool parseSizeText(const std::string& text, Size& out) {
    float v[2];
    if (!readNumbers(text, v, 2)) return false;
    out = Size(v[0], v[1]);
    return true;
}

bool parseRectText(const std::string& text, Rect& out) {
    float v[4];
    if (!readNumbers(text, v, 4)) return false;
    out = Rect(v[0], v[1], v[2], v[3]);
    return true;
}

// ---- SpriteFrame ----

SpriteFrame* SpriteFrame::createFromFile(const std::string& textureFile, const Rect& rect) {
    Texture* t = TextureCache::getInstance()->addImage(textureFile);
    return t ? createFromTexture(t, rect) : nullptr;
}

SpriteFrame* SpriteFrame::createFromTexture(Texture* texture, const Rect& rect) {
    // A plain region is an untrimmed, unrotated frame: no offset, and an original size equal to
    // the rectangle's.
    return createFromTexture(texture, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::createFromTexture(Texture* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    if (!texture) return nullptr;
    auto* f = new SpriteFrame();
    f->_texture = texture;
    // Paired with the release in the destructor. The frame itself is returned autoreleased, so
    // whoever keeps it must retain it.
    texture->retain();
    f->_rect = rect;
    f->_rotated = rotated;
    f->_offset = offset;
    f->_originalSize = originalSize;
    f->autorelease();
    return f;
}

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
}

// ---- SpriteFrameCache ----

namespace {
SpriteFrameCache* g_frames = nullptr;

std::string replaceExtension(const std::string& name, const std::string& ext) {
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/hero" becomes "a.b/hero.png", while
    // "ui/hero.plist" becomes "ui/hero.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
    return name.substr(0, dot) + ext;
}
}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    // The flag outlives resetForTests, so a cache created later does not register the hooks again.
    // The hooks go through g_frames rather than a captured pointer, so they act on the current
    // cache and not on a deleted one.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        registerResetHook([] { SpriteFrameCache::resetForTests(); });
        registerPurgeHook([] {
            if (g_frames) g_frames->removeAll();
        });
    }
    if (!g_frames) g_frames = new SpriteFrameCache();
    return g_frames;
}

void SpriteFrameCache::resetForTests() {
    delete g_frames;
    g_frames = nullptr;
}

// Reads the sheet once just to find its texture; readSheet then reads it again for the frames.
// Nothing is added to the cache until the texture has loaded.
bool SpriteFrameCache::addSheet(const std::string& plist) {
    FileService* fs = FileService::getInstance();
    std::string full = fs->fullPath(plist);
    if (full.empty()) {
        diag("sheet", "sprite sheet not found: %s", plist.c_str());
        return false;
    }
    ValueMap root = fs->readPropertyListMap(full);
    std::string texName;
    auto meta = root.find("metadata");
    if (meta != root.end()) {
        const ValueMap& m = meta->second.asValueMap();
        auto tf = m.find("textureFileName");
        if (tf != m.end()) texName = tf->second.asString();
    }
    std::string texPath;
    if (!texName.empty()) {
        // Next to the sheet first, then the same relative place through the search paths.
        texPath = fs->fullPath(FileService::directoryOf(full) + texName);
        if (texPath.empty()) texPath = fs->fullPath(FileService::directoryOf(plist) + texName);
    }
    // Reached when the metadata names no texture or the named one is not found. It starts from the
    // resolved path, so the image is looked for beside the sheet that was actually read.
    if (texPath.empty()) texPath = fs->fullPath(replaceExtension(full, ".png"));
    if (texPath.empty()) {
        diag("sheet", "texture of sprite sheet not found: %s (%s)", plist.c_str(),
             texName.empty() ? "no texture name" : texName.c_str());
        return false;
    }
    Texture* tex = TextureCache::getInstance()->addImage(texPath);
    if (!tex) return false;
    return readSheet(plist, full, tex);
}

bool SpriteFrameCache::addSheet(const std::string& plist, const std::string& textureFile) {
    // The texture is loaded first, so when it fails the sheet is not looked up at all.
    Texture* tex = TextureCache::getInstance()->addImage(textureFile);
    if (!tex) {
        diag("sheet", "texture of sprite sheet not loadable: %s (%s)", plist.c_str(), textureFile.c_str());
        return false;
    }
    return addSheet(plist, tex);
}

bool SpriteFrameCache::addSheet(const std::string& plist, Texture* texture) {
    if (!texture) {
        diag("sheet", "sprite sheet given no texture: %s", plist.c_str());
        return false;
    }
    std::string full = FileService::getInstance()->fullPath(plist);
    if (full.empty()) {
        diag("sheet", "sprite sheet not found: %s", plist.c_str());
        return false;
    }
    return readSheet(plist, full, texture);
}

// The caller's spelling in plist is the key in _sheets and appears in the messages, while
// fullPlist is used only for reading. isSheetLoaded and removeSheet therefore need the same
// spelling that was given to addSheet.
bool SpriteFrameCache::readSheet(const std::string& plist, const std::string& fullPlist, Texture* texture) {
    ValueMap root = FileService::getInstance()->readPropertyListMap(fullPlist);
    auto framesIt = root.find("frames");
    auto metaIt = root.find("metadata");
    if (framesIt == root.end() || framesIt->second.getType() != Value::Type::MAP) {
        diag("sheet", "sprite sheet has no frames: %s", plist.c_str());
        return false;
    }
    // A sheet without metadata or without a format entry keeps 0 and is turned away below.
    int format = 0;
    if (metaIt != root.end()) {
        const ValueMap& m = metaIt->second.asValueMap();
        auto f = m.find("format");
        if (f != m.end()) format = f->second.asInt();
    }
    if (format != 2) {
        diag("sheet", "sprite sheet format %d not supported: %s", format, plist.c_str());
        return false;
    }

    std::vector<std::string> names;
    for (const auto& kv : framesIt->second.asValueMap()) {
        const ValueMap& fd = kv.second.asValueMap();
        Rect rect;
        auto fr = fd.find("frame");
        // The rectangle is the one entry a frame cannot do without: a missing, malformed or
        // negative one skips that frame and the loop goes on. A bad offset or source size only
        // falls back to its default.
        if (fr == fd.end() || !parseRectText(fr->second.asString(), rect) || rect.size.width < 0 ||
            rect.size.height < 0) {
            diag("sheet", "frame %s of %s has no valid rectangle", kv.first.c_str(), plist.c_str());
            continue;
        }
        Vec2 offset;
        auto of = fd.find("offset");
        if (of != fd.end() && !parseVec2Text(of->second.asString(), offset)) {
            diag("sheet", "frame %s of %s has a bad offset", kv.first.c_str(), plist.c_str());
            offset = Vec2();
        }
        // Without a source size the frame counts as untrimmed, so sprites take the size of the
        // rectangle.
        Size source = rect.size;
        auto ss = fd.find("sourceSize");
        if (ss != fd.end() && !parseSizeText(ss->second.asString(), source)) {
            diag("sheet", "frame %s of %s has a bad source size", kv.first.c_str(), plist.c_str());
            source = rect.size;
        }
        bool rotated = false;
        auto ro = fd.find("rotated");
        if (ro != fd.end()) rotated = ro->second.asBool();
        SpriteFrame* frame = SpriteFrame::createFromTexture(texture, rect, rotated, offset, source);
        addFrame(frame, kv.first);
        names.push_back(kv.first);
    }
    // Loading the same sheet again replaces its list of names instead of appending to it.
    _sheets[plist] = std::move(names);
    return true;
}

bool SpriteFrameCache::isSheetLoaded(const std::string& plist) const { return _sheets.count(plist) != 0; }

SpriteFrame* SpriteFrameCache::getFrame(const std::string& name) const { return _frames.at(name); }

void SpriteFrameCache::addFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // The name is stored in the frame itself, so one frame added under two names is found under
    // both but reports only the later one.
    frame->setName(name);
    _frames.insert(name, frame);
}

void SpriteFrameCache::removeFrame(const std::string& name) { _frames.erase(name); }

void SpriteFrameCache::removeSheet(const std::string& plist) {
    auto it = _sheets.find(plist);
    if (it == _sheets.end()) return;
    // The names live inside the entry that it points to, so the entry can be erased only after
    // this loop.
    for (const auto& name : it->second) _frames.erase(name);
    _sheets.erase(it);
}

// Only the frames go; the lists in _sheets stay, so isSheetLoaded still answers true for the sheet
// afterwards.
void SpriteFrameCache::removeFramesOfTexture(Texture* texture) {
    for (auto it = _frames.begin(); it != _frames.end();) {
        if (it->second->getTexture() == texture)
            it = _frames.erase(it);
        else
            ++it;
    }
}

void SpriteFrameCache::removeUnusedFrames() {
    for (auto it = _frames.begin(); it != _frames.end();) {
        // A count of one is the cache's own reference. Since frames retain their textures, this
        // has to run before TextureCache::removeUnusedTextures if the textures of dropped frames
        // are to go too.
        if (it->second->getReferenceCount() == 1)
            it = _frames.erase(it);
        else
            ++it;
    }
}

void SpriteFrameCache::removeAll() {
    _frames.clear();
    _sheets.clear();
}

}  // namespace engine
