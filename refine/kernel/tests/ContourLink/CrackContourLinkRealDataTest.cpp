// The crack linking on 20 m contours of an SRTM tile: every third open
// line and every third ring longer than 2 km cut into three pieces (a ring
// into two) by removing two 30 m stretches, linked with a buffer distance
// of 60 m.

#include <RefineKernel/ContourLink/CrackContourLink.h>

#include "ThreeWayCut.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_SRTM_CONTOURS) && defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#include "support/ShapeLayerReader.h"

#include <CartoKernel/index/GeometryRTree.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ContourLinkTest {
namespace {

using CartoKernel::GeometryRTree;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

// The lines that lie wholly in the tile's northern 15 km (a run over the
// whole tile takes over a minute; the benchmark does it), under the
// sanitizer its northern 8 km. Every third open line and every third ring
// longer than 2 km among them is cut.
#if defined(__SANITIZE_ADDRESS__)
const double kCrackRealNorth = 4759000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const double kCrackRealNorth = 4759000;
#else
const double kCrackRealNorth = 4752000;
#endif
#else
const double kCrackRealNorth = 4752000;
#endif
const std::size_t kCrackRealCutEvery = 3;

struct CrackRealLine {
    CutPath points;
    double elevation;
    int featureId;
};

struct CrackRealData {
    std::vector<CrackRealLine> lines;
    // The pieces of each cut line, as indices into lines.
    std::vector<std::vector<std::size_t>> cuts;
    // The cuts of rings, as indices into cuts.
    std::vector<std::size_t> ringCuts;
};

struct CrackRealBox {
    double minX, minY, maxX, maxY;
};

CrackRealBox crackRealBoxOf(const CutPath& path)
{
    CrackRealBox box{path[0].getX(), path[0].getY(), path[0].getX(), path[0].getY()};
    for (const Point& p : path) {
        box.minX = std::min(box.minX, p.getX());
        box.minY = std::min(box.minY, p.getY());
        box.maxX = std::max(box.maxX, p.getX());
        box.maxY = std::max(box.maxY, p.getY());
    }
    return box;
}

const CrackRealData& crackRealData()
{
    static CrackRealData data;
    static bool read = false;
    if (read)
        return data;
    read = true;
    KernelTest::ShapeLayerReader reader(VEL_TEST_SRTM_CONTOURS);
    if (!reader.isOpen())
        return data;
    std::vector<CrackRealLine> all;
    for (int i = 0; i < reader.count(); ++i) {
        const double elevation = reader.number(i, "ELEV");
        for (const KernelTest::OwnedGeometry& g : reader.linesOf(i)) {
            const LineString& line = static_cast<const LineString&>(*g);
            CutPath path(line.getPoints().begin(), line.getPoints().end());
            const CrackRealBox box = crackRealBoxOf(path);
            if (box.minY < kCrackRealNorth)
                continue;
            all.push_back({path, elevation, i});
        }
    }
    std::vector<std::size_t> cutLines;
    std::size_t longLines = 0;
    std::size_t longRings = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const CutPath& path = all[i].points;
        const bool open = !(path.front() == path.back());
        if (cutPathLength(path) > 2000 && (open ? longLines++ : longRings++) % kCrackRealCutEvery == 0)
            cutLines.push_back(i);
    }
    std::size_t nextCut = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::vector<CutPath> pieces;
        if (nextCut < cutLines.size() && cutLines[nextCut] == i) {
            ++nextCut;
            if (cutIntoThree(all[i].points, 30, pieces)) {
                std::vector<std::size_t> cut;
                for (CutPath& piece : pieces) {
                    cut.push_back(data.lines.size());
                    data.lines.push_back({piece, all[i].elevation, all[i].featureId});
                }
                if (all[i].points.front() == all[i].points.back())
                    data.ringCuts.push_back(data.cuts.size());
                data.cuts.push_back(cut);
                continue;
            }
        }
        data.lines.push_back(all[i]);
    }
    return data;
}

