/*
 * Draws, for each point that lies inside a rectangle, a line through it that joins the rectangle's
 * two short sides. Point layer i is searched against rectangle layer i, and the lines go to line
 * layer i as clones of the point features. RefPointPending holds these clones until the point
 * layer has been read, then inserts them in one call. process also serves as the entry to the
 * second mode, which it hands to process2 before checking its own layers.
 */
#include "../../support/FeatureBlocks.h"

#include <CartoOps/settlement/SkeletonLineRefPointInRecPolygon.h>

#include "RefPointSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreFilter.h>

#include <string>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Point;

namespace {

const char* const kRefPointOperation = "reference point lines";
// How far inside its rectangle a point must lie.
const double kRefPointInsideTolerance = 1e-7;

// The line through the point from one short side of the rectangle to the
// other; null when the rectangle does not hold the point strictly inside
// or has fewer than four ring vertices.
Geometries::LineString* refPointLine(const Geometries::Polygon& rectangle, const Point& point)
{
    const Geometries::LinearRing* ring = rectangle.getExteriorRing();
    if (ring == nullptr || ring->getPointsCount() < 4 || !rectangle.containPointOnlyIn(point, kRefPointInsideTolerance))
        return nullptr;
    // The first four ring vertices are taken as the corners in order, so a ring with an extra
    // vertex along a side does not meet what the code expects.
    Point c = ring->getPoint(0);
    const Point d = ring->getPoint(1);
    Point e = ring->getPoint(2);
    const Point f = ring->getPoint(3);
    // The sides d-c and e-f are the short ones; a square keeps p1-p0 and p2-p3.
    if (GeometryAlgorithm::cacPtDist(c, d, false) > GeometryAlgorithm::cacPtDist(e, d, false))
        std::swap(c, e);
    Point g;
    Point h;
    // For corners (0,0), (10,0), (10,4), (0,4) the first side is the longer one, so c and e trade
    // places and the sides become x = 10 and x = 0. The point (3,1) then gives the line from
    // (10,1) to (0,1).
    GeometryAlgorithm::cacPrjPoint2Line(d, c, point, g, GeometryAlgorithm::GeoALG_ZERO);
    GeometryAlgorithm::cacPrjPoint2Line(e, f, point, h, GeometryAlgorithm::GeoALG_ZERO);
    Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
    line->appendPoint(g);
    line->appendPoint(h);
    return line;
}

} // namespace

void SkeletonLineRefPointInRecPolygon::reset()
{
    // The layer lists alone are emptied; m_modeStyle and the numeric settings keep their values
    // for the next run.
    m_rectangles.clear();
    m_points.clear();
    m_lines.clear();
    m_polygons.clear();
}

bool SkeletonLineRefPointInRecPolygon::process()
{
    // Tested first because the second mode works without point layers and would fail the checks
    // below.
    if ((m_modeStyle & kSecondMode) != 0)
        return process2();
    if (m_rectangles.size() == 0 || m_lines.size() == 0 || m_points.size() == 0)
        return StoreCore::LastError::fail(kRefPointOperation, "no rectangle, point or result line layers given");
    // The point layers set the number of rounds; surplus rectangle or line layers are accepted and
    // left untouched.
    if (m_rectangles.size() < m_points.size() || m_lines.size() < m_points.size())
        return StoreCore::LastError::fail(kRefPointOperation,
            std::to_string(m_points.size()) + " point layers need as many rectangle and result line layers");
    // Checks all sets before the first is processed, so an incomplete set is refused before
    // anything is written.
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (m_points[i] == nullptr || m_rectangles[i] == nullptr || m_lines[i] == nullptr)
            return StoreCore::LastError::fail(kRefPointOperation, "layer set " + std::to_string(i) + " is incomplete");

    for (std::size_t i = 0; i < m_points.size(); ++i) {
        StoreCore::DataStore* rectangles = m_rectangles[i];
        RefPointPending pending(m_lines[i]);
        // Counts points for which the search finds no rectangle. A point that merely touches a
        // rectangle's edge gets no line either, but is not counted.
        std::size_t unheld = 0;
        const bool visited = visitFeatureParts(m_points[i],
            [&](StoreCore::Feature& source, const Geometries::GeoVectorT<const Geometries::Geometry*>& parts) {
                StoreCore::Feature* feature = &source;
                // A feature with several point parts yields one line for each part that is held,
                // each on its own clone.
                for (const Geometries::Geometry* part : parts) {
                    if (part->getGeometryType() != Geometries::GeometryType_Point)
                        continue;
                    const Point& point = *static_cast<const Point*>(part);
                    StoreCore::StoreCoreVectorT<int> near = StoreTools::DataStoreFilter::spatialFilterQuery(
                        rectangles, part, StoreCore::SpatialOperations_Intersects, false);
                    if (near.size() == 0) {
                        ++unheld;
                        continue;
                    }
                    StoreCore::StoreCoreVectorT<StoreCore::Feature*> held;
                    rectangles->GetFeature(near, held);
                    Geometries::LineString* line = nullptr;
                    // The first rectangle that gives a line wins, so a point in overlapping
                    // rectangles still gets a single line. Geometries other than plain polygons
                    // are passed over.
                    for (StoreCore::Feature* rectangle : held) {
                        const auto* polygon = rectangle != nullptr
                            ? dynamic_cast<const Geometries::Polygon*>(rectangle->GetGeometry())
                            : nullptr;
                        if (polygon != nullptr && (line = refPointLine(*polygon, point)) != nullptr)
                            break;
                    }
                    if (line != nullptr)
                        pending.add(*feature, line);
                    // The fetched features belong to this code. They are freed in a loop of their
                    // own because the search above may stop early.
                    for (StoreCore::Feature* rectangle : held)
                        StoreCore::Feature::DestroyFeature(rectangle);
                }
                return true;
            });
        // Noted before the result is checked, so the count is reported even when reading or
        // writing fails.
        if (unheld != 0) {
            const char* name = m_points[i]->GetLayerName();
            StoreCore::Notes::add(std::string(kRefPointOperation) + " of layer " + (name != nullptr ? name : "")
                + ": search res is empty! for " + std::to_string(unheld) + " points outside every rectangle");
        }
        // Returning here keeps what earlier rounds have already inserted.
        if (!visited || !pending.write(kRefPointOperation))
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
