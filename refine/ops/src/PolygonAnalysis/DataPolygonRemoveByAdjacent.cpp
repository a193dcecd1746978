/*
 * Sorts lines along each source polygon into removed and remaining ones, depending on where
 * features of the reference layers lie next to it. For each polygon, process collects neighbours
 * with cacAdjacentGeometry, and clipAdjacentGeometry cuts them to the slightly grown polygon and
 * runs the kernel. If that gives no usable result, the reverse reference layers are tried with the
 * two line lists swapped. A polygon without a result goes to the error layer. The lines belong to
 * the kernel, so they are written before its reset.
 */
#include <RefineOps/PolygonAnalysis/DataPolygonRemoveByAdjacent.h>

#include "PolygonAnalysisShared.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <RefineKernel/PolygonAnalysis/PolygonRemoveByAdjacent.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>

#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Geographic data shrink the touching neighbours by a ten-millionth of a
// degree, projected data by a centimetre.
constexpr double kRemoveShrinkGeographic = -1e-7;
// Negative, so that getBuffer shrinks instead of growing. A piece 5 units wide loses 0.01 on both
// sides and keeps 4.98.
constexpr double kRemoveShrinkProjected = -0.01;

// For lists that own their geometries. Emptying the list makes a second call harmless, which
// process relies on: it releases neighbours that clipAdjacentGeometry may have released already.
// Never use it on the line lists, whose content is the kernel's.
void removeRelease(Geometries::GeoVectorT<Geometry*>& list)
{
    for (Geometry* geometry : list)
        GeometryFactory::destoryGeometry(geometry);
    list.clear();
}

// Counts the line strings found within the geometries, which need not equal the length of the
// list.
std::size_t removeLineCount(const Geometries::GeoVectorT<Geometry*>& list)
{
    Geometries::GeoVectorT<const Geometries::LineString*> lines;
    for (const Geometry* geometry : list)
        Algorithm::GeometryUtil::getLineString(geometry, lines);
    return lines.size();
}

// A point just outside the polygon beside where the piece touches it.
Geometry* removeOutsidePoint(CartoKernel::GeometryUtilBufferNormalize& buffer, const Geometry* touching,
                             const Geometries::Polygon* polygon, double distance)
{
    // Grows the touching piece, cuts the polygon away and picks a point in what is left. For a
    // square from 0 to 10 touched at (10, 5) with distance 0.1, the rest lies between x = 10 and x
    // = 10.1. The caller owns the returned point, and gets null when the buffer or the difference
    // fails.
    Geometry* grown = buffer.getBuffer(touching, distance);
    if (grown == nullptr)
        return nullptr;
    Geometry* outside = GeometryAlgo::difference(grown, polygon);
    GeometryFactory::destoryGeometry(grown);
    if (outside == nullptr)
        return nullptr;
    // An interior point is used because the centroid of a bent remainder could fall back inside
    // the polygon.
    Geometry* point = Algorithm::GeometryInteriorPointExtractor::extractInteriorPoint(outside);
    GeometryFactory::destoryGeometry(outside);
    return point;
}

} // namespace

