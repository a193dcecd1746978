#pragma once

// A digest of everything a triangle topology lists, in list order: node
// points, ids, attributes and spoke order; arc ends, sides, types and
// lengths; triangle arcs, nodes, neighbours, flags, types and areas. Two
// builds with equal digests gave the same topology, so a faster build can
// be checked against the one it replaces on the benchmark data.

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace TopologyDigest {

class Fnv {
public:
    void add(unsigned long long value)
    {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= (value >> (8 * i)) & 0xFF;
            m_hash *= 0x100000001B3ULL;
        }
    }
    void add(double value)
    {
        unsigned long long bits;
        std::memcpy(&bits, &value, sizeof bits);
        add(bits);
    }
    unsigned long long value() const { return m_hash; }

private:
    unsigned long long m_hash = 0xCBF29CE484222325ULL;
};

template <class T>
std::unordered_map<const void*, unsigned long long> positions(const T& list)
{
    std::unordered_map<const void*, unsigned long long> out;
    out.reserve(list.size());
    for (unsigned long long i = 0; i < list.size(); ++i)
        out.emplace(list[i], i);
    return out;
}

// The digest folded to 48 bits, which a benchmark counter (a double) holds
// exactly.
inline double digest(const Vel::Algorithm::DelaunayTopology& topology)
{
    const auto nodes = positions(topology.getTriTopoNodes());
    const auto arcs = positions(topology.getTriTopoArcs());
    const auto triangles = positions(topology.getTriTopoPolygons());
    auto at = [](const std::unordered_map<const void*, unsigned long long>& map, const void* item) {
        const auto found = map.find(item);
        return found == map.end() ? ~0ULL : found->second;
    };
    Fnv fnv;
    for (const Vel::Algorithm::TriTopoNode* node : topology.getTriTopoNodes()) {
        fnv.add(node->getPoint().getX());
        fnv.add(node->getPoint().getY());
        fnv.add(static_cast<unsigned long long>(node->getID()));
        fnv.add(node->getAttribute());
        for (const Vel::Algorithm::TriTopoArc* arc : node->getArcSpokes())
            fnv.add(at(arcs, arc));
    }
    for (const Vel::Algorithm::TriTopoArc* arc : topology.getTriTopoArcs()) {
        fnv.add(at(nodes, arc->getStartNode()));
        fnv.add(at(nodes, arc->getEndNode()));
        fnv.add(at(triangles, arc->getLeftPolygon()));
        fnv.add(at(triangles, arc->getRightPolygon()));
        fnv.add(static_cast<unsigned long long>(arc->getType()));
        fnv.add(arc->getArcLength());
    }
    for (const Vel::Algorithm::TriTopoPolygon* triangle : topology.getTriTopoPolygons()) {
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
            fnv.add(at(arcs, triangle->getArc(i)));
        for (unsigned long long i = 0; i < triangle->getNodesSize(); ++i)
            fnv.add(at(nodes, triangle->getNode(i)));
        for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i)
            fnv.add(at(triangles, triangle->getNeighborPolygon(i)));
        fnv.add(static_cast<unsigned long long>(triangle->getFlag()));
        fnv.add(static_cast<unsigned long long>(triangle->getType()));
        fnv.add(triangle->getArea());
    }
    // The order index searches return in, over the boxes of every 61st
    // triangle.
    for (unsigned long long t = 0; t < topology.getTriTopoPolygonSize(); t += 61) {
        const Vel::Geometries::Envelope box = topology.getTriTopoPolygon(t)->getEnvelope();
        for (const Vel::Algorithm::TriTopoPolygon* found : topology.getTriTopoPolygons(box))
            fnv.add(at(triangles, found));
        for (const Vel::Algorithm::TriTopoArc* found : topology.searchTriTopoArcs(box))
            fnv.add(at(arcs, found));
    }
    const unsigned long long h = fnv.value();
    return static_cast<double>((h ^ (h >> 48)) & 0xFFFFFFFFFFFFULL);
}

} // namespace TopologyDigest
