#pragma once

// A chain of topology arcs replaced by one standard line (say a simplified
// version of the chain): the standard line is cut where the chain's inner
// nodes project onto it, and each piece becomes a new arc carrying the
// layer id, id and common feature ids of the source arcs it stands for.
// Every piece runs in the standard line's direction, and the pieces cover
// it exactly.
//
// A chain that gives no cut (one arc, a closed chain, or inner nodes that
// all project onto an end of the standard line) gets one arc over the whole
// standard line standing for every source arc, so that a caller who removes
// the chain always has its replacement.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <map>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {

class LineStringProject {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<std::uint64_t> PositionList;

    LineStringProject() = default;
    ~LineStringProject() { reset(); }
    // The result arcs are owned.
    LineStringProject(const LineStringProject&) = delete;
    LineStringProject& operator=(const LineStringProject&) = delete;

    static LineStringProject* create();
    static void destroy(LineStringProject*& object);

    // Forgets the source arcs (they stay untouched), destroys the result
    // arcs and empties the map; the standard line stays.
    void reset();
    void setSrsArcs(const ArcList& arcs) { m_srsArcs = arcs; }
    // Not owned; it must outlive process.
    void setStandardLine(const Geometries::LineString* line) { m_standardLine = line; }
    void process();

    // Owned until reset; callers that keep them clone them.
    const ArcList& getResArcs() const { return m_resArcs; }
    // The result arc standing for a source arc; null when none.
    Algorithm::TopoArc* getResArc(const Algorithm::TopoArc* source) const;

private:
    // One result arc from the piece (taken over) for the source arcs at
    // those positions of the source list.
    void creatSplitTopoArc(Geometries::LineString* piece, const PositionList& sources);

    ArcList m_srsArcs;
    const Geometries::LineString* m_standardLine = nullptr;
    ArcList m_resArcs;
    std::map<const Algorithm::TopoArc*, Algorithm::TopoArc*> m_arcMap;
};

} // namespace RefineKernel
} // namespace Vel