DataPolygonRemoveByAdjacent* DataPolygonRemoveByAdjacent::create()
{
    auto* op = new (std::nothrow) DataPolygonRemoveByAdjacent();
    // The kernel and the buffer are both used without further tests, so lacking either one makes
    // creation fail.
    if (op != nullptr && (op->m_kernel == nullptr || op->m_buffer == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataPolygonRemoveByAdjacent::destroy(DataPolygonRemoveByAdjacent*& op)
{
    delete op;
    op = nullptr;
}

DataPolygonRemoveByAdjacent::DataPolygonRemoveByAdjacent()
    : m_kernel(RefineKernel::PolygonRemoveByAdjacent::create()), m_buffer(makeStandardBuffer(nullptr))
{
}

DataPolygonRemoveByAdjacent::~DataPolygonRemoveByAdjacent() = default;

// Clears only the layer lists. The buffer distance and the export flag keep their values, and
// process resets the kernel itself.
void DataPolygonRemoveByAdjacent::reset()
{
    m_sources.clear();
    m_removes.clear();
    m_remains.clear();
    m_refs.clear();
    m_reverseRefs.clear();
    m_errors.clear();
}

bool DataPolygonRemoveByAdjacent::process()
{
    LastError::clear();
    // Unlike the reverse reference and error layers, these four lists are required, and an empty
    // one is reported as a failure.
    if (m_sources.empty() || m_removes.empty() || m_remains.empty() || m_refs.empty())
        return LastError::fail("boundary lines", "a source, removed-line, remaining-line or reference layer is missing");
    // The first source decides for the whole run, so all sources should share one kind of
    // coordinates. A null first source counts as projected.
    const bool geographic =
        m_sources[0] != nullptr && StoreTools::DataStoreSetup::isDataStoreGeographic(m_sources[0]);
    // These settings also apply in clipAdjacentGeometry and removeOutsidePoint, which use the same
    // buffer object.
    m_buffer->setGeographic(geographic);
    m_buffer->setQuadrantSegments(16);
    m_buffer->setEndCapStyle(3);
    m_buffer->setJoinStyle(1);
    const double shrink = geographic ? kRemoveShrinkGeographic : kRemoveShrinkProjected;
    // A tenth of the growth keeps the outside points well within the grown polygon: with an
    // epsilon of 1 they lie at most 0.1 from the touching piece.
    const double pointBuffer = m_bufferEpsilon / 10.0;

    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* source = m_sources[i];
        if (source == nullptr)
            continue;
        DataStore* removeTarget = pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_removes);
        DataStore* remainTarget = pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_remains);
        // Both line layers are needed, so a source lacking either is passed over without an error.
        if (removeTarget == nullptr || remainTarget == nullptr)
            continue;
        // One error layer per source only when the line layers are given
        // per source; a shorter list ends in its last layer.
        DataStore* errorTarget = nullptr;
        if (!m_errors.empty())
            errorTarget = m_removes.size() <= 1 ? m_errors[0]
                                                : pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_errors);
        DataOperatorFrame writes;
        writes.beginWrite(removeTarget);
        writes.beginWrite(remainTarget);
        writes.beginWrite(errorTarget);

        const bool ok = OverlayOps::readBlocks(source, nullptr, [&](int, Feature& feature) {
            const Geometries::GeometryType type = feature.GetGeometry()->getGeometryType();
            if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
                return true;
            for (const Geometries::Polygon* polygon : PolygonAnalysisShared::polygonsOf(feature.GetGeometry())) {
                // Cloning when there is no growth makes area an owned object in both cases, so it
                // can be destroyed the same way below.
                Geometry* area = m_bufferEpsilon > 0 ? m_buffer->getBuffer(polygon, m_bufferEpsilon) : polygon->clone();
                GeometryList removeLines;
                GeometryList remainLines;
                bool made = false;
                if (area != nullptr) {
                    GeometryList adjacent;
                    const bool found = cacAdjacentGeometry(area, m_refs, adjacent);
                    if (found)
                        made = clipAdjacentGeometry(polygon, area, adjacent, shrink, pointBuffer, removeLines,
                                                    remainLines);
                    removeRelease(adjacent);
                    // Reached when no neighbour was found and also when the neighbours gave too
                    // few lines.
                    if (!made && !m_reverseRefs.empty()) {
                        removeLines.clear();
                        remainLines.clear();
                        GeometryList reverse;
                        // The result can be ignored because clipAdjacentGeometry returns false for
                        // an empty list.
                        cacAdjacentGeometry(area, m_reverseRefs, reverse);
                        // The last two arguments are swapped on purpose: neighbours from the
                        // reverse layers mark the opposite side, so what the kernel calls removed
                        // is stored as remaining.
                        made = clipAdjacentGeometry(polygon, area, reverse, shrink, pointBuffer, remainLines,
                                                    removeLines);
                        removeRelease(reverse);
                    }
                    GeometryFactory::destoryGeometry(area);
                }
                // The lines stay the kernel's until its next reset.
                bool written = true;
                if (made) {
                    for (const Geometry* line : removeLines)
                        written = written && PolygonAnalysisShared::writeCopy(feature, line, removeTarget,
                                                                              "removed-line layer");
                    for (const Geometry* line : remainLines)
                        written = written && PolygonAnalysisShared::writeCopy(feature, line, remainTarget,
                                                                              "remaining-line layer");
                } else {
                    // Runs once per polygon, not once per feature: a multipolygon with three
                    // failing parts gets here three times. A polygon whose buffer could not be
                    // made ends here too.
                    written = PolygonAnalysisShared::writeCopy(feature, nullptr, errorTarget, "error layer");
                }
                // Ends the life of the lines in both lists, so it must follow the writes.
                m_kernel->reset();
                if (!written)
                    return false;
            }
            return true;
        });
        if (!ok) {
            LastError::addContext("boundary lines of source layer " + std::to_string(i));
            return false;
        }
    }
    return true;
}

// Appends to out without clearing it and returns whether it holds anything. The caller owns the
// geometries and has to release them.
bool DataPolygonRemoveByAdjacent::cacAdjacentGeometry(const Geometry* area, const StoreCoreVectorT<DataStore*>& layers,
                                                      GeometryList& out)
{
    for (DataStore* layer : layers) {
        if (layer == nullptr)
            continue;
        StoreCoreVectorT<int> fids =
            StoreTools::DataStoreFilter::spatialFilterQuery(layer, area, StoreCore::SpatialOperations_Intersects, false);
        if (fids.empty())
            continue;
        StoreCoreVectorT<Feature*> features;
        layer->GetFeature(fids, features);
        for (Feature* feature : features) {
            // The clone is needed because the feature is destroyed right after.
            if (feature->GetGeometry() != nullptr)
                out.push_back(feature->GetGeometry()->clone());
            Feature::DestroyFeature(feature);
        }
    }
    return !out.empty();
}

