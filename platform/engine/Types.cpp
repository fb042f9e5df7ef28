/*
 * Implements the parts of the engine's value types that need more than one line: affine maths,
 * number formatting and the tagged Value. A Value's type tag decides which of its members is
 * meaningful, and the accessors, comparison and conversions switch on that tag. Conversions
 * without a case of their own go through asDouble, then are clamped to the target range. The const
 * container accessors leave the value alone, while the non-const ones may replace its content.
 */
#include "engine/Types.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace engine {

// The geometry and colour constants are built by constexpr constructors from constant arguments,
// so they are ready before any dynamic initialiser runs and globals in other files may use them.
const Vec2 Vec2::ZERO{0.f, 0.f};
const Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
const Size Size::ZERO{0.f, 0.f};
const Rect Rect::ZERO{0.f, 0.f, 0.f, 0.f};
const AffineTransform AffineTransform::IDENTITY{1, 0, 0, 1, 0, 0};

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::GRAY{166, 166, 166};
const Color3B Color3B::RED{255, 0, 0};
const Color3B Color3B::GREEN{0, 255, 0};
const Color3B Color3B::BLUE{0, 0, 255};
const Color3B Color3B::YELLOW{255, 255, 0};
const Color3B Color3B::ORANGE{255, 127, 0};
const Color3B Color3B::MAGENTA{255, 0, 255};
const Color4B Color4B::WHITE{255, 255, 255, 255};
const Color4B Color4B::BLACK{0, 0, 0, 255};
const Color4B Color4B::GRAY{166, 166, 166, 255};
const Color4F Color4F::WHITE{1, 1, 1, 1};
const Color4F Color4F::BLACK{0, 0, 0, 1};

