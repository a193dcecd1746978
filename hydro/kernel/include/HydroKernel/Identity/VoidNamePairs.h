#pragma once

// The void name pairs of the source layers: for each layer the (layer ID,
// name ID) its features of an empty name were given. Handed over as a flat
// list (layer ID, name ID, layer ID, name ID, ...); an odd last element is
// ignored.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <set>
#include <utility>

namespace Vel {
namespace HydroKernel {

class VoidNamePairs {
public:
    typedef std::pair<int, int> Pair;
    typedef std::set<Pair> PairSet;

    // Keeps a copy of the list and adds its pairs; earlier pairs stay.
    void set(const Algorithm::AlgorithmVectorT<int>& ids)
    {
        m_ids = ids;
        for (std::size_t i = 0; i + 1 < ids.size(); i += 2)
            m_pairs.insert(Pair(ids[i], ids[i + 1]));
    }
    bool contains(int layerId, int nameId) const { return m_pairs.count(Pair(layerId, nameId)) != 0; }
    bool empty() const { return m_pairs.empty(); }
    // The smallest pair; (0, 0) when there is none.
    Pair first() const { return m_pairs.empty() ? Pair(0, 0) : *m_pairs.begin(); }
    const PairSet& pairs() const { return m_pairs; }
    // The list last given to set.
    const Algorithm::AlgorithmVectorT<int>& ids() const { return m_ids; }

private:
    Algorithm::AlgorithmVectorT<int> m_ids;
    PairSet m_pairs;
};

} // namespace HydroKernel
} // namespace Vel
