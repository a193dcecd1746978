#pragma once

// Small river topologies for the river level tests, built arc by arc (arcs
// that share end points share nodes, nothing is split or merged), and a
// probe that opens the object's members to the tests.

#include <HydroKernel/Level/RiverLevel.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace RiverLevelTest {

typedef std::pair<double, double> XY;
typedef std::vector<XY> Path;

// One arc: its line and identity (layer ID, feature ID, name ID).
struct ArcSpec {
    Path path;
    int layer = 0;
    int id = 0;
    int name = 0;
};

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

// The topology and its arcs in the order of the specs.
struct RiverNet {
    TopologyPtr topology;
    std::vector<Algorithm::TopoArc*> arcs;

    // The node at a point; null when none lies there.
    Algorithm::TopoNode* nodeAt(double x, double y) const
    {
        for (Algorithm::TopoNode* node : topology->getTopoNodes())
            if (node != nullptr && node->getPoint().getX() == x && node->getPoint().getY() == y)
                return node;
        return nullptr;
    }
    // The position of an arc in the specs; -1 for an arc not among them.
    int indexOf(const Algorithm::TopoArc* arc) const
    {
        for (std::size_t i = 0; i < arcs.size(); ++i)
            if (arcs[i] == arc)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<int> indicesOf(const RiverLevel::TopoArcVector& list) const
    {
        std::vector<int> out;
        for (const Algorithm::TopoArc* arc : list)
            out.push_back(indexOf(arc));
        return out;
    }
};

inline RiverNet riverNetOf(const std::vector<ArcSpec>& specs)
{
    RiverNet net;
    net.topology.reset(Algorithm::Topology::createTopology());
    for (const ArcSpec& spec : specs) {
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const XY& p : spec.path)
            points.push_back(Geometries::Point(p.first, p.second));
        net.arcs.push_back(net.topology->addLineString(Geometries::GeometryFactory::createLineString(points), true,
                                                       spec.id, spec.layer, 0, spec.name));
    }
    return net;
}

inline double riverArcLength(const Algorithm::TopoArc* arc)
{
    return arc->getLineString()->getLength();
}

// The object's members, for the tests.
class RiverLevelProbe : public RiverLevel {
public:
    RiverLevelProbe() = default;
    explicit RiverLevelProbe(const RiverLevel& other) : RiverLevel(other) {}

    using RiverLevel::m_angleEpsilon;
    using RiverLevel::cacNonLinearCoefficient;
    using RiverLevel::m_controlLevels;
    using RiverLevel::m_diagnostics;
    using RiverLevel::m_fromNodes;
    using RiverLevel::m_fromWidth;
    using RiverLevel::m_isNonLinearofMainRiverGradient;
    using RiverLevel::m_isSelect;
    using RiverLevel::m_lengthEpsilon;
    using RiverLevel::m_lengthRate;
    using RiverLevel::m_mapArcLevel;
    using RiverLevel::m_mapArcWidth;
    using RiverLevel::m_mapNodeWidth;
    using RiverLevel::m_nonLinearIntercept;
    using RiverLevel::m_nonLinearMode;
    using RiverLevel::m_nonLinearSlope;
    using RiverLevel::m_optimizeLengthRatio;
    using RiverLevel::m_polygonArcs;
    using RiverLevel::m_processMode;
    using RiverLevel::m_recordRemoveArc;
    using RiverLevel::m_removeArcs;
    using RiverLevel::m_riverLengthToWidth;
    using RiverLevel::m_riverStandardLength;
    using RiverLevel::m_searchInPolygonByAngle;
    using RiverLevel::m_searchType;
    using RiverLevel::m_segmentValue1;
    using RiverLevel::m_segmentValue2;
    using RiverLevel::m_selectRate;
    using RiverLevel::m_standardLengthType;
    using RiverLevel::m_toNodes;
    using RiverLevel::m_toNodeSet;
    using RiverLevel::m_toWidth;
    using RiverLevel::m_topology;
    using RiverLevel::m_walkedArcs;
    using RiverLevel::prepareRiverLengthToWidth;
    using RiverLevel::removeSelectedArcs;
    using RiverLevel::StemBounds;
    using RiverLevel::m_stemBounds;
    using RiverLevel::stemArcWalked;
    using RiverLevel::stemBoundsOf;
    using RiverLevel::startStemBounds;
    using RiverLevel::stopStemBounds;
};