const BlendFunc BlendFunc::ADDITIVE{blend::ONE, blend::ONE};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{blend::ONE, blend::ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{blend::SRC_ALPHA, blend::ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::DISABLE{blend::ONE, blend::ZERO};

// Maps all four corners, because under rotation or shear any of them can become an extreme. A
// quarter turn (a=0, b=1, c=-1, d=0) takes Rect(0, 0, 2, 1) to x from -1 to 0 and y from 0 to 2,
// giving Rect(-1, 0, 1, 2).
Rect AffineTransform::apply(const Rect& r) const {
    const Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                       apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Order matters: translation(10, 0) * scaling(2, 2) sends x=3 to 16, while the reverse order gives
// tx=20 and sends it to 26.
AffineTransform AffineTransform::operator*(const AffineTransform& t) const {
    // Apply t, then this.
    return {a * t.a + c * t.b,      b * t.a + d * t.b,      a * t.c + c * t.d,
            b * t.c + d * t.d,      a * t.tx + c * t.ty + tx, b * t.tx + d * t.ty + ty};
}

// A determinant of exactly 0 has no inverse and yields the identity, which callers cannot tell
// from a real result. For scale 2 with tx=10, det is 4, na is 0.5 and the new tx is -5, so 16 maps
// back to 3.
AffineTransform AffineTransform::inverted() const {
    const float det = a * d - b * c;
    if (det == 0.f) return IDENTITY;
    const float inv = 1.f / det;
    const float na = d * inv, nb = -b * inv, nc = -c * inv, nd = a * inv;
    return {na, nb, nc, nd, -(na * tx + nc * ty), -(nb * tx + nd * ty)};
}

// Tries rising precision until the text parses back to the same value; 17 significant digits are
// enough for every finite double. It minimises digits, not characters, so 0.1 gives "0.1" but
// 100.0 stops at one digit as "1e+02".
std::string shortestDecimal(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// Nine digits are enough for a float. The check must use strtof: compared as a double, 0.1f would
// not match the text "0.1" and would need many more digits.
std::string shortestDecimal(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    for (int prec = 1; prec <= 9; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

const Value Value::Null;

Value::Value() = default;
Value::Value(bool v) : _type(Type::BOOLEAN) { _n.b = v; }
Value::Value(int v) : _type(Type::INTEGER) { _n.i = v; }
Value::Value(unsigned v) : _type(Type::UNSIGNED) { _n.u = v; }
Value::Value(float v) : _type(Type::FLOAT) { _n.f = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _n.d = v; }
Value::Value(const char* v) : _type(Type::STRING), _s(v ? v : "") {}
Value::Value(const std::string& v) : _type(Type::STRING), _s(v) {}
Value::Value(const ValueVector& v) : _type(Type::VECTOR), _vec(std::make_unique<ValueVector>(v)) {}
Value::Value(ValueVector&& v) : _type(Type::VECTOR), _vec(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(const ValueMap& v) : _type(Type::MAP), _map(std::make_unique<ValueMap>(v)) {}
Value::Value(ValueMap&& v) : _type(Type::MAP), _map(std::make_unique<ValueMap>(std::move(v))) {}
Value::Value(const Value& o) { copyFrom(o); }
Value::Value(Value&& o) noexcept
    : _type(o._type), _n(o._n), _s(std::move(o._s)), _vec(std::move(o._vec)), _map(std::move(o._map)) {
    // The tag must be reset because the source's pointers are now null; a VECTOR or MAP tag
    // without its container would break the accessors that dereference it.
    o._type = Type::NONE;
}
Value& Value::operator=(const Value& o) {
    if (this != &o) {
        // The copy is complete before the old content goes, so a failed allocation leaves this
        // value unchanged, and o may be an element inside this value's own container.
        Value tmp(o);
        *this = std::move(tmp);
    }
    return *this;
}
Value& Value::operator=(Value&& o) noexcept {
    if (this != &o) {
        _type = o._type;
        _n = o._n;
        _s = std::move(o._s);
        _vec = std::move(o._vec);
        _map = std::move(o._map);
        o._type = Type::NONE;
    }
    return *this;
}
Value::~Value() = default;

void Value::clear() {
    _type = Type::NONE;
    _s.clear();
    _vec.reset();
    _map.reset();
}

// Expects a newly constructed target: it sets a container only when the source has one and would
// not drop an old one. The copy constructor is its only caller.
void Value::copyFrom(const Value& o) {
    _type = o._type;
    _n = o._n;
    _s = o._s;
    if (o._vec) _vec = std::make_unique<ValueVector>(*o._vec);
    if (o._map) _map = std::make_unique<ValueMap>(*o._map);
}

// Types must match before contents are compared, so INTEGER 1 and DOUBLE 1.0 are unequal.
bool Value::operator==(const Value& o) const {
    if (_type != o._type) return false;
    switch (_type) {
        case Type::NONE: return true;
        case Type::BOOLEAN: return _n.b == o._n.b;
        case Type::INTEGER: return _n.i == o._n.i;
        case Type::UNSIGNED: return _n.u == o._n.u;
        case Type::FLOAT: return _n.f == o._n.f;
        case Type::DOUBLE: return _n.d == o._n.d;
        case Type::STRING: return _s == o._s;
        case Type::VECTOR: return *_vec == *o._vec;
        case Type::MAP: return *_map == *o._map;
    }
    return false;
}

std::string Value::asString() const {
    switch (_type) {
        case Type::NONE: return "";
        case Type::BOOLEAN: return _n.b ? "true" : "false";
        case Type::INTEGER: return std::to_string(_n.i);
        case Type::UNSIGNED: return std::to_string(_n.u);
        case Type::FLOAT: return shortestDecimal(_n.f);
        case Type::DOUBLE: return shortestDecimal(_n.d);
        case Type::STRING: return _s;
        default: return "";
    }
}

// Strings parse as far as they look numeric: "12px" gives 12, and text with no leading number
// gives 0.
double Value::asDouble() const {
    switch (_type) {
        case Type::BOOLEAN: return _n.b ? 1.0 : 0.0;
        case Type::INTEGER: return _n.i;
        case Type::UNSIGNED: return _n.u;
        case Type::FLOAT: return _n.f;
        case Type::DOUBLE: return _n.d;
        case Type::STRING: return std::strtod(_s.c_str(), nullptr);
        default: return 0.0;
    }
}

// Floats and strings skip asDouble, so text is rounded once, straight to float, rather than first
// to double.
float Value::asFloat() const {
    if (_type == Type::FLOAT) return _n.f;
    if (_type == Type::STRING) return std::strtof(_s.c_str(), nullptr);
    return static_cast<float>(asDouble());
}

// Casting a double outside the target's range is undefined behaviour, so the limits sit just
// inside the long long range, and NaN becomes 0.
static long long clampToLongLong(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return 9200000000000000000LL;
    if (v <= -9.2e18) return -9200000000000000000LL;
    return static_cast<long long>(v);
}

// Strings are read as base 10 integers, so "3.7" gives 3 and "1e3" gives 1, although asDouble
// gives 1000. Floating values truncate toward zero and clamp: 3e9 gives 2147483647.
int Value::asInt() const {
    switch (_type) {
        case Type::INTEGER: return _n.i;
        case Type::UNSIGNED: return static_cast<int>(_n.u);
        case Type::STRING: return static_cast<int>(std::strtol(_s.c_str(), nullptr, 10));
        default: {
            long long v = clampToLongLong(asDouble());
            return static_cast<int>(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, v)));
        }
    }
}

// Negative floating values clamp to 0, but a negative INTEGER wraps: -1 gives 4294967295.
unsigned Value::asUnsignedInt() const {
    switch (_type) {
        case Type::UNSIGNED: return _n.u;
        case Type::INTEGER: return static_cast<unsigned>(_n.i);
        case Type::STRING: return static_cast<unsigned>(std::strtoul(_s.c_str(), nullptr, 10));
        default: {
            long long v = clampToLongLong(asDouble());
            return static_cast<unsigned>(std::max<long long>(0, std::min<long long>(UINT32_MAX, v)));
        }
    }
}

// Only "", "0" and "false" are false among strings, compared exactly, so "False" and "0.0" are
// true.
bool Value::asBool() const {
    switch (_type) {
        case Type::BOOLEAN: return _n.b;
        case Type::STRING: return !(_s.empty() || _s == "0" || _s == "false");
        case Type::NONE:
        case Type::VECTOR:
        case Type::MAP: return false;
        default: return asDouble() != 0.0;
    }
}

namespace {
// Gives the const accessor a real object to refer to instead of a temporary. Being per thread, it
// needs no lock.
ValueVector& emptyVector() {
    static thread_local ValueVector v;
    v.clear();
    return v;
}
ValueMap& emptyMap() {
    static thread_local ValueMap m;
    m.clear();
    return m;
}
}  // namespace

const ValueVector& Value::asValueVector() const { return _vec ? *_vec : emptyVector(); }
// Converts in place: on a value of another type this discards the content, so an INTEGER 5 becomes
// an empty vector. Read through a const reference to keep it.
ValueVector& Value::asValueVector() {
    if (_type != Type::VECTOR) {
        clear();
        _type = Type::VECTOR;
        _vec = std::make_unique<ValueVector>();
    }
    return *_vec;
}
const ValueMap& Value::asValueMap() const { return _map ? *_map : emptyMap(); }
ValueMap& Value::asValueMap() {
    if (_type != Type::MAP) {
        clear();
        _type = Type::MAP;
        _map = std::make_unique<ValueMap>();
    }
    return *_map;
}

}  // namespace engine
