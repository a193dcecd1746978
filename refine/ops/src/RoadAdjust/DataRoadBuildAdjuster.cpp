/*
 * Moves roads clear of buildings, one work area of the tool layer at a time, and writes the
 * outcome to the result layer. For each area processArea feeds the buildings and roads that meet
 * it to the kernel and stores the new road geometries by FID, so a later area goes on from the
 * result of an earlier one. Three collections carry the state between areas: adjusted, dropped and
 * touched. Nothing is written until the last area is done; then the adjusted roads go out first
 * and the roads that never reached the kernel are copied unchanged.
 */
#include <RefineOps/RoadAdjust/DataRoadBuildAdjuster.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/RoadAdjust/RoadBuildingAdjust.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::LineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

const char* const kRoadAdjustStep = "road adjustment against buildings";
const std::size_t kRoadAdjustBlock = 512;

// The FIDs of one fetch, from begin on.
StoreCoreVectorT<int> roadAdjustBlock(const StoreCoreVectorT<int>& fids, std::size_t begin)
{
    // Both bounds are needed because the last block is usually short: 1300 FIDs come out as blocks
    // of 512, 512 and 276.
    StoreCoreVectorT<int> block;
    for (std::size_t i = begin; i < fids.size() && i < begin + kRoadAdjustBlock; ++i)
        block.push_back(fids[i]);
    return block;
}

// The kernel's results for one road (it may leave several pieces) as one
// geometry the caller owns: the piece itself, or a multi line of them.
Geometry* roadAdjustJoined(const std::vector<const Geometry*>& pieces)
{
    // The pieces are the kernel's own and are gone from the caller's reach once it is reset, so
    // both branches return clones. The list has at least one entry, since processArea creates it
    // by adding a piece.
    if (pieces.size() == 1)
        return pieces[0]->clone();
    Geometries::GeoVectorT<LineString*> lines;
    for (const Geometry* piece : pieces) {
        Geometries::GeoVectorT<const LineString*> parts;
        Algorithm::GeometryUtil::getLineString(piece, parts);
        for (const LineString* part : parts)
            lines.push_back(static_cast<LineString*>(part->clone()));
    }
    return Geometries::GeometryFactory::createMultiLineString(lines, true);
}

} // namespace

void DataRoadBuildAdjuster::GeometryOwner::operator()(Geometry* geometry) const
{
    // Geometries kept between areas go back through the factory and not through a plain delete.
    Geometries::GeometryFactory::destoryGeometry(geometry);
}

DataRoadBuildAdjuster::DataRoadBuildAdjuster() : m_kernel(RefineKernel::RoadBuildingAdjust::create()) {}

DataRoadBuildAdjuster::~DataRoadBuildAdjuster()
{
    reset();
}

void DataRoadBuildAdjuster::reset()
{
    m_buildingLayer = nullptr;
    m_roadLayer = nullptr;
    m_resultLayer = nullptr;
    m_toolLayer = nullptr;
    // The constructor accepts a kernel that could not be created, so this method and the setters
    // test for null. checkLayers reports the failure, and the code after it can use m_kernel
    // freely.
    if (m_kernel != nullptr)
        m_kernel->reset();
}

void DataRoadBuildAdjuster::setBufferDis(double value)
{
    if (m_kernel != nullptr)
        m_kernel->setBufferDis(value);
}

void DataRoadBuildAdjuster::setFilterDistance(double value)
{
    if (m_kernel != nullptr)
        m_kernel->setFilterDistance(value);
}

bool DataRoadBuildAdjuster::checkLayers() const
{
    // This test must come first, as the next ones call methods on the building, road and result
    // layers.
    if (m_buildingLayer == nullptr || m_roadLayer == nullptr || m_resultLayer == nullptr || m_toolLayer == nullptr)
        return LastError::fail(kRoadAdjustStep, "the building, road, result and tool layers must all be given");
    if (m_buildingLayer->GetConnection() == nullptr || m_roadLayer->GetConnection() == nullptr
        || m_resultLayer->GetConnection() == nullptr)
        return LastError::fail(kRoadAdjustStep, "a layer has no connection");
    if (!m_resultLayer->GetConnection()->GetAccessUpdate())
        return LastError::fail(kRoadAdjustStep,
                               "the result layer " + operatorLayerName(m_resultLayer) + " cannot be updated");
    if (m_kernel == nullptr)
        return LastError::fail(kRoadAdjustStep, "no memory for the kernel");
    return true;
}

