#ifndef VEL_REFINEKERNEL_TESTS_TOPOLOGYDIGEST_H
#define VEL_REFINEKERNEL_TESTS_TOPOLOGYDIGEST_H

// A canonical fingerprint of what a pass leaves in a topology, for tests
// that hold a pass's output to the one an earlier form of the code made:
// the arcs in list order (vertices bit for bit, layer, feature, name and
// attribute, the shared and linked feature lists, the faces on either side
// by their place among the faces) and the faces in list order (their arcs
// and each island's arcs by their place among the arcs). Entities are
// keyed by their places in the lists, never by addresses or serials, which
// differ between runs that make the same output; empty slots of a list are
// passed over, so two lists holding the same entities in the same order
// agree however their holes lie. Scratch flags left on arcs and faces are
// not part of the output and are not read.

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {

// FNV-1a, fed 64-bit words.
class Digest {
public:
    void add(std::uint64_t word)
    {
        for (int b = 0; b < 8; ++b) {
            m_hash ^= (word >> (8 * b)) & 0xffu;
            m_hash *= 1099511628211ull;
        }
    }
    void addSigned(long long value) { add(static_cast<std::uint64_t>(value)); }
    void addDouble(double value)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        add(word);
    }
    std::string text() const
    {
        char out[24];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(m_hash));
        return out;
    }

private:
    std::uint64_t m_hash = 1469598103934665603ull;
};

// The places of a topology's live arcs and faces in their lists.
class TopologyPlaces {
public:
    explicit TopologyPlaces(Algorithm::Topology& topology)
    {
        for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
            if (arc != nullptr)
                m_arcs.emplace(arc, static_cast<long long>(m_arcs.size()));
        for (const Algorithm::NetPolygon* face : topology.getNetPolygons())
            if (face != nullptr)
                m_faces.emplace(face, static_cast<long long>(m_faces.size()));
    }
    // -1 for none, -2 for an arc the topology does not hold.
    long long arc(const Algorithm::TopoArc* arc) const
    {
        if (arc == nullptr)
            return -1;
        const auto found = m_arcs.find(arc);
        return found == m_arcs.end() ? -2 : found->second;
    }
    long long face(const Algorithm::NetPolygon* face) const
    {
        if (face == nullptr)
            return -1;
        const auto found = m_faces.find(face);
        return found == m_faces.end() ? -2 : found->second;
    }

private:
    std::unordered_map<const Algorithm::TopoArc*, long long> m_arcs;
    std::unordered_map<const Algorithm::NetPolygon*, long long> m_faces;
};

template <class List>
void addIntList(Digest& digest, const List& values)
{
    digest.add(values.size());
    for (int value : values)
        digest.addSigned(value);
}

template <class List>
void addArcPlaces(Digest& digest, const TopologyPlaces& places, const List& arcs)
{
    digest.add(arcs.size());
    for (const Algorithm::TopoArc* arc : arcs)
        digest.addSigned(places.arc(arc));
}

inline std::string topologyDigest(Algorithm::Topology& topology)
{
    const TopologyPlaces places(topology);
    Digest digest;
    std::uint64_t arcs = 0;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        ++arcs;
        digest.addSigned(arc->getLayerID());
        digest.addSigned(arc->getID());
        digest.addSigned(arc->getNameID());
        digest.add(arc->getAttribute());
        addIntList(digest, arc->getCommonFIDs());
        addIntList(digest, arc->getLinkFIDs());
        addIntList(digest, arc->getSharedNameIDs());
        digest.addSigned(places.face(arc->getLeftPolygon()));
        digest.addSigned(places.face(arc->getRightPolygon()));
        const Geometries::LineString* line = arc->getLineString();
        digest.add(line->getPointsCount());
        for (std::size_t k = 0; k < line->getPointsCount(); ++k) {
            digest.addDouble(line->getPoint(k).getX());
            digest.addDouble(line->getPoint(k).getY());
        }
    }
    digest.add(arcs);
    std::uint64_t faces = 0;
    for (const Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        ++faces;
        addArcPlaces(digest, places, face->getTopoArcs());
        digest.add(face->getIslandPolygonSize());
        for (const Algorithm::IslandPolygon* island : face->getIslandPolygons()) {
            if (island == nullptr)
                digest.addSigned(-1);
            else
                addArcPlaces(digest, places, island->getTopoArcs());
        }
    }
    digest.add(faces);
    digest.add(topology.getTopoNodesSize());
    return digest.text();
}

} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
