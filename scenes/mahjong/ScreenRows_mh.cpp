/*
 * Builds a screen's node tree from a table of rows. The build function walks the rows in order,
 * has each node made according to its kind, places it under its parent and records it by name in
 * the caller's map. That map is also where later rows find their parents, so a parent's row must
 * come before its children. The context supplies what a row cannot hold: the click target, the
 * screen scale, and the text and skeleton lookups.
 */
#include "scenes/mahjong/ScreenRows_mh.h"

#include <string>

#include "engine/engine.h"
#include "foundation/TouchSprite.h"
#include "foundation/tnutils.h"

namespace screenrows {
namespace {

TouchSprite* frameButton(const Row& row, const Context& c, bool disabledToo) {
    TouchSprite* b = TouchSprite::createWithSpriteFrameName(row.asset, nullptr, nullptr, c.target, row.click);
    // A button without its picture is dropped here, since the selected and disabled images are
    // derived from the normal one.
    if (b == nullptr || b->getNormalImage() == nullptr) return nullptr;
    b->setSelectedImageAutoCreate();
    if (disabledToo) b->setDisabledImageAutoCreate();
    return b;
}

engine::Node* make(const Row& row, const Context& c) {
    using engine::Label;
    switch (row.kind) {
        case Kind::Layer:
            return engine::Layer::create();
        case Kind::Frame:
        case Kind::Cover: {
            engine::Sprite* s = engine::Sprite::createFromFrameName(row.asset);
            // The inverse scale cancels the screen's own: at a scaleX of 0.5 the sprite gets 2.
            // Both scales must therefore be non-zero.
            if (s && row.kind == Kind::Cover) s->setScale(1.f / c.scaleX, 1.f / c.scaleY);
            return s;
        }
        case Kind::File:
            return engine::Sprite::createFromFile(row.asset);
        case Kind::Dimmer: {
            // The click comes from the context and not from the row, unlike the other touch
            // sprites here.
            TouchSprite* d = TouchSprite::create(nullptr, nullptr, nullptr, c.target, c.dimmerClick);
            d->setTextureRect(engine::Rect(0, 0, 720, 1280));
            d->setColor(engine::Color3B(0, 0, 0));
            d->setOpacity(196);
            d->setScale(1.f / c.scaleX, 1.f / c.scaleY);
            return d;
        }
        case Kind::Backdrop: {
            TouchSprite* d = TouchSprite::create(nullptr, nullptr, nullptr, c.target, row.click);
            // For this kind row.size is the height; for the text kinds it is the font size.
            d->setTextureRect(engine::Rect(0, 0, row.width, row.size));
            d->setColor(engine::Color3B(255, 255, 255));
            // Fully transparent: it is there to take touches over its area, not to be seen.
            d->setOpacity(0);
            return d;
        }
        case Kind::Button:
        case Kind::ButtonAll:
            return frameButton(row, c, row.kind == Kind::ButtonAll);
        case Kind::FileButton: {
            TouchSprite* b = TouchSprite::create(row.asset, nullptr, nullptr, c.target, row.click);
            if (b == nullptr || b->getNormalImage() == nullptr) return nullptr;
            b->setSelectedImageAutoCreate();
            return b;
        }
        case Kind::Font:
            return Label::createWithBitmapFont(row.asset, "0");
        case Kind::Text:
        case Kind::WhiteText: {
            // Only a Text row with a key and a lookup starts with words; a WhiteText row starts
            // empty.
            std::string text = row.kind == Kind::Text && row.asset && c.text ? c.text(row.asset) : std::string();
            tnutils::ReplaceString(text, "|", "\n");
            Label* l = Label::createWithSystemFont(text, "", row.size, engine::Size(row.width, 0),
                                                   engine::TextHAlign::CENTER, engine::TextVAlign::CENTER);
            l->setColor(row.kind == Kind::Text ? engine::Color3B(0, 0, 0) : engine::Color3B(255, 255, 255));
            return l;
        }
        case Kind::Skeleton:
            return c.skeleton ? c.skeleton(row.asset) : nullptr;
    }
    return nullptr;
}

}  // namespace

void build(engine::Node* screen, const Row* rows, size_t count, const Context& context,
           std::map<std::string, engine::Node*>& nodes) {
    for (size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        engine::Node* parent = screen;
        if (row.parent) {
            auto it = nodes.find(row.parent);
            // An unknown parent skips the row. As a skipped row is not recorded, everything below
            // it is skipped as well.
            if (it == nodes.end()) continue;
            parent = it->second;
        }
        engine::Node* node = make(row, context);
        if (node == nullptr) continue;
        node->setName(row.name);
        node->setAnchorPoint(engine::Vec2(row.ax, row.ay));
        // The marker in x centres both axes and y is ignored: a 720 by 1280 parent gives 360, 640.
        if (row.x == kCentre) {
            const engine::Size& s = parent->getContentSize();
            node->setPosition(s.width / 2, s.height / 2);
        } else {
            node->setPosition(row.x, row.y);
        }
        node->setVisible(row.shown);
        parent->addChild(node, 0);
        // A repeated name replaces the map entry, while the earlier node stays in the tree.
        nodes[row.name] = node;
    }
}

}  // namespace screenrows
