#pragma once

// A fingerprint of a topology's result for comparing runs of a benchmark:
// the arcs in list order (vertices, layer and feature id) and the faces in
// list order (arc count and envelope). Reported modulo a prime so that it
// fits a counter exactly.

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <cstdint>
#include <cstring>

namespace BenchRoads {

inline void hashMix(std::uint64_t& hash, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (8 * i)) & 0xff;
        hash *= 1099511628211ULL;
    }
}

inline void hashMix(std::uint64_t& hash, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    hashMix(hash, bits);
}

inline double topologyHash(Vel::Algorithm::Topology& topology)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const Vel::Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        hashMix(hash, static_cast<std::uint64_t>(arc->getLayerID()));
        hashMix(hash, static_cast<std::uint64_t>(arc->getID()));
        for (const auto& p : arc->getLineString()->getPoints()) {
            hashMix(hash, p.getX());
            hashMix(hash, p.getY());
        }
    }
    for (const Vel::Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        hashMix(hash, static_cast<std::uint64_t>(face->getArcsSize()));
        const Vel::Geometries::Envelope& e = face->getEnvelope();
        hashMix(hash, e.getMinX());
        hashMix(hash, e.getMinY());
        hashMix(hash, e.getMaxX());
        hashMix(hash, e.getMaxY());
    }
    return static_cast<double>(hash % 1000000007ULL);
}

} // namespace BenchRoads
