#pragma once

// Restrict clusters of a thinning record: pairs of a layer ID and a list of
// feature IDs, held as two parallel lists. A record without clusters is
// unrestricted; the same layer ID may occur in several clusters.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace CartoKernel {

class RestrictClusters {
public:
    // Appends the layer ID and a copy of the list.
    void addRestrictCluster(int layerId, Algorithm::AlgorithmVectorT<int>& fids)
    {
        m_layerIds.push_back(layerId);
        m_fidLists.push_back(fids);
    }
    int getRestrictLayerCount() const { return static_cast<int>(m_layerIds.size()); }
    // The index is not validated.
    int getRestrictLayerID(int index) const { return m_layerIds[static_cast<std::size_t>(index)]; }
    Algorithm::AlgorithmVectorT<int>& getRestrictLayerFIDs(int index)
    {
        return m_fidLists[static_cast<std::size_t>(index)];
    }
    const Algorithm::AlgorithmVectorT<int>& getRestrictLayerFIDs(int index) const
    {
        return m_fidLists[static_cast<std::size_t>(index)];
    }

protected:
    void clearRestrictClusters()
    {
        m_layerIds.clear();
        m_fidLists.clear();
    }

private:
    Algorithm::AlgorithmVectorT<int> m_layerIds;
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> > m_fidLists;
};

} // namespace CartoKernel
} // namespace Vel
