// Partition of a topology's features by district polygons.

#include <CartoKernel/arcedit/PartitionTopology.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;

namespace {

typedef std::vector<std::set<int> > LayerSets;

// Per restrict layer, the IDs of the arcs of that layer that the district
// meets; all empty for a null district.
LayerSets districtSets(Algorithm::Topology& topology, const Geometries::Geometry* district,
                       const AlgorithmVectorT<int>& layers)
{
    // Sized before the early returns, so even an empty result can be indexed by every layer
    // position.
    LayerSets sets(layers.size());
    if (district == nullptr)
        return sets;
    // Prepared once because it is tested against many arcs. It is released by hand at the end, so
    // a new return inside the loop would leak it.
    PreparedGeometry* prepared = GeometryPreparedAlgo::create(district);
    if (prepared == nullptr)
        return sets;
    for (const TopoArc* arc : topology.searchTopoArcs(district->getEnvelope())) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        // The cheap layer comparison runs first and spares arcs of other layers the exact
        // intersection test.
        bool restricted = false;
        for (std::size_t k = 0; k < layers.size() && !restricted; ++k)
            restricted = layers[k] == arc->getLayerID();
        if (!restricted || !GeometryPreparedAlgo::preparedintersects(prepared, arc->getLineString()))
            continue;
        // Does not stop at the first match, so a layer ID listed twice fills both of its
        // positions. An arc that meets several districts likewise lands in the sets of each.
        for (std::size_t k = 0; k < layers.size(); ++k)
            if (layers[k] == arc->getLayerID())
                sets[k].insert(arc->getID());
    }
    GeometryPreparedAlgo::destroy(prepared);
    return sets;
}

// The set's order carries over, so the IDs come out ascending and without duplicates.
AlgorithmVectorT<int> asList(const std::set<int>& ids)
{
    AlgorithmVectorT<int> list;
    for (int id : ids)
        list.push_back(id);
    return list;
}

} // namespace

void PartitionTopology::dealPartitionParameters()
{
    if (m_topology == nullptr)
        return;
    const std::size_t n = m_restrictLayerIds.size();
    std::vector<LayerSets> districts;
    if (n != 0)
        for (const Geometries::Geometry* district : m_districts)
            districts.push_back(districtSets(*m_topology, district, m_restrictLayerIds));

    // Without districts or restrict layers, the default is appended behind the parameters already
    // present and no ID list is written. With districts but no parameters, nothing changes.
    if (m_parameters.empty() || districts.empty()) {
        if (districts.empty())
            m_parameters.push_back(m_defaultParameter);
        return;
    }

    LayerSets rest(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::set<int> inDistricts;
        for (const LayerSets& sets : districts)
            inDistricts.insert(sets[k].begin(), sets[k].end());
        for (const TopoArc* arc : m_topology->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() == m_restrictLayerIds[k] && inDistricts.count(arc->getID()) == 0)
                rest[k].insert(arc->getID());
    }
    // Added only after the loop, which must gather IDs from real districts alone. Being last is
    // also what marks this entry as the rest below.
    districts.push_back(rest);

    // District j pairs with parameter j (null when the caller gave too
    // few), the rest with the default.
    std::vector<void*> keptParameters;
    for (std::size_t j = 0; j < districts.size(); ++j) {
        bool empty = true;
        for (const std::set<int>& ids : districts[j])
            empty = empty && ids.empty();
        // An empty district is dropped together with its parameter, so each kept parameter matches
        // one run of n ID lists. With 2 layers and 3 districts of which one is empty, a non-empty
        // rest gives 3 parameters and 6 lists.
        if (empty)
            continue;
        const bool isRest = j + 1 == districts.size();
        keptParameters.push_back(isRest ? m_defaultParameter : j < m_parameters.size() ? m_parameters[j] : nullptr);
        for (const std::set<int>& ids : districts[j])
            m_partitionFIDs.push_back(asList(ids));
    }
    // Replaced only now, because the loop above still reads the caller's parameters by district
    // index.
    m_parameters.clear();
    for (void* parameter : keptParameters)
        m_parameters.push_back(parameter);
}

} // namespace CartoKernel
} // namespace Vel
