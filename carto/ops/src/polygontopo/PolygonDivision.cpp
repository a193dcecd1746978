/*
 * Sorts centre lines by how wide the source polygons are around them: a wide place yields a buffer
 * polygon, a narrow one a copy of the line. dividePolygon() walks the centre-line stores, collects
 * the source polygons that each feature meets and hands its lines one by one to divideLine(),
 * which measures and writes. Centre-line stores, line stores and limit widths belong together by
 * position, so they have to be added in the same order. The first refused insertion ends the whole
 * run, and features written before it are not taken back here.
 */
#include <CartoOps/polygontopo/PolygonDivision.h>

#include "../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <SpatialCalc/GeoSpatialCaculationComplex.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryDestroyer;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// Owns a geometry and frees it through the library's destroyer; release() is needed when a feature
// takes it over.
typedef std::unique_ptr<Geometry, GeometryDestroyer> DivisionGeometryPtr;

// Copies of the polygons of the candidate features (each member of a
// multipolygon on its own).
std::vector<DivisionGeometryPtr> divisionCandidatePolygons(DataStore* source, const Geometry& centreLine)
{
    std::vector<DivisionGeometryPtr> polygons;
    const StoreCore::StoreCoreVectorT<int> fids =
        StoreTools::DataStoreFilter::spatialFilterQuery(source, &centreLine, StoreCore::SpatialOperations_Intersects, false);
    if (fids.empty())
        return polygons;
    visitFeatureBlocks(source, fids, [&](Feature& feature) {
        Geometries::GeoVectorT<const Geometry*> parts;
        Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(feature.GetGeometry(), parts);
        // Parts of any other type are dropped, which the cast in dividePolygon() relies on. The
        // polygons are cloned because the list is used after the callback's feature has gone.
        for (const Geometry* part : parts)
            if (part != nullptr && part->getGeometryType() == Geometries::GeometryType_Polygon)
                polygons.emplace_back(part->clone());
        return true;
    });
    return polygons;
}

} // namespace

PolygonDivision* PolygonDivision::create()
{
    return new (std::nothrow) PolygonDivision();
}

void PolygonDivision::destroy(PolygonDivision*& op)
{
    delete op;
    op = nullptr;
}

void PolygonDivision::setSrcDataStore(DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}

void PolygonDivision::addCentreLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_centreLines.push_back(store);
}

void PolygonDivision::setDstDataStorePolygon(DataStore* store)
{
    if (store != nullptr)
        m_dstPolygon = store;
}

void PolygonDivision::addDstDataStoreLine(DataStore* store)
{
    // A null is ignored and takes up no position, so the next store added moves up to that place.
    if (store != nullptr)
        m_dstLines.push_back(store);
}

// Returns false only when a store refuses a feature; a line that is written nowhere still counts
// as success. Example: distances -4, 2 and -6 give two polygons inside, a sum of -10 and a width
// of 5. With limit 8, 5 is above 4 and the line becomes a buffer of distance 5; with limit 10, 5
// is not above 5 and the line is copied.
bool PolygonDivision::divideLine(const Geometries::LineString& line,
                                 const std::vector<const Geometries::Polygon*>& polygons, const Feature& centreLine,
                                 double limitWidth, DataStore* lineStore)
{
    int inside = 0;
    double sum = 0.0;
    for (const Geometries::Polygon* polygon : polygons) {
        const double distance = SpatialCalc::GeoSpatialCaculationComplex::AverageDistanceLine2Polygon(
            &line, polygon, m_startScale, m_endScale, m_sampleNumber, true);
        // Only a line running through the polygon measures below 0.
        if (distance < 0.0) {
            ++inside;
            sum += distance;
        }
    }
    // A line that runs through none of the polygons is left out of both results.
    if (inside == 0 || !(sum < 0.0))
        return true;
    // A mean distance measured from the line, so it covers one side only and is compared with half
    // the limit.
    const double width = std::fabs(sum / inside);
    // Exactly half the limit width stays a line.
    if (width > limitWidth / 2.0) {
        DivisionGeometryPtr buffer(GeosBridge::GeometryAlgo::buffer(&line, width, 16, m_joinStyle, 1, 0.0));
        if (buffer == nullptr)
            return true;
        Feature area(-1, "");
        // The feature takes over the buffer, hence release(). It is made without a schema and gets
        // no attributes, unlike the line copy below.
        area.SetGeometry(buffer.release(), true);
        if (m_dstPolygon->InsertFeature(&area) >= 0)
            return true;
        LastError::setIfNone("polygon division",
                             "the polygon store refused the buffer of centre line " + std::to_string(centreLine.FID()));
        return false;
    }
    if (lineStore == nullptr)
        return true;
    Feature copy(-1, "", lineStore->GetFeatureSchema());
    copy.SetAttributeMap(centreLine.Attributemap());
    // Cloned because the line still belongs to the centre-line feature. Each member of a
    // multi-line becomes a feature of its own with the same attributes.
    copy.SetGeometry(line.clone(), true);
    if (lineStore->InsertFeature(&copy) >= 0)
        return true;
    LastError::setIfNone("polygon division", "the line store refused centre line " + std::to_string(centreLine.FID()));
    return false;
}

