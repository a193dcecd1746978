#pragma once

// Two-point lines handed from the split pieces that leave them to their end
// nodes to the pieces the split makes next.
//
// Most pieces of a polygon layer's split are a single segment, and most of
// those drop their line as soon as they are linked (it is then the two
// points of their nodes): without reuse, every such piece allocates a line
// and its vertex block only to free both a moment later. A spare line is
// exactly what the split makes for a piece of two vertices (room for two,
// no prepared envelope, no SRID, its points plain), so refilling its two
// points gives the same line as a new one.
//
// The lines are kept only while a scope is open on the thread (the split
// loop opens one), at most kHeld of them; the scope frees those left.

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/LineString.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {

class SpareLines {
public:
    // A bound on the lines kept: the pieces of one arc drop them and the
    // next arc's pieces take them, so a few are enough.
    static constexpr std::size_t kHeld = 64;

    class Scope {
    public:
        Scope() : m_outer(s_open) { s_open = &m_lines; }
        ~Scope()
        {
            s_open = m_outer;
            for (Geometries::LineString* line : m_lines)
                GeometryRelease()(line);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::vector<Geometries::LineString*> m_lines;
        std::vector<Geometries::LineString*>* m_outer;
    };

    // Keeps the line for reuse when a scope is open and has room; false
    // leaves the line with the caller.
    static bool keep(Geometries::LineString* line)
    {
        std::vector<Geometries::LineString*>* lines = s_open;
        if (lines == nullptr || lines->size() >= kHeld)
            return false;
        if (lines->capacity() == 0)
            lines->reserve(kHeld);
        lines->push_back(line);
        return true;
    }

    // A kept line, or null.
    static Geometries::LineString* take()
    {
        std::vector<Geometries::LineString*>* lines = s_open;
        if (lines == nullptr || lines->empty())
            return nullptr;
        Geometries::LineString* line = lines->back();
        lines->pop_back();
        return line;
    }

private:
    static inline thread_local std::vector<Geometries::LineString*>* s_open = nullptr;
};

} // namespace Algorithm
} // namespace Vel
