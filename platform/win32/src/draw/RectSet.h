// A rectilinear area as a list of disjoint rectangles: the contents of a
// GDI region and of a DC's clip.
#pragma once

#include "win32/windef.h"

#include <vector>

namespace kx::draw {

class RectSet {
public:
    RectSet() = default;
    explicit RectSet(const RECT& rc) { Add(rc); }

    bool Empty() const { return m_rects.empty(); }
    const std::vector<RECT>& Rects() const { return m_rects; }
    RECT Bounds() const;
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& rc) const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Kind() const;

    void Clear() { m_rects.clear(); }
    void Add(const RECT& rc);  // union with one rectangle
    void Unite(const RectSet& other);
    void Intersect(const RectSet& other);
    void Subtract(const RectSet& other);
    void Xor(const RectSet& other);
    void Offset(int dx, int dy);
    bool operator==(const RectSet& other) const;

private:
    static void SubtractOne(const RECT& from, const RECT& cut, std::vector<RECT>& out);
    std::vector<RECT> m_rects;
};

bool RectEmpty(const RECT& rc);
RECT RectIntersection(const RECT& a, const RECT& b);

}  // namespace kx::draw