void PolygonDivision::dividePolygon()
{
    if (m_source == nullptr || m_centreLines.empty() || m_dstPolygon == nullptr)
        return;
    // The lists pair by position with the centre-line stores; a short one
    // would leave a store without its width or its line store.
    if (m_dstLines.size() < m_centreLines.size() || m_limitAvgWidths.size() < m_centreLines.size()) {
        LastError::fail("polygon division", std::to_string(m_centreLines.size()) + " centre-line stores for "
                                                + std::to_string(m_dstLines.size()) + " line stores and "
                                                + std::to_string(m_limitAvgWidths.size()) + " limit widths");
        return;
    }
    // Lives through the whole loop, since all centre-line stores write into the same polygon
    // store; the one for lines lasts for one store.
    BulkInsert polygonsWritten(m_dstPolygon);
    for (std::size_t i = 0; i < m_centreLines.size(); ++i) {
        DataStore* centreLines = m_centreLines[i];
        if (centreLines->GetFeatureSchema() == nullptr)
            return;
        DataStore* lineStore = m_dstLines[i];
        BulkInsert linesWritten(lineStore);
        // Every centre line counts, wherever the store's reading stands; read
        // by FID, so that no reading pass stays open on a store that shares
        // its file with a destination while that one is written.
        StoreCore::StoreCoreVectorT<int> fids;
        if (!listAllFeaturesIfEmpty(centreLines, fids))
            continue;
        const bool written = visitFeatureBlocks(centreLines, fids, [&](Feature& feature) {
            const Geometry* geometry = feature.GetGeometry();
            if (geometry == nullptr)
                return true;
            // Has to stay alive until the last divideLine() call, because polygons only holds
            // plain pointers into it.
            const std::vector<DivisionGeometryPtr> candidates = divisionCandidatePolygons(m_source, *geometry);
            std::vector<const Geometries::Polygon*> polygons;
            for (const DivisionGeometryPtr& candidate : candidates)
                polygons.push_back(static_cast<const Geometries::Polygon*>(candidate.get()));
            // A centre line that meets no source polygon is skipped and appears in neither
            // destination.
            if (polygons.empty())
                return true;
            Geometries::GeoVectorT<const Geometry*> members;
            Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(geometry, members);
            for (const Geometry* member : members) {
                // Members that are not line strings give null here and are passed over.
                const auto* line = dynamic_cast<const Geometries::LineString*>(member);
                if (line != nullptr && !divideLine(*line, polygons, feature, m_limitAvgWidths[i], lineStore))
                    return false;
            }
            return true;
        });
        // Ends the run, not just this store; a failed listing above only moves on to the next one.
        if (!written)
            return;
    }
}

} // namespace CartoKernel
} // namespace Vel
