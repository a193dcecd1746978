/*
 * Sets the direction of lines by the polygons they meet and writes them to the result layers. Line
 * and polygon layers are paired by index. For each pair, the polygons are taken one ring or one
 * single polygon at a time, the lines found are turned in place and written, and their FIDs go
 * into a set; a second pass copies the lines not in the set unchanged. Bits of m_processMode
 * choose between the ring method, done by the kernel, and the interior point method, done in
 * orientByInnerPoint().
 */
#include <RefineOps/LineOrient/DataLineDirChangeRefPoly.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/line/LineDirChangeRefPoly.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <memory>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::LineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kDirRefPolyStep = "line direction by polygons";

// A layer of single or multi parts of the kind (GeoPackage layers are
// often declared multi while holding single parts).
bool dirRefPolyLayerOfType(DataStore* store, Geometries::GeometryType single, Geometries::GeometryType multi)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return false;
    const Geometries::GeometryType type = store->GetFeatureSchema()->GetGeomType();
    return type == single || type == multi;
}

} // namespace

DataLineDirChangeRefPoly::DataLineDirChangeRefPoly() : m_kernel(CartoKernel::LineDirChangeRefPoly::create())
{
}

DataLineDirChangeRefPoly::~DataLineDirChangeRefPoly() = default;

DataLineDirChangeRefPoly* DataLineDirChangeRefPoly::create()
{
    return new DataLineDirChangeRefPoly();
}

void DataLineDirChangeRefPoly::destroy(DataLineDirChangeRefPoly*& op)
{
    delete op;
    op = nullptr;
}

void DataLineDirChangeRefPoly::reset()
{
    m_resultLayers.clear();
    m_lineLayers.clear();
    m_polygonLayers.clear();
    if (m_kernel != nullptr)
        m_kernel->reset(true);
}

void DataLineDirChangeRefPoly::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultLayers.push_back(store);
}

void DataLineDirChangeRefPoly::addLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_lineLayers.push_back(store);
}

void DataLineDirChangeRefPoly::addPolygonDataStore(DataStore* store)
{
    if (store != nullptr)
        m_polygonLayers.push_back(store);
}

// Bit 0x1 is tested first, so a mode of 3 runs the ring method only, and a mode of 0 or 4 fails
// with a message.
bool DataLineDirChangeRefPoly::process()
{
    if ((m_processMode & 0x1) != 0)
        return processByPoly();
    if ((m_processMode & 0x2) != 0)
        return processByPolyInnerPoint();
    LastError::clear();
    return LastError::fail(kDirRefPolyStep, "process mode " + std::to_string(m_processMode) + " names no method");
}

bool DataLineDirChangeRefPoly::processByPoly()
{
    return run(true);
}

bool DataLineDirChangeRefPoly::processByPolyInnerPoint()
{
    return run(false);
}

