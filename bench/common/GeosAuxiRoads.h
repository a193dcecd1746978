#pragma once

// The GEOS peer of the auxiliary road recognition: the candidate pairs of
// the junction test (a main road running on through a junction, a branch
// of the service class, names told apart), and for each pair the main
// road's joined line buffered at the interval (square ends, round joins,
// once per main road) and the branch's joined line intersected with it,
// kept when a piece inside runs three intervals. Needs the refinement
// kernel's sources on the include path (the line joining of the road
// classes).

#include "RoadAdjust/RoadAdjustDetail.h"

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <geos_c.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace BenchAuxiRoads {

// Class ranks: primary, secondary and tertiary are main roads, service the
// auxiliary class.
const std::uint64_t kMainRanks = 2;
const std::uint64_t kService = 4;

// (layer, feature) -> class rank.
typedef std::map<std::pair<int, int>, std::uint64_t> FeatureCodes;

inline std::set<std::pair<int, int> > candidatePairs(Vel::Algorithm::Topology& topology,
                                                      const FeatureCodes& codes)
{
    std::set<std::pair<int, int> > pairs;
    for (const Vel::Algorithm::TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() < 3)
            continue;
        std::map<int, int> mains;
        std::set<int> branches;
        for (const Vel::Algorithm::TopoArc* spoke : node->getArcSpokes()) {
            const auto code = codes.find({spoke->getLayerID(), spoke->getID()});
            if (code == codes.end() || spoke->getNameID() == -1)
                continue;
            if (code->second <= kMainRanks)
                ++mains[spoke->getNameID()];
            if (code->second == kService)
                branches.insert(spoke->getNameID());
        }
        for (const auto& main : mains)
            for (int branch : branches)
                if (main.second > 1 && main.first != branch)
                    pairs.insert({main.first, branch});
    }
    return pairs;
}

inline void quietMessage(const char*, ...) {}

// The pairs and the joined lines of their names, made once (not timed);
// run() does the timed buffer and intersection work.
class AuxiPeer {
public:
    AuxiPeer(Vel::Algorithm::Topology& topology, const FeatureCodes& codes, double interval)
        : m_interval(interval), m_handle(GEOS_init_r())
    {
        GEOSContext_setNoticeHandler_r(m_handle, quietMessage);
        GEOSContext_setErrorHandler_r(m_handle, quietMessage);
        m_pairs = candidatePairs(topology, codes);
        std::set<int> names;
        for (const auto& pair : m_pairs) {
            names.insert(pair.first);
            names.insert(pair.second);
        }
        std::map<int, Vel::Algorithm::AlgorithmVectorT<Vel::Algorithm::TopoArc*> > arcsOfName;
        for (Vel::Algorithm::TopoArc* arc : topology.getTopoArcs())
            if (arc != nullptr && names.count(arc->getNameID()) != 0)
                arcsOfName[arc->getNameID()].push_back(arc);
        for (int name : names) {
            Vel::Algorithm::OwnedGeometry<Vel::Geometries::LineString> line(
                Vel::Geometries::GeometryFactory::createLineString());
            Vel::RefineKernel::RoadAdjustDetail::linkArcsToLine(line.get(), arcsOfName[name]);
            const auto& points = line->getPoints();
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(m_handle, static_cast<unsigned>(points.size()), 2);
            for (unsigned k = 0; k < points.size(); ++k)
                GEOSCoordSeq_setXY_r(m_handle, sequence, k, points[k].getX(), points[k].getY());
            m_lines[name] = GEOSGeom_createLineString_r(m_handle, sequence);
        }
    }
    ~AuxiPeer()
    {
        for (auto& line : m_lines)
            GEOSGeom_destroy_r(m_handle, line.second);
        GEOS_finish_r(m_handle);
    }
    AuxiPeer(const AuxiPeer&) = delete;
    AuxiPeer& operator=(const AuxiPeer&) = delete;

    std::size_t candidates() const { return m_pairs.size(); }

    // The pairs kept.
    std::size_t run()
    {
        std::size_t kept = 0;
        int bufferedName = -1;
        GEOSGeometry* buffer = nullptr;
        for (auto pair = m_pairs.rbegin(); pair != m_pairs.rend(); ++pair) {
            if (buffer == nullptr || bufferedName != pair->first) {
                GEOSGeom_destroy_r(m_handle, buffer);
                buffer = GEOSBufferWithStyle_r(m_handle, m_lines[pair->first], m_interval, 16, GEOSBUF_CAP_SQUARE,
                                               GEOSBUF_JOIN_ROUND, 5.0);
                bufferedName = pair->first;
            }
            GEOSGeometry* inside =
                buffer == nullptr ? nullptr : GEOSIntersection_r(m_handle, m_lines[pair->second], buffer);
            double longest = 0.0;
            const int count = inside == nullptr ? 0 : GEOSGetNumGeometries_r(m_handle, inside);
            for (int k = 0; k < count; ++k) {
                double length = 0.0;
                GEOSLength_r(m_handle, GEOSGetGeometryN_r(m_handle, inside, k), &length);
                longest = std::max(longest, length);
            }
            GEOSGeom_destroy_r(m_handle, inside);
            kept += longest >= 3.0 * m_interval;
        }
        GEOSGeom_destroy_r(m_handle, buffer);
        return kept;
    }

private:
    double m_interval;
    GEOSContextHandle_t m_handle;
    std::set<std::pair<int, int> > m_pairs;
    std::map<int, GEOSGeometry*> m_lines;
};

} // namespace BenchAuxiRoads
