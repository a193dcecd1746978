#pragma once

// The conflict metric of the displacement tests: a source vertex is in
// conflict when it lies closer than its restrict arc's conflict distance to
// a restrict line, not counting vertices within that distance of a node
// shared with a restrict line (crossings stay crossings).

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <string>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace ConflictTestSupport {

inline double conflictPointSegmentDistance(const Vel::Geometries::Point& p, const Vel::Geometries::Point& a,
                                           const Vel::Geometries::Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    const double x = a.getX() + t * dx - p.getX();
    const double y = a.getY() + t * dy - p.getY();
    return std::sqrt(x * x + y * y);
}

// The points of the nodes that a source arc shares with a restrict arc.
inline std::vector<Vel::Geometries::Point> conflictSharedNodes(Vel::Algorithm::Topology* topology, int restrictLayer)
{
    std::vector<Vel::Geometries::Point> shared;
    for (Vel::Algorithm::TopoNode* node : topology->getTopoNodes()) {
        if (node == nullptr)
            continue;
        bool source = false;
        bool restrict = false;
        for (const Vel::Algorithm::TopoArc* spoke : node->getArcSpokes())
            (Vel::RefineOps::isArcNotInLayer(spoke, restrictLayer) ? source : restrict) = true;
        if (source && restrict)
            shared.push_back(node->getPoint());
    }
    return shared;
}

// The conflicting source vertices of the solver's topology (after a driver
// has built its working data). The restrict arcs and the shared nodes are
// found through R-trees, so tiled data counts in time.
inline std::size_t conflictCount(const Vel::RefineOps::PolylineConflictSolver& solver)
{
    Vel::Algorithm::Topology* topology = solver.getTopology();
    if (topology == nullptr)
        return 0;
    const int restrictLayer = solver.getRestrictLayerID();
    const std::vector<Vel::Geometries::Point> shared = conflictSharedNodes(topology, restrictLayer);
    Vel::Algorithm::RTree<std::size_t> sharedIndex;
    for (std::size_t k = 0; k < shared.size(); ++k) {
        const double at[2] = {shared[k].getX(), shared[k].getY()};
        sharedIndex.insertRect(at, at, k);
    }
    const auto& restricts = solver.getRestrictArcs();
    std::vector<double> distances;
    Vel::Algorithm::RTree<std::size_t> restrictIndex;
    for (std::size_t r = 0; r < restricts.size(); ++r) {
        const double distance = solver.getRestrictArcDistance(restricts[r]);
        distances.push_back(distance);
        const Vel::Geometries::Envelope box = restricts[r]->getEnvelope();
        const double low[2] = {box.getMinX() - distance, box.getMinY() - distance};
        const double high[2] = {box.getMaxX() + distance, box.getMaxY() + distance};
        restrictIndex.insertRect(low, high, r);
    }
    std::size_t count = 0;
    std::vector<std::size_t> found;
    std::vector<std::size_t> near;
    for (Vel::Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || !Vel::RefineOps::isArcNotInLayer(arc, restrictLayer))
            continue;
        for (const Vel::Geometries::Point& p : arc->getLineString()->getPoints()) {
            const double at[2] = {p.getX(), p.getY()};
            found.clear();
            restrictIndex.searchRect(at, at, found);
            for (std::size_t r : found) {
                const double distance = distances[r];
                const double low[2] = {p.getX() - distance, p.getY() - distance};
                const double high[2] = {p.getX() + distance, p.getY() + distance};
                near.clear();
                sharedIndex.searchRect(low, high, near);
                bool nearShared = false;
                for (std::size_t k : near)
                    nearShared = nearShared || Vel::Geometries::Point::Distance(p, shared[k], true) < distance;
                if (nearShared)
                    continue;
                bool close = false;
                const auto& points = restricts[r]->getLineString()->getPoints();
                for (std::size_t k = 0; k + 1 < points.size() && !close; ++k)
                    close = conflictPointSegmentDistance(p, points[k], points[k + 1]) < distance;
                if (close) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

// An operator made by its static create, released by its static destroy.
template <class Operator>
struct ConflictDestroy {
    void operator()(Operator* op) const { Operator::destroy(op); }
};
template <class Operator>
using ConflictOperatorPtr = std::unique_ptr<Operator, ConflictDestroy<Operator>>;

// One written feature of the point solvers' outputs, in store order: its
// FID, its point (NaN for another geometry type), the geometry type and the
// texts of the named fields ("" for no value or no field).
struct ConflictRow {
    int fid = -1;
    double x = 0.0;
    double y = 0.0;
    int type = -1;
    std::vector<std::string> texts;
};

inline std::vector<ConflictRow> conflictRowsOf(Vel::StoreCore::DataStore* store, const std::vector<std::string>& fields)
{
    std::vector<ConflictRow> rows;
    std::vector<int> indexes;
    for (const std::string& field : fields)
        indexes.push_back(store->GetFeatureSchema()->GetFieldIndex(field.c_str()));
    store->ResetReading();
    while (Vel::StoreCore::Feature* feature = store->GetNextFeature()) {
        ConflictRow row;
        row.fid = feature->FID();
        const Vel::Geometries::Geometry* g = feature->GetGeometry();
        row.type = g != nullptr ? static_cast<int>(g->getGeometryType()) : -1;
        if (g != nullptr && g->getGeometryType() == Vel::Geometries::GeometryType_Point) {
            row.x = static_cast<const Vel::Geometries::Point*>(g)->getX();
            row.y = static_cast<const Vel::Geometries::Point*>(g)->getY();
        } else {
            row.x = row.y = std::nan("");
        }
        for (int index : indexes) {
            std::string text;
            if (index >= 0 && feature->Attributemap().find(index)) {
                const char* value = feature->Attributemap().at(index).toString();
                text = value != nullptr ? value : "";
            }
            row.texts.push_back(text);
        }
        rows.push_back(row);
        Vel::StoreCore::Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return rows;
}

// Pairs of the axis-parallel boxes (half sizes hx, hy round the points)
// whose interiors overlap.
inline std::size_t conflictBoxOverlaps(const std::vector<ConflictRow>& rows, double hx, double hy)
{
    Vel::Algorithm::RTree<std::size_t> index;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const double low[2] = {rows[k].x - hx, rows[k].y - hy};
        const double high[2] = {rows[k].x + hx, rows[k].y + hy};
        index.insertRect(low, high, k);
    }
    std::size_t pairs = 0;
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const double low[2] = {rows[k].x - hx, rows[k].y - hy};
        const double high[2] = {rows[k].x + hx, rows[k].y + hy};
        found.clear();
        index.searchRect(low, high, found);
        for (std::size_t j : found)
            if (j > k && std::fabs(rows[j].x - rows[k].x) < 2 * hx && std::fabs(rows[j].y - rows[k].y) < 2 * hy)
                ++pairs;
    }
    return pairs;
}

// The highest rank an arc stands for: its own layer id or a shared
// feature's (layer ids are ranks, highest first).
inline int conflictArcRank(const Vel::Algorithm::TopoArc* arc)
{
    int rank = arc->getLayerID();
    const auto& common = arc->getCommonFIDs();
    for (std::size_t k = 0; k + 1 < common.size(); k += 2)
        rank = std::min(rank, common[k]);
    return rank;
}

// The conflicts of ranked road layers: vertices of a road closer to a
// segment of a higher-ranked road than pairDistance(higher, lower), not
// counting vertices within that distance of a node where a road of that
// higher rank meets a lower-ranked one (a junction stays a junction).
template <class PairDistance>
std::size_t rankedConflictCount(Vel::Algorithm::Topology* topology, int ranks, PairDistance pairDistance)
{
    struct Segment {
        Vel::Geometries::Point a;
        Vel::Geometries::Point b;
        int rank;
    };
    double reach = 0.0;
    for (int higher = 0; higher < ranks; ++higher)
        for (int lower = higher + 1; lower < ranks; ++lower)
            reach = std::max(reach, pairDistance(higher, lower));
    std::vector<Segment> segments;
    Vel::Algorithm::RTree<std::size_t> segmentIndex;
    for (const Vel::Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        const int rank = conflictArcRank(arc);
        for (std::size_t k = 0; k + 1 < arc->getPointsCount(); ++k) {
            const Vel::Geometries::Point& a = arc->getPoint(k);
            const Vel::Geometries::Point& b = arc->getPoint(k + 1);
            const double low[2] = {std::min(a.getX(), b.getX()) - reach, std::min(a.getY(), b.getY()) - reach};
            const double high[2] = {std::max(a.getX(), b.getX()) + reach, std::max(a.getY(), b.getY()) + reach};
            segmentIndex.insertRect(low, high, segments.size());
            segments.push_back({a, b, rank});
        }
    }
    // Junction nodes with the highest rank meeting there.
    std::vector<std::pair<Vel::Geometries::Point, int>> junctions;
    Vel::Algorithm::RTree<std::size_t> junctionIndex;
    for (const Vel::Algorithm::TopoNode* node : topology->getTopoNodes()) {
        int low = ranks;
        int high = -1;
        for (const Vel::Algorithm::TopoArc* spoke : node->getArcSpokes()) {
            low = std::min(low, conflictArcRank(spoke));
            high = std::max(high, conflictArcRank(spoke));
        }
        if (low >= high)
            continue;
        const double at[2] = {node->getPoint().getX(), node->getPoint().getY()};
        junctionIndex.insertRect(at, at, junctions.size());
        junctions.emplace_back(node->getPoint(), low);
    }
    std::size_t count = 0;
    std::vector<std::size_t> found;
    std::vector<std::size_t> near;
    for (const Vel::Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        const int rank = conflictArcRank(arc);
        for (const Vel::Geometries::Point& p : arc->getLineString()->getPoints()) {
            const double at[2] = {p.getX(), p.getY()};
            found.clear();
            segmentIndex.searchRect(at, at, found);
            bool conflict = false;
            for (std::size_t k = 0; k < found.size() && !conflict; ++k) {
                const Segment& s = segments[found[k]];
                if (s.rank >= rank)
                    continue;
                const double d = pairDistance(s.rank, rank);
                if (conflictPointSegmentDistance(p, s.a, s.b) >= d)
                    continue;
                const double low[2] = {p.getX() - d, p.getY() - d};
                const double high[2] = {p.getX() + d, p.getY() + d};
                near.clear();
                junctionIndex.searchRect(low, high, near);
                bool atJunction = false;
                for (std::size_t j : near)
                    atJunction = atJunction
                        || (junctions[j].second <= s.rank
                            && Vel::Geometries::Point::Distance(p, junctions[j].first, true) < d);
                conflict = !atJunction;
            }
            count += conflict ? 1 : 0;
        }
    }
    return count;
}

} // namespace ConflictTestSupport