// Whether a line one interval (20 m) above or below comes within the
// buffer distance (60 m) of a vertex of the cut's pieces: only then can the
// linking find a neighbour to mend the cut along.
bool crackRealHasNeighbour(const CrackRealData& data, const std::vector<std::size_t>& cut)
{
    const double reach = 60;
    for (std::size_t piece : cut) {
        const CrackRealLine& line = data.lines[piece];
        CrackRealBox box = crackRealBoxOf(line.points);
        for (const CrackRealLine& other : data.lines) {
            if (std::fabs(std::fabs(other.elevation - line.elevation) - 20) > 1e-9)
                continue;
            const CrackRealBox near = crackRealBoxOf(other.points);
            if (near.minX > box.maxX + reach || near.maxX < box.minX - reach || near.minY > box.maxY + reach ||
                near.maxY < box.minY - reach)
                continue;
            for (const Point& p : line.points)
                for (std::size_t k = 0; k + 1 < other.points.size(); ++k) {
                    const Point& a = other.points[k];
                    const Point& b = other.points[k + 1];
                    const double dx = b.getX() - a.getX(), dy = b.getY() - a.getY();
                    const double l2 = dx * dx + dy * dy;
                    double t = l2 > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / l2 : 0;
                    t = std::max(0.0, std::min(1.0, t));
                    if (std::hypot(p.getX() - a.getX() - t * dx, p.getY() - a.getY() - t * dy) <= reach)
                        return true;
                }
        }
    }
    return false;
}

// One run on a fresh index: every line a clone in the index with (feature
// ID, layer 0). The result: each indexed line's points with its record and
// the kernel's elevation of it.
struct CrackRealResult {
    std::vector<CutPath> lines;
    std::vector<int> features;
    std::vector<double> elevations;
    std::vector<bool> hasElevation;
    std::set<std::size_t> removed;
    bool processed = false;
};

CrackRealResult crackRealRun(const CrackRealData& data)
{
    CrackRealResult result;
    GeometryRTree* index = GeometryRTree::create();
    CrackContourLink link;
    std::vector<LineString*> made;
    for (const CrackRealLine& line : data.lines) {
        Geometries::GeoVectorT<Point> points;
        for (const Point& p : line.points)
            points.push_back(p);
        LineString* g = Geometries::GeometryFactory::createLineString(points);
        made.push_back(g);
        index->insert(g, line.featureId, 0);
        link.addGeometryElevation(g, line.elevation);
    }
    link.setGeometryRTree(index);
    link.setProcessMode(CrackContourLink::kLinkPieces | CrackContourLink::kCloseRings |
                        CrackContourLink::kPartitionJoins);
    link.setContourInterval(20);
    link.setBufferDistance(60);
    result.processed = link.process();
    GeometryRTree::GeometryList held;
    index->search(held);
    const std::set<const Geometry*> heldSet(held.begin(), held.end());
    for (std::size_t i = 0; i < made.size(); ++i)
        if (heldSet.count(made[i]) == 0)
            result.removed.insert(i);
    for (Geometry* g : held) {
        const LineString* line = static_cast<const LineString*>(g);
        result.lines.emplace_back(line->getPoints().begin(), line->getPoints().end());
        int feature = -1, layer = -1;
        index->search(g, feature, layer);
        result.features.push_back(feature);
        double elevation = 0;
        result.hasElevation.push_back(link.getElevation(g, elevation));
        result.elevations.push_back(elevation);
    }
    link.reset();
    for (Geometry* g : held)
        Geometries::GeometryFactory::destoryGeometry(g);
    GeometryRTree::destroy(index);
    return result;
}