// Turns the neighbours into kernel input and fetches the resulting lines. It consumes adjacent,
// unless that is empty, and returns false with nothing added to the line lists when there are
// fewer than two pieces, the kernel fails or too few lines result. Lines handed out stay valid
// only until the kernel's next reset.
bool DataPolygonRemoveByAdjacent::clipAdjacentGeometry(const Geometries::Polygon* polygon, const Geometry* area,
                                                       GeometryList& adjacent, double shrink, double pointBuffer,
                                                       GeometryList& removeLines, GeometryList& remainLines)
{
    if (adjacent.empty())
        return false;
    Geometries::GeoVectorT<Geometry*> singles;
    Algorithm::GeometryUtil::getSingleGeometry(adjacent, singles);
    Geometries::GeometryCollection* together = GeometryFactory::createGeometryCollection();
    for (Geometry* single : singles)
        if (single != nullptr)
            together->addGeometry(single, false);
    // Dissolves borders between neighbours, so that two abutting polygons along one side count as
    // one piece and not two. The number of pieces decides below whether the kernel runs at all.
    Geometry* joined = GeometryAlgo::unaryUnion(together);
    GeometryFactory::destoryGeometry(together);
    Geometry* clipped = joined != nullptr ? GeometryAlgo::intersection(joined, area) : nullptr;
    GeometryFactory::destoryGeometry(joined);
    // Must wait until the union is made, since the collection was filled from the parts of these
    // neighbours.
    removeRelease(adjacent);
    Geometries::GeoVectorT<const Geometry*> pieces;
    Algorithm::GeometryUtil::getSingleGeometry(clipped, pieces);

    // Removes the neighbours of an earlier attempt, which would otherwise mix with those of the
    // reverse layers. The settings and the polygon are then given anew.
    m_kernel->reset();
    m_kernel->setBufferDistance(m_bufferEpsilon);
    // The kernel always makes its remain lines: the result is judged by
    // them, and only the operator's flag decides whether they are written.
    m_kernel->setIsExportRemainLine(true);
    m_kernel->setPolygon(polygon);
    bool ran = false;
    // A lone piece, such as one neighbour on a single side, leaves ran false, and process goes on
    // to the reverse layers or the error layer.
    if (pieces.size() >= 2) {
        // One polygon is tested against many pieces, which a prepared geometry speeds up. If it
        // cannot be made, the plain test gives the same answer.
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon);
        for (const Geometry* piece : pieces) {
            if (piece == nullptr)
                continue;
            const bool meets = prepared != nullptr ? GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, piece)
                                                   : GeometryAlgo::intersects(polygon, piece);
            // Such a piece lies wholly in the margin between the polygon and its grown area, so it
            // is already outside and needs no moving. Without growth there is no such margin.
            if (!meets) {
                m_kernel->addAdjGeometry(const_cast<Geometry*>(piece), false);
                continue;
            }
            switch (piece->getGeometryType()) {
            // A bare touching point sits on or in the polygon, so a point just outside stands in
            // for it.
            case Geometries::GeometryType_Point:
                m_kernel->addAdjGeometry(removeOutsidePoint(*m_buffer, piece, polygon, pointBuffer), true);
                break;
            case Geometries::GeometryType_LineString: {
                // Cut to the polygon first, so that the outside point lies beside the part that
                // really meets it and not somewhere along the rest of the line.
                Geometry* inside = GeometryAlgo::intersection(piece, polygon);
                if (inside != nullptr)
                    m_kernel->addAdjGeometry(removeOutsidePoint(*m_buffer, inside, polygon, pointBuffer), true);
                GeometryFactory::destoryGeometry(inside);
                break;
            }
            case Geometries::GeometryType_Polygon:
                // Shrinking pulls the piece off the shared border. With projected data and a
                // growth of 0.5, the strip of an abutting neighbour is 0.5 deep and becomes 0.48,
                // starting 0.01 away from the polygon.
                m_kernel->addAdjGeometry(m_buffer->getBuffer(piece, shrink), true);
                break;
            default:
                break;
            }
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        ran = true;
    }
    GeometryFactory::destoryGeometry(clipped);
    if (!ran || !m_kernel->process())
        return false;
    m_kernel->getResultRemoveline(removeLines);
    if (m_exportRemainLine)
        m_kernel->getResultRemainline(remainLines);
    // Fetched separately because remainLines stays empty when the export flag is off, and the
    // check below must not depend on that flag.
    GeometryList remainCheck;
    m_kernel->getResultRemainline(remainCheck);
    // Both sides need at least two line strings, so three removed lines with one remaining line
    // are rejected even though the kernel succeeded.
    if (removeLineCount(remainCheck) < 2 || removeLineCount(removeLines) < 2) {
        // Only the pointers are dropped, as the kernel still owns the lines.
        removeLines.clear();
        remainLines.clear();
        return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
