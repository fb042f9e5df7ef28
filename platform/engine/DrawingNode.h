// A node that keeps simple primitives (debug aids); they are recorded, not rasterised.
#pragma once

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Types.h"

namespace engine {

class DrawingNode : public Node {
public:
    static DrawingNode* create();

    struct Primitive {
        enum class Kind { POINT, RECT } kind = Kind::POINT;
        Vec2 a;        // the point, or the rectangle's origin
        Vec2 b;        // the rectangle's opposite corner
        float size = 0.f;
        Color4F color;
    };

    void drawPoint(const Vec2& p, float pointSize, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void clear() { _primitives.clear(); }

    const std::vector<Primitive>& getPrimitives() const { return _primitives; }
    size_t getPrimitiveCount() const { return _primitives.size(); }

    std::string typeNameForTests() const override { return "DrawingNode"; }
    std::string describeForTests() const override;

private:
    std::vector<Primitive> _primitives;
};

}  // namespace engine