TEST(CrackContourLinkRealDataTest, CutContoursAreLinkedThroughTheirPieces)
{
    const CrackRealData& data = crackRealData();
    if (data.lines.empty())
        GTEST_SKIP() << "no contours";
    ASSERT_GE(data.cuts.size(), 3u);
    const CrackRealResult result = crackRealRun(data);
    EXPECT_TRUE(result.processed);

    // The elevation of each feature, from the source.
    std::map<int, double> featureElevation;
    for (const CrackRealLine& line : data.lines)
        featureElevation[line.featureId] = line.elevation;
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        ASSERT_TRUE(result.hasElevation[i]);
        ASSERT_EQ(featureElevation.count(result.features[i]), 1u);
        EXPECT_EQ(result.elevations[i], featureElevation[result.features[i]]);
    }

    // Every piece that left the index has both its ends on one indexed line.
    std::map<std::pair<double, double>, std::set<std::size_t>> linesAt;
    for (std::size_t i = 0; i < result.lines.size(); ++i)
        for (const Point& p : result.lines[i])
            linesAt[{p.getX(), p.getY()}].insert(i);
    std::size_t cutsJoined = 0;
    for (const std::vector<std::size_t>& cut : data.cuts) {
        bool all = true;
        for (std::size_t piece : cut) {
            if (result.removed.count(piece) == 0) {
                all = false;
                continue;
            }
            const CutPath& points = data.lines[piece].points;
            const auto& atStart = linesAt[{points.front().getX(), points.front().getY()}];
            const auto& atEnd = linesAt[{points.back().getX(), points.back().getY()}];
            std::vector<std::size_t> both;
            std::set_intersection(atStart.begin(), atStart.end(), atEnd.begin(), atEnd.end(),
                                  std::back_inserter(both));
            EXPECT_FALSE(both.empty()) << "a piece's ends are on no one line";
        }
        cutsJoined += all ? 1 : 0;
    }
    // Most cracks are mended; the rest are refused (a fill would meet
    // another line) and stay as they were cut.
    EXPECT_GT(cutsJoined * 2, data.cuts.size()) << cutsJoined << " of " << data.cuts.size();

    // A ring's two pieces are mended when one indexed ring runs through the
    // ends of both. Of the rings with a neighbour in reach a third at least
    // are; the others are refused: pieces along an open neighbour that
    // only runs along part of the ring leave the far crack to a fill that
    // meets other lines, two open lines beside one ring close neither, and
    // fills that would meet another line are not made.
    std::size_t ringsMended = 0;
    std::size_t ringsInReach = 0;
    for (std::size_t c : data.ringCuts) {
        if (!crackRealHasNeighbour(data, data.cuts[c]))
            continue;
        ++ringsInReach;
        std::set<std::size_t> holders;
        bool first = true;
        for (std::size_t piece : data.cuts[c]) {
            const CutPath& points = data.lines[piece].points;
            for (const Point* end : {&points.front(), &points.back()}) {
                const auto& at = linesAt[{end->getX(), end->getY()}];
                if (first) {
                    holders = at;
                    first = false;
                    continue;
                }
                std::set<std::size_t> kept;
                std::set_intersection(holders.begin(), holders.end(), at.begin(), at.end(),
                                      std::inserter(kept, kept.begin()));
                holders.swap(kept);
            }
        }
        bool closed = false;
        for (std::size_t h : holders)
            closed = closed || result.lines[h].front() == result.lines[h].back();
        ringsMended += closed ? 1 : 0;
    }
    ASSERT_GE(ringsInReach, 3u);
    EXPECT_GE(ringsMended * 3, ringsInReach) << ringsMended << " of " << ringsInReach << " rings in reach";
    RecordProperty("cuts", static_cast<int>(data.cuts.size()));
    RecordProperty("cuts_joined", static_cast<int>(cutsJoined));
    RecordProperty("ring_cuts", static_cast<int>(data.ringCuts.size()));
    RecordProperty("ring_cuts_in_reach", static_cast<int>(ringsInReach));
    RecordProperty("rings_mended", static_cast<int>(ringsMended));

    // No line crosses another.
    ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> shapes;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        shapes.push_back(geos.line(std::vector<Point>(result.lines[i].begin(), result.lines[i].end())));
        GEOSSTRtree_insert_r(h, tree, shapes.back(), reinterpret_cast<void*>(i));
    }
    std::size_t crossings = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        struct Visit {
            GEOSContextHandle_t h;
            const std::vector<GEOSGeometry*>* shapes;
            std::size_t self;
            std::size_t* crossings;
        } visit{h, &shapes, i, &crossings};
        GEOSSTRtree_query_r(h, tree, shapes[i],
                            [](void* item, void* userdata) {
                                Visit& v = *static_cast<Visit*>(userdata);
                                const std::size_t j = reinterpret_cast<std::size_t>(item);
                                if (j > v.self && GEOSIntersects_r(v.h, (*v.shapes)[v.self], (*v.shapes)[j]) == 1)
                                    ++*v.crossings;
                            },
                            &visit);
    }
    EXPECT_EQ(crossings, 0u);
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* g : shapes)
        GEOSGeom_destroy_r(h, g);

    // A rerun on a fresh index gives the same lines with the same records.
    const CrackRealResult again = crackRealRun(data);
    EXPECT_EQ(again.lines, result.lines);
    EXPECT_EQ(again.features, result.features);
}

} // namespace
} // namespace ContourLinkTest
} // namespace RefineKernel
} // namespace Vel

#endif
