#include "../support/FeatureBlocks.h"

#include <CartoOps/building/LineRotate.h>

#include "LineRotationSupport.h"

#include <CartoOps/support/VertexIndex.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace {

const char* const kLineRotateOperation = "line rotation";

typedef Algorithm::RTree<std::uint64_t> RoadVertexIndex;

// The foot of p on the segment (i, i + 1) of the line, when it lies on it.
bool lineRotateFootOn(const LineString& line, std::size_t i, const Point& p, Point& foot)
{
    const Point& from = line.getPoint(i);
    const Point& to = line.getPoint(i + 1);
    GeometryAlgorithm::cacPrjPoint2Line(from, to, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    return GeometryAlgorithm::checkPointOnLine(from, to, foot, GeometryAlgorithm::GeoALG_ZERO);
}

// One road line near a building line part: its squared distance from the
// base point, its vertex or segment index, and where it came from.
struct LineRotateCandidate {
    double distance = 0.0;
    std::size_t index = 0;
    int fid = 0;
    std::size_t part = 0;
    const LineString* road = nullptr;
};

// The segment to align with: the first candidate, nearest first, with a
// segment around its nearest vertex that holds the base point's foot.
bool chooseRoadSegment(const Point& base, const std::vector<LineRotateCandidate>& candidates, std::size_t& position,
    std::size_t& segment)
{
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const LineString& road = *candidates[k].road;
        const std::size_t e = candidates[k].index;
        const std::size_t n = road.getPointsCount();
        if (n < 2)
            continue;
        std::vector<std::size_t> tries;
        if (e + 1 >= n) {
            tries.push_back(n - 2);
            if (n - 1 != 1)
                tries.push_back(n - 3);
        } else if (e == 0) {
            tries.push_back(0);
            if (n != 2)
                tries.push_back(1);
        } else {
            tries.push_back(e - 1);
            tries.push_back(e);
            if (e - 1 > 0)
                tries.push_back(e - 2);
            if (e + 1 <= n - 2)
                tries.push_back(e + 1);
        }
        for (std::size_t first : tries) {
            Point foot;
            if (first + 1 < n && lineRotateFootOn(road, first, base, foot)) {
                position = k;
                segment = first;
                return true;
            }
        }
    }
    return false;
}

// A road feature kept for a call: its line parts and their vertex indexes.
struct LineRotateRoad {
    explicit LineRotateRoad(StoreCore::Feature* read) : feature(read, &StoreCore::Feature::DestroyFeature)
    {
        if (feature->GetGeometry() == nullptr)
            return;
        Geometries::GeoVectorT<const Geometries::Geometry*> all;
        Algorithm::GeometryUtil::getSingleGeometry(feature->GetGeometry(), all);
        for (const Geometries::Geometry* part : all) {
            const auto* line = dynamic_cast<const LineString*>(part);
            if (line == nullptr || line->getPointsCount() == 0)
                continue;
            parts.push_back(line);
            vertices.emplace_back(new RoadVertexIndex());
            collectLineStringCoordinates(line, *vertices.back());
        }
    }
    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> feature;
    std::vector<const LineString*> parts;
    std::vector<std::unique_ptr<RoadVertexIndex>> vertices;
};

} // namespace

LineRotate* LineRotate::create()
{
    return new (std::nothrow) LineRotate();
}

void LineRotate::destroy(LineRotate*& op)
{
    delete op;
    op = nullptr;
}

void perpendicularRotationAngle(double a, double b, double c, double* out)
{
    const auto onAxis = [](double angle) {
        return angle == 0.0 || angle == M_PI / 2.0 || angle == M_PI || angle == 3.0 * M_PI / 2.0;
    };
    if (out == nullptr || onAxis(a) || onAxis(b))
        return;
    double delta = std::fmod(b - a, M_PI);
    if (delta < 0.0)
        delta += M_PI;
    const double e = M_PI / 2.0 - c;
    *out = delta < M_PI / 2.0 ? 2.0 * M_PI - e : e;
}

