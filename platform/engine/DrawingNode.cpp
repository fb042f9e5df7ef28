/*
 * Records points and rectangles as Primitive entries instead of drawing them. Each draw call
 * appends one entry, so the list keeps call order and grows until clear() empties it.
 */
#include "engine/DrawingNode.h"

namespace engine {

DrawingNode* DrawingNode::create() {
    auto* n = new DrawingNode();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

void DrawingNode::drawPoint(const Vec2& p, float pointSize, const Color4F& color) {
    Primitive prim;
    prim.kind = Primitive::Kind::POINT;
    prim.a = p;
    prim.size = pointSize;
    prim.color = color;
    _primitives.push_back(prim);
}

void DrawingNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // kind tells a reader which fields count: a rectangle leaves size at 0, a point leaves b
    // untouched.
    Primitive prim;
    prim.kind = Primitive::Kind::RECT;
    prim.a = origin;
    prim.b = destination;
    prim.color = color;
    _primitives.push_back(prim);
}

std::string DrawingNode::describeForTests() const {
    return std::to_string(_primitives.size()) + " primitive(s)";
}

}  // namespace engine
