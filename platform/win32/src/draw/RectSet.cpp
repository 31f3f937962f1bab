#include "RectSet.h"

#include <algorithm>

namespace kx::draw {

bool RectEmpty(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

RECT RectIntersection(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (RectEmpty(r))
        r = RECT{0, 0, 0, 0};
    return r;
}

RECT RectSet::Bounds() const
{
    if (m_rects.empty())
        return RECT{0, 0, 0, 0};
    RECT b = m_rects.front();
    for (const RECT& r : m_rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool RectSet::Contains(int x, int y) const
{
    for (const RECT& r : m_rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

bool RectSet::Intersects(const RECT& rc) const
{
    for (const RECT& r : m_rects)
        if (!RectEmpty(RectIntersection(r, rc)))
            return true;
    return false;
}

int RectSet::Kind() const
{
    if (m_rects.empty())
        return 1;  // NULLREGION
    return m_rects.size() == 1 ? 2 : 3;
}

void RectSet::SubtractOne(const RECT& from, const RECT& cut, std::vector<RECT>& out)
{
    const RECT i = RectIntersection(from, cut);
    if (RectEmpty(i)) {
        out.push_back(from);
        return;
    }
    if (from.top < i.top)
        out.push_back(RECT{from.left, from.top, from.right, i.top});
    if (i.bottom < from.bottom)
        out.push_back(RECT{from.left, i.bottom, from.right, from.bottom});
    if (from.left < i.left)
        out.push_back(RECT{from.left, i.top, i.left, i.bottom});
    if (i.right < from.right)
        out.push_back(RECT{i.right, i.top, from.right, i.bottom});
}

void RectSet::Add(const RECT& rc)
{
    if (RectEmpty(rc))
        return;
    // Keep the rectangles disjoint: add only the parts of rc not yet covered.
    std::vector<RECT> pieces{rc};
    for (const RECT& have : m_rects) {
        std::vector<RECT> next;
        for (const RECT& p : pieces)
            SubtractOne(p, have, next);
        pieces.swap(next);
        if (pieces.empty())
            return;
    }
    m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
}

void RectSet::Unite(const RectSet& other)
{
    for (const RECT& r : other.m_rects)
        Add(r);
}

void RectSet::Intersect(const RectSet& other)
{
    std::vector<RECT> out;
    for (const RECT& a : m_rects)
        for (const RECT& b : other.m_rects) {
            const RECT i = RectIntersection(a, b);
            if (!RectEmpty(i))
                out.push_back(i);
        }
    m_rects.swap(out);
}

void RectSet::Subtract(const RectSet& other)
{
    for (const RECT& cut : other.m_rects) {
        std::vector<RECT> out;
        for (const RECT& r : m_rects)
            SubtractOne(r, cut, out);
        m_rects.swap(out);
    }
}

void RectSet::Xor(const RectSet& other)
{
    RectSet onlyOther = other;
    onlyOther.Subtract(*this);
    Subtract(other);
    Unite(onlyOther);
}

void RectSet::Offset(int dx, int dy)
{
    for (RECT& r : m_rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

bool RectSet::operator==(const RectSet& other) const
{
    RectSet a = *this;
    a.Xor(other);
    return a.Empty();
}

}  // namespace kx::draw