bool DataRoadBuildAdjuster::process()
{
    LastError::clear();
    if (!checkLayers())
        return false;
    AdjustedRoads adjusted;
    std::set<int> dropped;
    std::set<int> touched;
    m_toolLayer->ResetReading();
    while (Feature* read = m_toolLayer->GetNextFeature()) {
        // The feature read is owned by this pointer, so it is destroyed at the end of each turn,
        // after processArea has finished with its geometry.
        std::unique_ptr<Feature, void (*)(Feature*)> area(read, Feature::DestroyFeature);
        if (area->GetGeometry() != nullptr)
            processArea(area->GetGeometry(), adjusted, dropped, touched);
        // Clears this area's buildings and roads, which would otherwise take part in the next
        // area. By now processArea has cloned the results it keeps.
        m_kernel->reset();
    }
    m_toolLayer->ResetReading();

    // The frame opens only after all areas are computed and lasts until process returns, so the
    // adjusted roads and the copied ones are written under the same frame.
    DataOperatorFrame frame;
    frame.beginWrite(m_resultLayer);
    if (!processUpdateGeos(adjusted))
        return false;
    StoreCoreVectorT<int> isolated;
    // A road that meets an area without buildings is not in touched either, because processArea
    // returns before filling it, so it is copied here too.
    for (int fid : m_roadLayer->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects))
        if (touched.count(fid) == 0)
            isolated.push_back(fid);
    // std::unique only removes equal neighbours, so the sort has to come first.
    std::sort(isolated.begin(), isolated.end());
    isolated.erase(std::unique(isolated.begin(), isolated.end()), isolated.end());
    return processIsolateRoad(isolated);
}

bool DataRoadBuildAdjuster::processArea(const Geometry* area, AdjustedRoads& adjusted, std::set<int>& dropped,
                                        std::set<int>& touched)
{
    StoreCoreVectorT<int> buildings =
        StoreTools::DataStoreFilter::spatialFilterQuery(m_buildingLayer, area, StoreCore::SpatialOperations_Intersects,
                                                        false);
    // Without buildings, or below without roads, nothing is handed to the kernel and the road
    // collections stay as they were.
    if (buildings.empty())
        return true;
    StoreCoreVectorT<int> roads =
        StoreTools::DataStoreFilter::spatialFilterQuery(m_roadLayer, area, StoreCore::SpatialOperations_Intersects,
                                                        false);
    if (roads.empty())
        return true;
    // Buildings need no mapping back to their FIDs, so this list only fills the parameter and
    // stays empty.
    std::vector<int> unused;
    addDataToProcessor(m_buildingLayer, buildings, true, unused);

    // A FID listed twice would put the same road into the kernel twice and double its pieces in
    // the result.
    std::sort(roads.begin(), roads.end());
    roads.erase(std::unique(roads.begin(), roads.end()), roads.end());
    StoreCoreVectorT<int> redo;
    StoreCoreVectorT<int> fresh;
    // A dropped road is left out for good. A road with a stored geometry goes to redo and
    // continues from that geometry; one seen for the first time goes to fresh and is read from the
    // layer.
    for (int fid : roads) {
        if (dropped.count(fid) != 0)
            continue;
        (adjusted.count(fid) != 0 ? redo : fresh).push_back(fid);
    }
    // The position of every road part handed to the kernel names its road.
    std::vector<int> roadOfPosition;
    for (int fid : redo) {
        Geometries::GeoVectorT<const LineString*> parts;
        Algorithm::GeometryUtil::getLineString(adjusted[fid].get(), parts);
        for (const LineString* part : parts) {
            m_kernel->addRoad(part);
            roadOfPosition.push_back(fid);
        }
    }
    // The redo parts were added first, and this call appends to the same list, so the positions go
    // on counting. If road 7 in redo has two parts and road 9 in fresh has one, the list is {7, 7,
    // 9} and a result with position 1 belongs to road 7.
    addDataToProcessor(m_roadLayer, fresh, false, roadOfPosition);
    // Only fresh roads are new here, since a redo road was fresh in an earlier area. A fresh road
    // that then yields no piece is touched but has no entry in adjusted, so neither write step
    // puts it into the result layer.
    touched.insert(fresh.begin(), fresh.end());

    m_kernel->process();
    const auto& results = m_kernel->getResultRoads();
    const auto& positions = m_kernel->getResultRoadIndices();
    std::map<int, std::vector<const Geometry*>> piecesOf;
    // Results and positions run in parallel. The bounds tests keep a length mismatch or a position
    // beyond the road list from reading past the end.
    for (std::size_t k = 0; k < results.size() && k < positions.size(); ++k)
        if (results[k] != nullptr && positions[k] < roadOfPosition.size())
            piecesOf[roadOfPosition[positions[k]]].push_back(results[k]);
    for (const StoreCoreVectorT<int>* list : {&redo, &fresh})
        for (int fid : *list) {
            auto found = piecesOf.find(fid);
            if (found == piecesOf.end()) {
                // What an earlier area made of it stays; the road is never
                // handed to the kernel again.
                dropped.insert(fid);
                continue;
            }
            // The joined geometry replaces the one from an earlier area. That one can be freed
            // now, because the kernel has already finished with the lines taken from it.
            adjusted[fid].reset(roadAdjustJoined(found->second));
        }
    return true;
}