bool findNearestRoadVertex(const Point& base, const LineString* road, double step, double& distance,
    std::size_t& index, RoadVertexIndex* vertices)
{
    if (road == nullptr)
        return false;
    const std::size_t n = road->getPointsCount();
    if (n == 0)
        return false;
    std::unique_ptr<RoadVertexIndex> local;
    if (vertices == nullptr) {
        local.reset(new RoadVertexIndex());
        collectLineStringCoordinates(road, *local);
        vertices = local.get();
    }
    std::vector<std::uint64_t> found;
    if (step > 0.0) {
        const Geometries::Envelope whole = road->getEnvelope();
        double grown = step;
        for (int round = 2;; ++round) {
            const double low[2] = {base.getX() - grown, base.getY() - grown};
            const double high[2] = {base.getX() + grown, base.getY() + grown};
            found = vertices->searchRect(low, high);
            // Once the window holds the whole road every vertex is in it.
            const bool coversRoad = low[0] <= whole.getMinX() && low[1] <= whole.getMinY()
                && high[0] >= whole.getMaxX() && high[1] >= whole.getMaxY();
            if (!found.empty() || coversRoad || !std::isfinite(grown))
                break;
            grown += round * step;
        }
    }
    if (found.empty()) {
        found.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            found[i] = i;
    }
    // Ties go to the lowest vertex index, whatever order the index gives.
    std::sort(found.begin(), found.end());
    std::size_t q = static_cast<std::size_t>(found.front());
    double best = GeometryAlgorithm::cacPtDist(base, road->getPoint(q), false);
    for (std::uint64_t id : found) {
        const double d = GeometryAlgorithm::cacPtDist(base, road->getPoint(id), false);
        if (d < best) {
            best = d;
            q = static_cast<std::size_t>(id);
        }
    }
    distance = best;
    index = q;
    if (n < 2)
        return true;
    Point foot;
    if (q == 0) {
        if (lineRotateFootOn(*road, 0, base, foot))
            distance = GeometryAlgorithm::cacPtDist(base, foot, false);
    } else if (q + 1 == n) {
        if (lineRotateFootOn(*road, q - 1, base, foot))
            distance = GeometryAlgorithm::cacPtDist(base, foot, false);
    } else if (lineRotateFootOn(*road, q - 1, base, foot)) {
        distance = GeometryAlgorithm::cacPtDist(base, foot, false);
        index = q - 1;
    } else if (lineRotateFootOn(*road, q, base, foot)) {
        distance = GeometryAlgorithm::cacPtDist(base, foot, false);
    }
    return true;
}