// Lines are written while the pairs are being processed, so a failed run can leave result layers
// partly filled.
bool DataLineDirChangeRefPoly::run(bool byRing)
{
    LastError::clear();
    if (m_lineLayers.empty())
        return LastError::fail(kDirRefPolyStep, "no line layer was given");
    if (m_polygonLayers.size() != m_lineLayers.size())
        return LastError::fail(kDirRefPolyStep, std::to_string(m_polygonLayers.size()) + " polygon layers for "
                                                    + std::to_string(m_lineLayers.size()) + " line layers");
    if (m_kernel == nullptr)
        return LastError::fail(kDirRefPolyStep, "no memory for the direction kernel");
    // Index 0 exists here: there is at least one line layer, and the polygon list has the same
    // length. One buffer maker, set up from the first polygon layer, serves all pairs.
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> buffer = makeStandardBuffer(m_polygonLayers[0]);
    if (buffer == nullptr)
        return LastError::fail(kDirRefPolyStep, "no memory for the buffer maker");
    // A tolerance of 0 or below leaves the buffer maker as makeStandardBuffer() returned it.
    if (m_fuzzyTolerance > 0)
        buffer->setFuzzyTolerance(m_fuzzyTolerance);
    if (m_intersectionEpsilon > 0)
        buffer->setIntersectionEpsilon(m_intersectionEpsilon);
    if (m_redundancyVertexTolerance > 0)
        buffer->setRedundancyVertexTolerance(m_redundancyVertexTolerance);

    DataOperatorFrame frame;
    // One set of FIDs per line layer, as features of different layers may have the same FID.
    std::vector<std::set<int>> handled(m_lineLayers.size());
    for (std::size_t i = 0; i < m_lineLayers.size(); ++i) {
        // A pair with an unfitting geometry type is not an error. Its set stays empty, so the
        // second pass copies its lines unchanged.
        if (!dirRefPolyLayerOfType(m_polygonLayers[i], Geometries::GeometryType_Polygon,
                                   Geometries::GeometryType_MultiPolygon)
            || !dirRefPolyLayerOfType(m_lineLayers[i], Geometries::GeometryType_LineString,
                                      Geometries::GeometryType_MultiLineString))
            continue;
        if (!runPair(i, byRing, *buffer, frame, handled[i])) {
            LastError::addContext(kDirRefPolyStep, "line layer " + operatorLayerName(m_lineLayers[i]));
            return false;
        }
    }
    // The rest go where the oriented ones went: the result paired with
    // each line layer, never past the end of the result list.
    for (std::size_t i = 0; i < m_lineLayers.size(); ++i) {
        DataStore* result = pairedLayer(LayerPairing::clamped, i, m_lineLayers.size(), m_resultLayers);
        if (m_lineLayers[i] == nullptr || result == nullptr)
            continue;
        frame.beginWrite(result);
        StoreCore::StoreCoreVectorT<int> done;
        for (int fid : handled[i])
            done.push_back(fid);
        // Lines without geometry are not marked as handled by runPair(), so they fall to this copy
        // too.
        if (!copyUnhandledFeatures(m_lineLayers[i], done, result)) {
            LastError::addContext(kDirRefPolyStep, "copy of line layer " + operatorLayerName(m_lineLayers[i]));
            return false;
        }
    }
    return true;
}

