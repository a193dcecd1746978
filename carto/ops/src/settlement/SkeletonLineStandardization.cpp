#include "../support/FeatureBlocks.h"

#include <CartoOps/settlement/SkeletonLineStandardization.h>

#include "../building/LineRotationSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace {

const char* const kStandardizationOperation = "skeleton line standardisation";

// What one polygon does to a line: turn it, leave it, or nothing (the line
// does not meet the polygon).
enum class StandardizeOutcome { kTurned, kKept, kMissed };

StandardizeOutcome standardizeAgainst(const Geometries::Polygon& polygon, const LineString& line, double epsilon,
    double& theta)
{
    if (!GeosBridge::GeometryAlgo::intersects(&polygon, &line))
        return StandardizeOutcome::kMissed;
    const Geometries::LinearRing* ring = polygon.getExteriorRing();
    if (ring == nullptr || ring->getPointsCount() < 2)
        return StandardizeOutcome::kKept;
    // The longest edge; equal lengths go to the earlier edge.
    std::size_t longest = 0;
    double longestLength = -1.0;
    for (std::size_t j = 0; j + 1 < ring->getPointsCount(); ++j) {
        const double length = GeometryAlgorithm::cacPtDist(ring->getPoint(j), ring->getPoint(j + 1), false);
        if (length > longestLength) {
            longestLength = length;
            longest = j;
        }
    }
    const LineTurn turn
        = lineTurnAgainst(line.getStart(), line.getEnd(), ring->getPoint(longest), ring->getPoint(longest + 1));
    theta = parallelRotation(turn);
    if (epsilon > 0.0) {
        double size = theta > M_PI ? theta - M_PI : theta;
        size = size < M_PI / 2.0 ? size : std::fabs(M_PI - size);
        if (size > epsilon)
            return StandardizeOutcome::kKept;
    }
    return StandardizeOutcome::kTurned;
}

} // namespace

SkeletonLineStandardization* SkeletonLineStandardization::create()
{
    return new (std::nothrow) SkeletonLineStandardization();
}

void SkeletonLineStandardization::destroy(SkeletonLineStandardization*& op)
{
    delete op;
    op = nullptr;
}

bool SkeletonLineStandardization::process()
{
    if (!m_layers.check(kStandardizationOperation))
        return false;
    LineTurnWriter writer(m_layers.result, m_layers.lines->GetFeatureSchema());

    const bool visited = visitFeatureParts(m_layers.lines,
        [&](StoreCore::Feature& source, const Geometries::GeoVectorT<const Geometries::Geometry*>& parts) {
            StoreCore::Feature* feature = &source;
            for (std::size_t p = 0; p < parts.size(); ++p) {
                const auto* line = dynamic_cast<const LineString*>(parts[p]);
                if (line == nullptr || line->getPointsCount() < 2)
                    continue;
                StoreCore::StoreCoreVectorT<int> crossed = StoreTools::DataStoreFilter::spatialFilterQuery(
                    m_layers.reference, line, StoreCore::SpatialOperations_Intersects, true);
                StoreCore::StoreCoreVectorT<StoreCore::Feature*> polygons;
                if (crossed.size() > 0)
                    m_layers.reference->GetFeature(crossed, polygons);
                const StoreCore::Feature* first = polygons.size() > 0 ? polygons[0] : nullptr;
                LineString* turned = nullptr;
                if (first != nullptr && first->GetGeometry() != nullptr) {
                    Geometries::GeoVectorT<const Geometries::Geometry*> shapes;
                    Algorithm::GeometryUtil::getSingleGeometry(first->GetGeometry(), shapes);
                    for (const Geometries::Geometry* shape : shapes) {
                        const auto* polygon = dynamic_cast<const Geometries::Polygon*>(shape);
                        double theta = 0.0;
                        const StandardizeOutcome outcome = polygon != nullptr
                            ? standardizeAgainst(*polygon, *line, m_rotateAngleEpsilon, theta)
                            : StandardizeOutcome::kMissed;
                        if (outcome == StandardizeOutcome::kMissed)
                            continue;
                        if (outcome == StandardizeOutcome::kTurned) {
                            turned = line->clone();
                            const Point middle
                                = GeometryAlgorithm::cacPointOnLineString(line, 0.5, GeometryAlgorithm::GeoALG_ZERO);
                            rotateLine(*turned, middle, theta);
                        }
                        break;
                    }
                }
                for (StoreCore::Feature* polygon : polygons)
                    StoreCore::Feature::DestroyFeature(polygon);
                // A part nothing turns is written as it stands, also when its
                // polygon could not be read or does not meet it.
                if (turned != nullptr)
                    writer.addPart(*feature, p, turned);
                else if (!writer.keepPart(*feature, p, parts.size(), *line))
                    return false;
            }
            return true;
        });
    return visited && writer.flush();
}

} // namespace CartoKernel
} // namespace Vel
