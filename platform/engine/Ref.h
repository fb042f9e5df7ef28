// Reference counting, the autorelease pool and the retaining containers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// Base of counted objects. Whoever calls new owns the first reference and gives it up through
// release or autorelease. The last release deletes the object, so counted objects must live on the
// heap.
class Ref {
public:
    Ref();
    // A count belongs to one object and its holders, so copying is ruled out.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    Ref* autorelease();
    unsigned getReferenceCount() const { return _refCount; }

    // Objects alive right now (leak checks in tests).
    static long liveCount();

private:
    // A plain integer, not an atomic: retain and release on one object must not run on two threads
    // at once.
    unsigned _refCount = 1;
};

// One pool for the engine thread, drained at the end of every frame.
class AutoreleasePool {
public:
    // Null is ignored. Adding an object twice owes it two releases.
    static void add(Ref* object);
    // Releases every object added so far (also those added while draining).
    static void drainAll();
    static size_t pendingCount();
    static bool contains(const Ref* object);
};

// std::vector of Ref-derived pointers that retains what it holds.
template <class T>
class Vector {
    static_assert(std::is_pointer<T>::value, "engine::Vector holds pointers");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(size_t capacity) { _data.reserve(capacity); }
    // Goes through pushBack, so null entries are dropped and the others retained.
    Vector(std::initializer_list<T> list) {
        for (T o : list) pushBack(o);
    }
    // Each slot owns one reference, so an object stored twice is retained twice.
    Vector(const Vector& o) : _data(o._data) { retainAll(); }
    // The references move over with the pointers, without retain or release. The source is cleared
    // explicitly so that its destructor has nothing to release.
    Vector(Vector&& o) noexcept : _data(std::move(o._data)) { o._data.clear(); }
    Vector& operator=(const Vector& o) {
        if (this != &o) {
            // The copy retains the new elements before tmp's destructor releases the old ones, so
            // an object found in both vectors never drops to zero.
            Vector tmp(o);
            swap(tmp);
        }
        return *this;
    }
    Vector& operator=(Vector&& o) noexcept {
        if (this != &o) {
            // Releases this vector's own references first; overwriting the storage directly would
            // leak them.
            clear();
            _data = std::move(o._data);
            o._data.clear();
        }
        return *this;
    }
    ~Vector() { clear(); }

    void swap(Vector& o) noexcept { _data.swap(o._data); }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    size_t capacity() const { return _data.capacity(); }
    void reserve(size_t n) { _data.reserve(n); }

    // Out of range gives null here, while operator[] does no check at all.
    T at(size_t i) const { return i < _data.size() ? _data[i] : nullptr; }
    T operator[](size_t i) const { return _data[i]; }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }

    // Index of the object, or -1.
    long getIndex(T o) const {
        auto it = std::find(_data.begin(), _data.end(), o);
        return it == _data.end() ? -1 : static_cast<long>(it - _data.begin());
    }
    bool contains(T o) const { return std::find(_data.begin(), _data.end(), o) != _data.end(); }
    const_iterator find(T o) const { return std::find(_data.begin(), _data.end(), o); }
    iterator find(T o) { return std::find(_data.begin(), _data.end(), o); }

    void pushBack(T o) {
        // Refusing null keeps the rule that stored pointers can be released without a test. Code
        // that writes through raw() or an iterator must keep it too.
        if (!o) return;
        _data.push_back(o);
        o->retain();
    }
    void pushBack(const Vector& o) {
        for (T e : o._data) pushBack(e);
    }
    void insert(size_t index, T o) {
        if (!o) return;
        // An index past the end appends: inserting at 9 into three elements lands at 3.
        if (index > _data.size()) index = _data.size();
        _data.insert(_data.begin() + static_cast<long>(index), o);
        o->retain();
    }
    void popBack() {
        if (_data.empty()) return;
        // The pointer leaves the vector before the release, so a destructor that looks here no
        // longer finds the object.
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first occurrence (or every one).
    void eraseObject(T o, bool removeAll = false) {
        for (auto it = _data.begin(); it != _data.end();) {
            if (*it == o) {
                it = _data.erase(it);
                // One release for each slot removed, matching the retain taken when it was filled.
                o->release();
                if (!removeAll) return;
            } else {
                ++it;
            }
        }
    }
    // pos must point at an element, not at end(). The result is the element after it, so a loop
    // can go on from there.
    iterator erase(iterator pos) {
        T o = *pos;
        auto next = _data.erase(pos);
        o->release();
        return next;
    }
    iterator erase(size_t index) {
        if (index >= _data.size()) return _data.end();
        return erase(_data.begin() + static_cast<long>(index));
    }
    void replace(size_t index, T o) {
        if (index >= _data.size() || !o) return;
        // Retain comes before release, so replacing an element with itself is harmless: a count of
        // 1 goes to 2 and back to 1.
        o->retain();
        _data[index]->release();
        _data[index] = o;
    }
    void clear() {
        // The elements move to a local vector first, so destructors run by these releases see this
        // one already empty and cannot disturb the loop.
        std::vector<T> old;
        old.swap(_data);
        for (T o : old) o->release();
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

    // Raw access, for algorithms that reorder without changing ownership.
    std::vector<T>& raw() { return _data; }
    const std::vector<T>& raw() const { return _data; }

private:
    void retainAll() {
        for (T o : _data) o->retain();
    }
    std::vector<T> _data;
};

// std::unordered_map from keys to Ref-derived pointers, retaining its values.
template <class K, class V>
class Map {
    static_assert(std::is_pointer<V>::value, "engine::Map holds pointers");

public:
    using iterator = typename std::unordered_map<K, V>::iterator;
    using const_iterator = typename std::unordered_map<K, V>::const_iterator;

    Map() = default;
    // Declaring the copy operations suppresses the implicit moves, so even std::move on a Map
    // copies the entries and retains each value.
    Map(const Map& o) : _data(o._data) {
        for (auto& kv : _data) kv.second->retain();
    }
    Map& operator=(const Map& o) {
        if (this != &o) {
            // The new values are retained before tmp releases the old ones, as in Vector.
            Map tmp(o);
            _data.swap(tmp._data);
        }
        return *this;
    }
    ~Map() { clear(); }

    size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    iterator find(const K& k) { return _data.find(k); }
    const_iterator find(const K& k) const { return _data.find(k); }

    // Returns copies in no particular order, so the caller can erase from the map while walking
    // the result.
    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(_data.size());
        for (auto& kv : _data) out.push_back(kv.first);
        return out;
    }
    V at(const K& k) const {
        auto it = _data.find(k);
        // insert refuses null, so a null result means the key is absent.
        return it == _data.end() ? nullptr : it->second;
    }
    void insert(const K& k, V v) {
        if (!v) return;
        // Retained before the old value is released, so inserting the same object under its own
        // key does not destroy it.
        v->retain();
        auto it = _data.find(k);
        if (it != _data.end()) {
            V old = it->second;
            it->second = v;
            old->release();
        } else {
            _data.emplace(k, v);
        }
    }
    size_t erase(const K& k) {
        auto it = _data.find(k);
        if (it == _data.end()) return 0;
        V old = it->second;
        _data.erase(it);
        old->release();
        return 1;
    }
    iterator erase(const_iterator pos) {
        // Saved first, because the erase makes pos unusable; the release waits until the entry is
        // gone.
        V old = pos->second;
        auto next = _data.erase(pos);
        old->release();
        return next;
    }
    void clear() {
        std::unordered_map<K, V> old;
        old.swap(_data);
        for (auto& kv : old) kv.second->release();
    }

private:
    std::unordered_map<K, V> _data;
};

}  // namespace engine