// Walks the polygons in blocks and, for each ring or single polygon, orients and writes the lines
// it reaches that are not yet in handled. An FID enters the set only after its line has been
// written, and run() reads the set afterwards to know what is left to copy.
bool DataLineDirChangeRefPoly::runPair(std::size_t index, bool byRing, CartoKernel::GeometryUtilBufferNormalize& buffer,
                                       DataOperatorFrame& frame, std::set<int>& handled)
{
    DataStore* lines = m_lineLayers[index];
    DataStore* polygons = m_polygonLayers[index];
    DataStore* result = pairedLayer(LayerPairing::clamped, index, m_lineLayers.size(), m_resultLayers);
    if (result == nullptr)
        return true;
    frame.beginWrite(result);
    // Distance within which the nearest point counts as lying on a line. It is smaller for
    // geographic data, whose coordinates are angles and not lengths.
    const double hitTolerance = StoreTools::DataStoreSetup::isDataStoreGeographic(m_polygonLayers[0]) ? 1e-6 : 0.001;

    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(polygons);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features)) {
        for (Feature* polygonFeature : features) {
            Geometry* geometry = polygonFeature != nullptr ? polygonFeature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            OperatorGeometryPtr buffered;
            if (m_bufferDistance > 0)
                buffered.reset(buffer.getBuffer(geometry, m_bufferDistance));
            // Rings for the ring method, single polygons for the other: each
            // is one search, with the whole feature's buffer when there is one.
            Geometries::GeoVectorT<Geometry*> pieces;
            if (byRing) {
                Geometries::GeoVectorT<LineString*> rings;
                Algorithm::GeometryUtil::getLineString(geometry, rings);
                for (LineString* ring : rings)
                    pieces.push_back(ring);
            } else {
                Algorithm::GeometryUtil::getSingleGeometry(geometry, pieces);
            }
            for (Geometry* piece : pieces) {
                if (piece == nullptr)
                    continue;
                // With a buffer distance, each piece searches with the buffer of the whole
                // feature, so the first piece to pass the type checks takes the lines found. If no
                // buffer could be made, area is null and the feature's pieces are skipped.
                const Geometry* area = m_bufferDistance > 0 ? buffered.get() : piece;
                if (area == nullptr)
                    continue;
                StoreCore::StoreCoreVectorT<int> found = StoreTools::DataStoreFilter::spatialFilterQuery(
                    lines, area, StoreCore::SpatialOperations_Intersects, false);
                // A line is oriented by the first ring or polygon that reaches
                // it and written that once.
                StoreCore::StoreCoreVectorT<int> fresh;
                for (int fid : found)
                    if (handled.count(fid) == 0)
                        fresh.push_back(fid);
                if (fresh.empty())
                    continue;
                std::unique_ptr<Geometries::Point, OperatorGeometryDeleter> inner;
                if (byRing) {
                    if (piece->getGeometryType() != Geometries::GeometryType_LinearRing)
                        continue;
                    // The ring is set once for all lines found, so reset(false) after each part
                    // has to keep it. The full reset before and after the lines separates one ring
                    // from the next, and the kernel is not left working with a ring whose feature
                    // the reader has moved past.
                    m_kernel->reset(true);
                    m_kernel->setLinearRing(static_cast<Geometries::LinearRing*>(piece));
                } else {
                    if (piece->getGeometryType() != Geometries::GeometryType_Polygon)
                        continue;
                    double unused = -1;
                    // The interior point stands for the polygon in the side test. Without one the
                    // polygon orients nothing, and its lines stay open for later polygons.
                    inner.reset(Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(
                        static_cast<const Geometries::Polygon*>(piece), unused, 0.65, 0.85));
                    if (inner == nullptr)
                        continue;
                }
                OperatorFetchedFeatures fetched;
                lines->GetFeature(fresh, fetched.list);
                for (Feature* line : fetched.list) {
                    Geometry* lineGeometry = line != nullptr ? line->GetGeometry() : nullptr;
                    if (lineGeometry == nullptr)
                        continue;
                    // The parts point into the geometry of the fetched line, so turning them in
                    // place changes what writeLine() stores. Each part of a multi line is turned
                    // on its own, and the line is written once after the last of them.
                    Geometries::GeoVectorT<LineString*> parts;
                    Algorithm::GeometryUtil::getLineString(lineGeometry, parts);
                    for (LineString* part : parts) {
                        if (byRing) {
                            m_kernel->setLine(part);
                            m_kernel->process();
                            m_kernel->reset(false);
                        } else {
                            orientByInnerPoint(part, *inner, hitTolerance);
                        }
                    }
                    if (!writeLine(result, *line))
                        return false;
                    handled.insert(line->FID());
                }
                if (byRing)
                    m_kernel->reset(true);
            }
        }
    }
    return true;
}

// Finds the segment of the part nearest to the inner point and reverses the part when the side
// test gives 2. The part is left as it is when it has fewer than two points or no segment can be
// found. Reversing swaps left and right, so the point then lies on the other side of the same
// segment.
void DataLineDirChangeRefPoly::orientByInnerPoint(LineString* part, const Geometries::Point& inner, double tolerance)
{
    if (part == nullptr || part->getPointsCount() < 2)
        return;
    // A part of two points has a single segment, so index 0 holds without a search.
    std::uint64_t segment = 0;
    if (part->getPointsCount() > 2) {
        Geometries::Point nearest;
        if (!CartoKernel::LineStringDistance::cacNearestPoint(inner, part, nearest, false))
            return;
        // hit is used as the index of the segment's first point, so hit + 1 has to be a valid
        // index too. In a part of 5 points, 3 is the last usable value; 4 would make the side test
        // read past the end.
        int hit = -1;
        if (!Algorithm::GeometryAlgorithm::hitOutline(part, nearest, tolerance, nullptr, &hit, nullptr, false, false,
                                                      false, Algorithm::GeometryAlgorithm::GeoALG_ZERO)
            || hit < 0 || static_cast<std::uint64_t>(hit) + 1 >= part->getPointsCount())
            return;
        segment = static_cast<std::uint64_t>(hit);
    }
    if (Algorithm::GeometryAlgorithm::cacLeftRightOn(part->getPoint(segment), part->getPoint(segment + 1), inner,
                                                     Algorithm::GeometryAlgorithm::GeoALG_ZERO)
        == 2)
        part->reverse();
}

bool DataLineDirChangeRefPoly::writeLine(DataStore* result, const Feature& feature)
{
    return writeFeatureCopy(result, feature, feature.GetGeometry(), kDirRefPolyStep);
}

} // namespace RefineOps
} // namespace Vel
