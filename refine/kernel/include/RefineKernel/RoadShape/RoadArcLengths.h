#ifndef VEL_REFINEKERNEL_ROADARCLENGTHS_H
#define VEL_REFINEKERNEL_ROADARCLENGTHS_H

// The length cache of the road classes (arc to line length), filled for
// every arc of a topology at the start of a pass and then looked up only.
// The topology's open-addressed pointer table, kept at most half full:
// a country's network holds millions of arcs, and a node-based hash map
// spent one allocation per arc to fill and one free per arc to empty.
//
// Keyed by the arc's address, as a lookup always was: an arc made after
// the fill at the address of one deleted since finds the deleted one's
// length, and the passes' results were recorded with that answer.

#include <Algorithm/topology/TopologyPointerSet.h>

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {

class RoadArcLengths {
public:
    RoadArcLengths() = default;
    // An arc listed twice keeps its first length, as a map's list would.
    RoadArcLengths(std::initializer_list<std::pair<const Algorithm::TopoArc*, double>> entries)
    {
        reserve(entries.size());
        for (const auto& entry : entries)
            if (entry.first != nullptr && lengthOf(entry.first) == nullptr)
                m_lengths.set(entry.first, entry.second);
    }

    // The arc's length; null when the cache holds none for it (or for null).
    const double* lengthOf(const Algorithm::TopoArc* arc) const { return m_lengths.find(arc); }

    // The arc's length, 0 for an arc not held before. Null is never held:
    // its length is a scratch value no lookup finds.
    double& operator[](const Algorithm::TopoArc* arc)
    {
        if (arc == nullptr) {
            m_scratch = 0.0;
            return m_scratch;
        }
        double* length = m_lengths.find(arc);
        if (length != nullptr)
            return *length;
        m_lengths.set(arc, 0.0);
        return *m_lengths.find(arc);
    }

    // Forgets the arc's length; 1 when it had one, else 0.
    std::size_t erase(const Algorithm::TopoArc* arc) { return m_lengths.erase(arc); }

    // Room for count lengths with the table at most half full, made in one
    // step.
    void reserve(std::size_t count) { m_lengths.reserve(count); }
    void clear() { m_lengths.clear(); }
    std::size_t size() const { return m_lengths.size(); }
    bool empty() const { return m_lengths.empty(); }

private:
    Algorithm::TopologyPointerMap<Algorithm::TopoArc, double> m_lengths;
    double m_scratch = 0.0;
};

} // namespace RefineKernel
} // namespace Vel

#endif
