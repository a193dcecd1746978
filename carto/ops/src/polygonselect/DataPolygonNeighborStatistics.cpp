#include <CartoOps/polygonselect/DataPolygonNeighborStatistics.h>

#include <CartoOps/polygonselect/PolygonSelection.h>

#include "SelectionRules.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <RefineKernel/PolygonAnalysis/PolygonNeighborStatistics.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <map>
#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

int neighborGeometryKind(Geometries::GeometryType type)
{
    switch (type) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint: return 0;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_MultiLineString: return 1;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon: return 2;
    default: return -1;
    }
}

// The first net polygon near the part whose face with islands holds the
// point; null when none does.
Algorithm::NetPolygon* netPolygonAt(
    Algorithm::Topology& topology, const Geometries::Geometry& part, const Geometries::Point& point)
{
    for (Algorithm::NetPolygon* polygon : topology.searchNetPolygons(part.getEnvelope())) {
        const Geometries::Polygon* face = polygon != nullptr ? polygon->getPolygonWithIsland() : nullptr;
        if (face != nullptr && face->containPoint(point))
            return polygon;
    }
    return nullptr;
}

} // namespace

DataPolygonNeighborStatistics::DataPolygonNeighborStatistics() : m_check(new OverlayOps::DataSpatialCheck()) {}

DataPolygonNeighborStatistics::~DataPolygonNeighborStatistics() = default;

DataPolygonNeighborStatistics* DataPolygonNeighborStatistics::create()
{
    return new (std::nothrow) DataPolygonNeighborStatistics();
}

void DataPolygonNeighborStatistics::destroy(DataPolygonNeighborStatistics*& statistics)
{
    delete statistics;
    statistics = nullptr;
}

void DataPolygonNeighborStatistics::addOriginDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_check->addOriginDataStore(store);
}

void DataPolygonNeighborStatistics::setTesselationMode(bool value)
{
    m_check->setTesselationMode(value);
}

void DataPolygonNeighborStatistics::setFuzzyTolerance(double value)
{
    m_check->setFuzzyTolerance(value);
}

void DataPolygonNeighborStatistics::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

void DataPolygonNeighborStatistics::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

void DataPolygonNeighborStatistics::setPrecision(int precision)
{
    m_check->setPrecision(precision);
}