// At every node of three or more arcs, with each arc in turn as the
// arriving (walked) one, alone and with the first candidate walked too: the
// longest-arc choice with the stem bounds kept against the one of the
// searches alone. Counts the choices compared and those that differ.
struct ChoiceComparison {
    std::size_t compared = 0;
    std::size_t differ = 0;
};

inline ChoiceComparison compareBoundedChoices(RiverLevelProbe& level, Algorithm::Topology& topology)
{
    ChoiceComparison out;
    for (Algorithm::TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() < 3)
            continue;
        for (Algorithm::TopoArc* arriving : node->getArcSpokes()) {
            RiverLevel::TopoArcVector candidates;
            for (Algorithm::TopoArc* spoke : node->getArcSpokes())
                if (spoke != arriving)
                    candidates.push_back(spoke);
            for (bool candidateWalked : {false, true}) {
                level.m_walkedArcs.clear();
                level.m_walkedArcs.insert(arriving);
                if (candidateWalked)
                    level.m_walkedArcs.insert(candidates[0]);
                const std::uint64_t searched = level.getBestLongestArc(candidates, node);
                level.startStemBounds();
                const std::uint64_t bounded = level.getBestLongestArc(candidates, node);
                level.stopStemBounds();
                ++out.compared;
                out.differ += searched != bounded ? 1 : 0;
            }
        }
    }
    level.m_walkedArcs.clear();
    return out;
}

// FNV-1a over the words given, in order: the fingerprint the equality
// tests record of a pass's output.
class ResultDigest {
public:
    void add(std::uint64_t word)
    {
        for (int b = 0; b < 8; ++b) {
            m_hash ^= (word >> (8 * b)) & 0xffu;
            m_hash *= 1099511628211ull;
        }
    }
    void add(double value)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        add(word);
    }
    // Every arc of the topology in its order: feature, layer, name and
    // vertices. Serials are left out: they count on across the topologies
    // of a run. Returns each arc's place in that order.
    std::map<const Algorithm::TopoArc*, std::uint64_t> addArcs(Algorithm::Topology& topology)
    {
        std::map<const Algorithm::TopoArc*, std::uint64_t> places;
        for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
            if (arc == nullptr)
                continue;
            places.emplace(arc, places.size());
            add(static_cast<std::uint64_t>(arc->getID()));
            add(static_cast<std::uint64_t>(arc->getLayerID()));
            add(static_cast<std::uint64_t>(arc->getNameID()));
            const Geometries::LineString* line = arc->getLineString();
            for (std::uint64_t k = 0; k < line->getPointsCount(); ++k) {
                add(line->getPoint(k).getX());
                add(line->getPoint(k).getY());
            }
        }
        add(static_cast<std::uint64_t>(places.size()));
        return places;
    }
    std::string text() const
    {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(m_hash));
        return buffer;
    }

private:
    std::uint64_t m_hash = 1469598103934665603ull;
};

// The output of a level run: every arc left in the topology (in its order)
// with its level and its two widths (-1 for none), then the removed-arc
// copies' count.
inline std::string levelRunDigest(RiverLevel& level, Algorithm::Topology& topology)
{
    ResultDigest digest;
    const std::map<const Algorithm::TopoArc*, std::uint64_t> places = digest.addArcs(topology);
    RiverLevel::TopoArcVector arcs;
    Algorithm::AlgorithmVectorT<int> levels;
    level.getMapArcLevel(arcs, levels);
    std::vector<std::int64_t> levelAt(places.size(), -1);
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const auto found = places.find(arcs[i]);
        if (found != places.end())
            levelAt[found->second] = levels[i];
    }
    arcs.clear();
    Algorithm::AlgorithmVectorT<double> widths;
    level.getMapArcWidth(arcs, widths);
    std::vector<std::pair<double, double> > widthAt(places.size(), std::make_pair(-1.0, -1.0));
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const auto found = places.find(arcs[i]);
        if (found != places.end())
            widthAt[found->second] = std::make_pair(widths[2 * i], widths[2 * i + 1]);
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        digest.add(static_cast<std::uint64_t>(levelAt[i]));
        digest.add(widthAt[i].first);
        digest.add(widthAt[i].second);
    }
    digest.add(static_cast<std::uint64_t>(arcs.size()));
    digest.add(static_cast<std::uint64_t>(level.getRemoveArcs().size()));
    return digest.text();
}

} // namespace RiverLevelTest
} // namespace HydroKernel
} // namespace Vel
