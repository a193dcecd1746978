#pragma once

// Working copies of arc lines: the first touch of an arc clones its line,
// later touches edit the same copy; apply() hands them all to the topology in
// one incremental update.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <unordered_map>

namespace Vel {
namespace ArcCalc {

class WorkingCopies {
public:
    WorkingCopies() = default;
    WorkingCopies(const WorkingCopies&) = delete;
    WorkingCopies& operator=(const WorkingCopies&) = delete;
    ~WorkingCopies()
    {
        for (Geometries::LineString* line : m_lines)
            Geometries::GeometryFactory::destoryGeometry(line);
    }

    Geometries::LineString* copyOf(Algorithm::TopoArc* arc)
    {
        auto found = m_index.find(arc);
        if (found != m_index.end())
            return m_lines[found->second];
        m_index.emplace(arc, m_lines.size());
        m_arcs.push_back(arc);
        m_lines.push_back(arc->getLineString()->clone());
        return m_lines.back();
    }

    bool empty() const { return m_arcs.empty(); }

    // Replaces every touched arc by a new arc on its copy; a copy of fewer
    // than two points makes no arc, so that arc disappears.
    void apply(Algorithm::Topology& topology)
    {
        if (m_arcs.empty())
            return;
        for (Geometries::LineString*& line : m_lines)
            if (line->getPointsCount() < 2) {
                Geometries::GeometryFactory::destoryGeometry(line);
                line = nullptr;
            }
        Algorithm::TopoUpdateInfo info = topology.updateModifyArc(m_arcs, m_lines, true, true, 0.2);
        topology.updateArcPostProcess(info);
        m_lines.clear();
        m_arcs.clear();
        m_index.clear();
    }

private:
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_arcs;
    Geometries::GeoVectorT<Geometries::LineString*> m_lines;
    std::unordered_map<const Algorithm::TopoArc*, std::size_t> m_index;
};

} // namespace ArcCalc
} // namespace Vel