void DataPolygonNeighborStatistics::addFilterSelections(
    StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
{
    TopologyEditFrame::addSelection(m_filterSelections, store, fids);
}

void DataPolygonNeighborStatistics::addFilterSelections(StoreCore::DataStore* store, const char* where)
{
    TopologyEditFrame::addSelection(m_filterSelections, store, TopologyEditFrame::selectWhere(store, where));
}

void DataPolygonNeighborStatistics::addResultDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void DataPolygonNeighborStatistics::buildTopology()
{
    if (m_check->getTopology() != nullptr)
        return;
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(7);
    m_check->buildTopology(nullptr, false);
}

bool DataPolygonNeighborStatistics::filterNetPolygon(const Algorithm::NetPolygon* polygon, int mode, bool isUnion,
    int commonArcLimit, int connectArcLimit, int commonNodeLimit)
{
    SelectionCombination combination(isUnion);
    if (polygon == nullptr)
        return combination.result();
    RefineKernel::PolygonNeighborStatistics statistics;
    statistics.setTopoPolygon(polygon);
    if (commonArcLimit >= 0)
        combination.add(compareSelection(mode, static_cast<double>(statistics.getNeighborPolygonsWithCommonArc().size()),
            static_cast<double>(commonArcLimit)));
    if (!combination.decided() && connectArcLimit >= 0)
        combination.add(compareSelection(mode, static_cast<double>(statistics.getConnectTopoArcs(false).size()),
            static_cast<double>(connectArcLimit)));
    if (!combination.decided() && commonNodeLimit >= 0)
        combination.add(compareSelection(mode,
            static_cast<double>(statistics.getNeighborPolygonsWithCommonNode().size()),
            static_cast<double>(commonNodeLimit)));
    return combination.result();
}

void DataPolygonNeighborStatistics::removeTopoArc(int fid, int layer, Algorithm::TopoArc* arc, ArcSet& arcs)
{
    if (arc == nullptr)
        return;
    const bool own = arc->getLayerID() == layer && arc->getID() == fid;
    Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    if (common.size() != 0) {
        // The list holds (layer, FID) pairs: the feature's own pairs go, the
        // arc stays while other features share it.
        Algorithm::AlgorithmVectorT<int> kept;
        for (std::size_t i = 0; i + 1 < common.size(); i += 2) {
            if (common[i] != layer || common[i + 1] != fid) {
                kept.push_back(common[i]);
                kept.push_back(common[i + 1]);
            }
        }
        common = kept;
        if (common.size() != 0)
            return;
    }
    if (own && arcs.second.insert(arc).second)
        arcs.first.push_back(arc);
}

void DataPolygonNeighborStatistics::removeNetPolygonTopoArc(
    int fid, int layer, Algorithm::NetPolygon* polygon, ArcSet& arcs)
{
    for (Algorithm::TopoArc* arc : polygon->getTopoArcs())
        removeTopoArc(fid, layer, arc, arcs);
    for (std::size_t i = 0; i < polygon->getIslandPolygonSize(); ++i) {
        Algorithm::IslandPolygon* island = polygon->getIslandPolygon(i);
        if (island == nullptr)
            continue;
        for (Algorithm::TopoArc* arc : island->getTopoArcs())
            removeTopoArc(fid, layer, arc, arcs);
    }
}

void DataPolygonNeighborStatistics::process()
{
    Algorithm::Topology* topology = m_check->getTopology();
    if (topology == nullptr || m_filterSelections.empty())
        return;
    std::map<const StoreCore::DataStore*, int> layerOf;
    Algorithm::AlgorithmVectorT<unsigned long long> layerIds;
    Algorithm::AlgorithmVectorT<int> kinds;
    for (std::uint64_t i = 0; i < m_check->getOriginDataStoreCount(); ++i) {
        StoreCore::DataStore* store = m_check->getOriginDataStore(i);
        if (store == nullptr)
            continue;
        layerOf.emplace(store, static_cast<int>(i));
        if (const StoreCore::FeatureSchema* schema = store->GetFeatureSchema()) {
            layerIds.push_back(i);
            kinds.push_back(neighborGeometryKind(schema->GetGeomType()));
        }
    }
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(topology);
    standardize.setIncludeHierarchy(true);
    standardize.setCheckValidHierarchy(true);
    if (layerIds.size() != 0)
        standardize.setLayerIDGeometryType(layerIds, kinds);
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> valid;
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> second;
    standardize.getValidNetPolygons(valid, second);

    ArcSet arcs;
    for (const auto& selection : m_filterSelections) {
        const auto found = layerOf.find(selection.first);
        if (found == layerOf.end())
            continue;
        const int layer = found->second;
        PolygonSelectionMap only;
        only[selection.first] = selection.second;
        visitSelectedFeatures(selection.first, only, [&](StoreCore::Feature& feature) {
            const Geometries::GeometryType type = feature.GetGeometry()->getGeometryType();
            if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
                return true;
            Geometries::GeoVectorT<Geometries::Geometry*> parts;
            Algorithm::GeometryAlgorithm::geometryMulti2SingleAry(feature.GetGeometry(), parts);
            for (Geometries::Geometry* part : parts) {
                std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> interior(
                    GeosBridge::GeometryAlgo::getInteriorPoint(part));
                const auto* point = dynamic_cast<const Geometries::Point*>(interior.get());
                if (point == nullptr)
                    continue;
                Algorithm::NetPolygon* polygon = netPolygonAt(*topology, *part, *point);
                if (polygon == nullptr || polygon->getFlag() != 0
                    || !Algorithm::TopologyEntityBuild::findNetPolygonEntityInfo(polygon, feature.FID(), layer))
                    continue;
                if (PolygonSelection::filterPolygon(polygon->getPolygonWithIsland(), m_modePolygonSelect,
                        m_isUnionModePolygonSelect, m_polygonArea, m_polygonNarrowLength, m_polygonAverageWidth,
                        m_polygonLength))
                    continue;
                if (filterNetPolygon(polygon, m_modeTopologySelect, m_isUnionModeTopologySelect,
                        m_neighborPolygonsWithCommonArcSize, m_connectTopoArcSize,
                        m_neighborPolygonsWithCommonNodeSize))
                    continue;
                removeNetPolygonTopoArc(feature.FID(), layer, polygon, arcs);
            }
            return true;
        });
    }
    if (!arcs.first.empty()) {
        Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> doomed;
        for (Algorithm::TopoArc* arc : arcs.first)
            doomed.push_back(arc);
        topology->updateDeleteArc(doomed, true);
    }
}

bool DataPolygonNeighborStatistics::exportResult()
{
    if (m_results.size() > m_check->getOriginDataStoreCount())
        return StoreCore::LastError::fail("polygon neighbourhood removal", "more result layers than origin layers");
    if (m_check->getTopology() == nullptr)
        return StoreCore::LastError::fail("polygon neighbourhood removal", "no topology has been built");
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> sources;
    for (std::size_t i = 0; i < m_results.size(); ++i)
        sources.push_back(m_check->getOriginDataStore(i));
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(sources);
    builder.setResultLayers(m_results);
    builder.setTopology(m_check->getTopology());
    builder.setRestuctEntity(true);
    return builder.restructGeometry();
}

} // namespace CartoKernel
} // namespace Vel
