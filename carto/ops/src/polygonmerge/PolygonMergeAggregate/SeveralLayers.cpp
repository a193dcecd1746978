/*
 * Merges the polygons of several source layers together and writes each result to the output
 * paired with the layer of the member that lends its attributes. All features are first read into
 * one combined list, whose positions identify them from then on, since FIDs may repeat between
 * layers. Obstacle faces or tool polygons then claim positions one region at a time, and
 * mergeRegion aggregates each claim; what remains is merged last without a region. The combined
 * features stay unchanged throughout, because the spatial index and the position map refer to
 * their geometries by address.
 */
#include "MergeAggregateInternal.h"

#include <Algorithm/polygonset/Aggregate.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <map>
#include <set>

namespace Vel {
namespace CartoKernel {

// Layer i writes to output i, so the two lists must be equally long and not empty. All early
// returns come before the spatial index updates are switched off, so a failed check leaves no
// output with them disabled.
bool PolygonMergeAggregate::exportResultPolygon(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& outputs,
                                                const char* listField)
{
    m_trace.clear();
    if (m_sourceLayers.empty() || outputs.empty() || m_sourceLayers.size() != outputs.size())
        return StoreCore::LastError::fail("merge aggregation", "the source and output layers do not pair up");
    // A single layer goes through the single-layer export, which also knows field classes. The
    // output pointer is passed by reference and may change there, so it is written back.
    if (m_sourceLayers.size() == 1) {
        setSourceLayer(m_sourceLayers[0], m_classFields[0].c_str());
        StoreCore::DataStore* output = outputs[0];
        const bool merged = exportResultPolygon(output, listField);
        outputs[0] = output;
        return merged;
    }
    for (StoreCore::DataStore* output : outputs)
        if (!polygonMergeUpdatable(output))
            return StoreCore::LastError::fail("merge aggregation", "an output layer cannot be updated");

    std::vector<OutputField> fields(outputs.size());
    if (listField != nullptr && *listField != '\0') {
        for (std::size_t o = 0; o < outputs.size(); ++o) {
            bool created = false;
            StoreCore::DataStore* output = outputs[o];
            // The field can have a different index in each output, hence one entry per output. The
            // store pointer goes through a local variable and back into the list in case the call
            // replaces it.
            fields[o].index = polygonMergeEnsureTextField(output, listField, 1024, created);
            fields[o].existed = !created;
            outputs[o] = output;
            if (fields[o].index < 0)
                return false;
        }
    }
    PolygonMergeDistricts districts;
    // Districts are read once here and then looked up for each region.
    if (m_districtLayer != nullptr)
        districts.read(m_districtLayer, m_districtDistanceField, m_districtHoleField);

    Combined combined;
    for (std::size_t layer = 0; layer < m_sourceLayers.size(); ++layer) {
        if (m_sourceLayers[layer] == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(m_sourceLayers[layer]);
        reader.setFilterSelection(polygonMergeAllIds(m_sourceLayers[layer]));
        reader.resetReading(false);
        StoreCore::StoreCoreVectorT<int> fids;
        while (reader.getNextBlock(fids, features)) {
            for (StoreCore::Feature*& feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                // origins and features are filled together, so position p gives both the feature
                // and its layer and FID.
                combined.origins.emplace_back(static_cast<int>(layer), feature->FID());
                combined.features.emplace_back(feature);
                // Taken out of the block: the combined list keeps it.
                feature = nullptr;
            }
        }
    }
    // The spatial index returns geometries, and this map leads from a geometry's address back to
    // its position.
    std::map<const Geometries::Geometry*, std::size_t> positionOf;
    for (std::size_t p = 0; p < combined.features.size(); ++p)
        positionOf[combined.features[p]->GetGeometry()] = p;

    // Kept off while results are inserted and turned on again for every output after the last
    // region.
    for (StoreCore::DataStore* output : outputs)
        output->SetUpdateSpatialIndex(false);
    bool written = true;
    std::set<std::size_t> processed;
    if (m_toolLayer != nullptr || m_hasObstacles) {
        PolygonMergeIndex index = polygonMergeNewIndex();
        for (std::size_t p = 0; p < combined.features.size(); ++p)
            index->insert(combined.features[p]->GetGeometry(), combined.origins[p].second, combined.origins[p].first);
        // A polygon met by several regions is merged in the first of them.
        auto mergeMet = [&](const Geometries::Geometry* region) {
            // The index search may return geometries in any order, so the set sorts the new
            // positions back into layer and reading order. If one region meets positions 2 and 5
            // and the next meets 5 and 7, the second merges only 7. A region whose polygons are
            // all taken passes an empty list, which mergeRegion ignores.
            GeometryRTree::GeometryList met;
            index->search(region, StoreCore::SpatialOperations_Intersects, met, true);
            std::set<std::size_t> ordered;
            for (Geometries::Geometry* geometry : met) {
                const std::size_t p = positionOf[geometry];
                if (processed.insert(p).second)
                    ordered.insert(p);
            }
            mergeRegion(std::vector<std::size_t>(ordered.begin(), ordered.end()), combined, region, districts, fields,
                        outputs, written);
        };
        // Obstacle faces come before the tool layer here: with both present, the tool layer is not
        // read. A polygon is claimed by the first face it intersects, whereas the single-layer
        // classes go by its centroid.
        if (m_hasObstacles) {
            if (m_check->getTopology() == nullptr)
                m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
            Algorithm::Topology* topology = m_check->getTopology();
            // A null topology ends the loop at once, and every polygon then goes to the final
            // merge. Faces without a polygon or with zero area claim nothing.
            for (std::size_t f = 0; topology != nullptr && f < topology->getNetPolygonsSize(); ++f) {
                Algorithm::NetPolygon* face = topology->getNetPolygon(f);
                Geometries::Polygon* polygon = face != nullptr ? face->getPolygon() : nullptr;
                if (polygon != nullptr && polygon->getAera() != 0)
                    mergeMet(polygon);
            }
        } else {
            m_toolLayer->ResetReading();
            while (StoreCore::Feature* tool = m_toolLayer->GetNextFeature()) {
                MergeAggregateFeature held(tool);
                if (tool->GetGeometry() != nullptr)
                    mergeMet(tool->GetGeometry());
            }
            m_toolLayer->ResetReading();
        }
    }
    // What no region took, and everything when there are no regions, is
    // merged as one region.
    std::vector<std::size_t> rest;
    for (std::size_t p = 0; p < combined.features.size(); ++p)
        if (processed.count(p) == 0)
            rest.push_back(p);
    // The null region marks the polygons outside all regions; with nothing left over the call
    // returns at once.
    mergeRegion(rest, combined, nullptr, districts, fields, outputs, written);
    for (StoreCore::DataStore* output : outputs) {
        output->SetUpdateSpatialIndex(true);
        output->ResetReading();
    }
    return written;
}

// Aggregates the polygons at the given positions and inserts one feature per result. Failures
// clear the written flag but do not stop the loop, so the remaining results are still inserted.
void PolygonMergeAggregate::mergeRegion(const std::vector<std::size_t>& positions, const Combined& combined,
                                        const Geometries::Geometry* region, const PolygonMergeDistricts& districts,
                                        const std::vector<OutputField>& fields,
                                        StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& outputs, bool& written)
{
    if (positions.empty())
        return;
    std::vector<double> areas;
    MergeAggregateParts parts;
    // Owners are counted within this region, not within the combined list: with positions {4, 9},
    // owner 1 means position 9. areas uses the same local numbering.
    for (std::size_t j = 0; j < positions.size(); ++j) {
        const Geometries::Geometry* geometry = combined.features[positions[j]]->GetGeometry();
        areas.push_back(polygonMergeArea(geometry));
        parts.add(geometry, static_cast<int>(j), true);
    }
    // The operator's own values are the starting point, and the district lookup receives them by
    // reference to replace them where it applies.
    double distance = m_distance;
    double holeArea = m_holeArea;
    if (!districts.empty())
        districts.lookup(region, distance, holeArea);
    Algorithm::Aggregate aggregate;
    aggregate.reset();
    aggregate.setDeltaDistance(distance);
    aggregate.setEndType(0);
    aggregate.setJoinType(1);
    aggregate.setPolyFillType(1);
    aggregate.setNormalize(m_normalize);
    // The parts carry no owner here (0 for all of them); members are found again through the
    // interior points left in parts.
    for (Geometries::Geometry* part : parts.takeParts())
        aggregate.addGeometry(part, true, 0);
    aggregate.expandShrink();
    bool anyList = false;
    for (const OutputField& field : fields)
        anyList = anyList || field.index >= 0;
    for (Geometries::Geometry* result : aggregate.getResult()) {
        if (result == nullptr)
            continue;
        if (holeArea > 0)
            polygonMergeRemoveHoles(result, holeArea, false);
        // Only points contained in the result count. When no output lists members, the search is
        // asked to stop at one hit, and that member lends its attributes; otherwise all members
        // are needed and the largest can be chosen.
        const std::vector<int> found = parts.ownersIn(result, true, !anyList);
        if (found.empty())
            continue;
        std::size_t chosen = static_cast<std::size_t>(found[0]);
        std::vector<int> members;
        for (int j : found) {
            // The list names members by combined position rather than by FID, because two layers
            // can hold the same FID.
            members.push_back(static_cast<int>(positions[static_cast<std::size_t>(j)]));
            // The strict comparison keeps the earlier member on equal areas: owners with areas 3,
            // 8, 8 choose the second.
            if (areas[static_cast<std::size_t>(j)] > areas[chosen])
                chosen = static_cast<std::size_t>(j);
        }
        const std::size_t position = positions[chosen];
        const std::size_t m = static_cast<std::size_t>(combined.origins[position].first);
        StoreCore::DataStore* output = outputs[m];
        // A clone is changed instead of the combined feature, which later regions and the index
        // still rely on. It gets the output's schema before its list field is set, as the field
        // index belongs to that schema.
        MergeAggregateFeature copy(combined.features[position]->Clone());
        copy->SetFeatureSchema(output->GetFeatureSchema());
        copy->SetGeometry(result->clone(), true);
        copy->SetFID(-1);
        if (fields[m].index >= 0)
            copy->ChangeAttribute(fields[m].index,
                                  StoreTools::DataStoreStream::getVariantValue(
                                      StoreCore::DataType_String,
                                      polygonMergeListText(output, fields[m].index, members).c_str()));
        if (output->InsertFeature(copy.get()) < 0) {
            const char* layer = output->GetLayerName();
            StoreCore::LastError::setIfNone(std::string("merge aggregation result layer ") + (layer != nullptr ? layer : ""),
                                            "refused a merged polygon");
            written = false;
        }
    }
}

} // namespace CartoKernel
} // namespace Vel