bool LineRotate::process()
{
    if (!m_layers.check(kLineRotateOperation))
        return false;
    if ((m_basePointMode & (kBaseStartPoint | kBaseMiddlePoint)) == 0)
        return StoreCore::LastError::fail(kLineRotateOperation,
            "base point mode " + std::to_string(m_basePointMode) + " names neither the start nor the middle point");

    LineTurnWriter writer(m_layers.result, m_layers.lines->GetFeatureSchema());
    std::map<int, std::unique_ptr<LineRotateRoad>> roadCache;

    const bool visited = visitFeatureParts(m_layers.lines,
        [&](StoreCore::Feature& source, const Geometries::GeoVectorT<const Geometries::Geometry*>& parts) {
            StoreCore::Feature* feature = &source;
            for (std::size_t p = 0; p < parts.size(); ++p) {
                const auto* line = dynamic_cast<const LineString*>(parts[p]);
                if (line == nullptr || line->getPointsCount() < 2)
                    continue;
                Geometries::Envelope window = line->getEnvelope();
                window.expandBy(m_bufferDistance, m_bufferDistance);
                std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> box(window.toPolygon());
                StoreCore::StoreCoreVectorT<int> near = StoreTools::DataStoreFilter::spatialFilterQuery(
                    m_layers.reference, box.get(), StoreCore::SpatialOperations_Intersects, false);
                if (near.size() == 0) {
                    if (!writer.keepPart(*feature, p, parts.size(), *line))
                        return false;
                    continue;
                }
                const std::size_t count = line->getPointsCount();
                Point base;
                if (count > 2)
                    base = line->getPoint(1);
                else if ((m_basePointMode & kBaseStartPoint) != 0)
                    base = line->getStart();
                else
                    base = GeometryAlgorithm::cacPointOnLineString(line, 0.5, GeometryAlgorithm::GeoALG_ZERO);

                // Roads met once are kept for the call with their vertex
                // indexes: neighbouring building lines ask for the same ones.
                StoreCore::StoreCoreVectorT<int> missing;
                for (int fid : near)
                    if (roadCache.find(fid) == roadCache.end())
                        missing.push_back(fid);
                if (missing.size() > 0) {
                    StoreCore::StoreCoreVectorT<StoreCore::Feature*> fetched;
                    m_layers.reference->GetFeature(missing, fetched);
                    for (StoreCore::Feature* road : fetched)
                        if (road != nullptr)
                            roadCache[road->FID()].reset(new LineRotateRoad(road));
                }
                std::vector<LineRotateCandidate> candidates;
                bool anyRoad = false;
                for (int fid : near) {
                    const auto cached = roadCache.find(fid);
                    if (cached == roadCache.end())
                        continue;
                    anyRoad = true;
                    LineRotateRoad& road = *cached->second;
                    for (std::size_t k = 0; k < road.parts.size(); ++k) {
                        const LineString* part = road.parts[k];
                        LineRotateCandidate candidate;
                        if (!findNearestRoadVertex(base, part, m_bufferDistance, candidate.distance, candidate.index,
                                road.vertices[k].get()))
                            continue;
                        candidate.fid = fid;
                        candidate.part = k;
                        candidate.road = part;
                        candidates.push_back(candidate);
                    }
                }
                // Equal distances keep the order of the road FIDs and parts.
                std::stable_sort(candidates.begin(), candidates.end(),
                    [](const LineRotateCandidate& x, const LineRotateCandidate& y) { return x.distance < y.distance; });
                std::size_t position = 0;
                std::size_t segment = 0;
                const bool chosen = !candidates.empty() && chooseRoadSegment(base, candidates, position, segment);
                LineString* turned = nullptr;
                if (chosen) {
                    const LineString& road = *candidates[position].road;
                    const Point& from = road.getPoint(segment);
                    const Point& to = road.getPoint(segment + 1);
                    Point m = line->getStart();
                    Point h = line->getPoint(1);
                    if (count > 2) {
                        m = line->getPoint(1);
                        const double firstEdge = GeometryAlgorithm::cacPtDist(line->getPoint(0), m, false);
                        const double secondEdge = GeometryAlgorithm::cacPtDist(m, line->getPoint(2), false);
                        h = firstEdge > secondEdge ? line->getPoint(0) : line->getPoint(2);
                    }
                    const LineTurn turn = lineTurnAgainst(m, h, from, to);
                    double theta = 0.0;
                    if (turn.c <= m_angleThreshold)
                        theta = parallelRotation(turn);
                    else
                        perpendicularRotationAngle(turn.a, turn.b, turn.c, &theta);
                    const Point centre = (m_basePointMode & kBaseMiddlePoint) != 0 ? base : line->getStart();
                    turned = line->clone();
                    rotateLine(*turned, centre, theta);
                }
                if (!anyRoad) {
                    if (!writer.keepPart(*feature, p, parts.size(), *line))
                        return false;
                    continue;
                }
                writer.addPart(*feature, p, turned != nullptr ? turned : line->clone());
            }
            return true;
        });
    return visited && writer.flush();
}

} // namespace CartoKernel
} // namespace Vel