void DataRoadBuildAdjuster::addDataToProcessor(DataStore* store, const StoreCoreVectorT<int>& fids, bool buildings,
                                               std::vector<int>& roadOfPosition)
{
    for (std::size_t begin = 0; begin < fids.size(); begin += kRoadAdjustBlock) {
        StoreCoreVectorT<int> block = roadAdjustBlock(fids, begin);
        OperatorFetchedFeatures fetched;
        store->GetFeature(block, fetched.list);
        for (Feature* feature : fetched.list) {
            // A road without a geometry adds no position, so it gets no pieces and ends up in
            // dropped.
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            if (buildings) {
                Geometries::GeoVectorT<const Geometry*> parts;
                Algorithm::GeometryUtil::getPureGeometry(feature->GetGeometry(), Geometries::GeometryType_Polygon,
                                                         parts);
                for (const Geometry* part : parts)
                    m_kernel->addBuilding(static_cast<const Geometries::Polygon*>(part));
                continue;
            }
            Geometries::GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getPureGeometry(feature->GetGeometry(), Geometries::GeometryType_LineString,
                                                     parts);
            for (const Geometry* part : parts) {
                // Every addRoad must be matched by one push_back, here and in processArea, or the
                // kernel's positions would name the wrong roads.
                m_kernel->addRoad(static_cast<const LineString*>(part));
                roadOfPosition.push_back(feature->FID());
            }
        }
    }
}

bool DataRoadBuildAdjuster::processUpdateGeos(AdjustedRoads& adjusted)
{
    StoreCoreVectorT<int> fids;
    for (const auto& entry : adjusted)
        fids.push_back(entry.first);
    return writeRoads(fids, &adjusted, "writing the adjusted roads: ");
}

bool DataRoadBuildAdjuster::processIsolateRoad(const StoreCoreVectorT<int>& fids)
{
    return writeRoads(fids, nullptr, "copying the roads no work area meets: ");
}

bool DataRoadBuildAdjuster::writeRoads(const StoreCoreVectorT<int>& fids, AdjustedRoads* adjusted, const char* what)
{
    for (std::size_t begin = 0; begin < fids.size(); begin += kRoadAdjustBlock) {
        StoreCoreVectorT<int> block = roadAdjustBlock(fids, begin);
        OperatorFetchedFeatures fetched;
        m_roadLayer->GetFeature(block, fetched.list);
        StoreCoreVectorT<Feature*> out;
        for (Feature* road : fetched.list) {
            if (road == nullptr)
                continue;
            Feature* copy = outputCopyOf(*road, m_resultLayer);
            // The geometry is moved out of the map to avoid a copy. Its entry is null afterwards,
            // so adjusted can be written only once.
            if (adjusted != nullptr)
                copy->SetGeometry((*adjusted)[road->FID()].release(), true);
            else if (road->GetGeometry() != nullptr)
                copy->SetGeometry(road->GetGeometry()->clone(), true);
            out.push_back(copy);
        }
        // The text of the failed insert is read before fail is entered, so the new message carries
        // the old reason behind the name of the step.
        if (!insertAndRelease(m_resultLayer, out))
            return LastError::fail(kRoadAdjustStep, std::string(what) + LastError::text());
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
