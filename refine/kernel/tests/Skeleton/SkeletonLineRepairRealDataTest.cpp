// The skeleton line repair on the Liechtenstein waterways united and
// buffered by 10 m, with the OSM lines in each buffer, cut every 200 m, as
// skeleton lines: modes 1 and 7, 7 with a 1 m simplification and 15 (end
// adjustment too). Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "SkeletonRealDataSupport.h"
#include "SkeletonRepairData.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::OwnedGeometry;
using namespace SkeletonRepairData;

// The layer numbers differ so that the check on each result's layer can tell a line that took the
// skeleton lines' layer from one that took the polygon's.
constexpr int kLineRepairDataPolygonLayer = 2;
constexpr int kLineRepairDataLineLayer = 1;
#if defined(VEL_SKELETON_DATA_SANITIZED)
// The sanitizer build takes the buffers of at most this many line pieces.
constexpr std::size_t kLineRepairDataPieceLimit = 50;
#else
// The largest std::size_t value, so the size comparison in the test skips no buffer here.
constexpr std::size_t kLineRepairDataPieceLimit = ~std::size_t(0);
#endif

const RepairDataSet& lineRepairDataShared()
{
    // A function-local static: the data is loaded on the first call and every later call gets the
    // same object.
    static const RepairDataSet data = repairDataLoad(KernelTest::sharedDataFolder("liechtenstein"));
    return data;
}

// Line ends strictly inside the polygon that meet no other line, counted on
// a topology of the lines alone.
std::size_t lineRepairDataDanglingEnds(const ArcSnapTest::GeosContext& geos, const GEOSPreparedGeometry* prepared,
                                       const std::vector<const Geometries::LineString*>& lines)
{
    Algorithm::Topology* topology = Algorithm::Topology::createTopology();
    topology->setFuzzyTolerance(1e-6);
    for (std::size_t i = 0; i < lines.size(); ++i)
        topology->addGeometry(lines[i], static_cast<int>(i), kLineRepairDataLineLayer, 0, -1);
    // Nodes and their spokes are read only after this call, once all lines are in, so ends that
    // meet within the tolerance can count as one node.
    topology->dealNodeArcTopology(0x3F);
    std::size_t count = 0;
    for (Algorithm::TopoNode* n : topology->getTopoNodes()) {
        // One spoke means a free end. Where two lines touch, the node has two or more and is
        // passed over; a gap cut into a line leaves two such free ends.
        if (!n || n->getArcSpokeSize() != 1)
            continue;
        const Algorithm::TopoArc* s = n->getSpoke(0);
        // An arc that starts and ends at the same node is a closed ring and has no free end.
        if (s->getStartNode() == s->getEndNode())
            continue;
        GEOSGeometry* g = GEOSGeom_createPointFromXY_r(geos.handle(), n->getPoint().getX(), n->getPoint().getY());
        // Proper containment excludes the boundary, so a line that stops on the outline is not
        // dangling. GEOS returns 2 on an exception, hence the comparison with 1 instead of adding
        // the result itself.
        count += GEOSPreparedContainsProperly_r(geos.handle(), prepared, g) == 1;
        GEOSGeom_destroy_r(geos.handle(), g);
    }
    Algorithm::Topology::destroyTopology(topology);
    return count;
}

// Flattens each result line to layer, fid, x, y, x, y and so on: layer 1, fid 7 with points (0,0)
// and (5,0) gives {1, 7, 0, 0, 5, 0}. Comparing two such lists is exact and also depends on the
// order of the lines.
std::vector<std::vector<double>> lineRepairDataCoordinates(const SkeletonLineRepair& repair)
{
    std::vector<std::vector<double>> out;
    for (std::size_t r = 0; r < repair.getResLineCount(); ++r) {
        std::vector<double> line{double(repair.getResLineLayerID(r)), double(repair.getResLineFID(r))};
        for (const Geometries::Point& p : repair.getResLine(r)->getPoints()) {
            line.push_back(p.getX());
            line.push_back(p.getY());
        }
        out.push_back(line);
    }
    return out;
}

TEST(SkeletonLineRepairRealData, RepairedLinesStayInsideKeepTheirIdsAndCloseCuts)
{
    const RepairDataSet& data = lineRepairDataShared();
    if (!data.present)
        GTEST_SKIP() << "no Liechtenstein waterways";
    ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();
    std::size_t before = 0;
    // Slot 0 holds the totals of mode 1, slot 1 those of mode 7, both without simplification.
    std::size_t after[2] = {0, 0};
    std::size_t results[2] = {0, 0};
    std::size_t capped = 0;
    for (std::size_t b = 0; b < data.buffers.size(); ++b) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(data.buffers[b].get());
        const std::vector<int> inside = repairDataLinesIn(geos, data, polygon);
        std::vector<OwnedGeometry> pieces;
        // Runs parallel to pieces: pieceFids[p] is the index in data.lines of the line that piece
        // p was cut from, so pieces of one line share a fid.
        std::vector<int> pieceFids;
        for (int i : inside)
            for (OwnedGeometry& piece :
                 repairDataCut(static_cast<const Geometries::LineString*>(data.lines[i].get()), 200.0, 4.0)) {
                pieces.push_back(std::move(piece));
                pieceFids.push_back(i);
            }
        // This skip comes before any GEOS object is made, so nothing needs freeing here.
        if (pieces.empty() || pieces.size() > kLineRepairDataPieceLimit)
            continue;
        GEOSGeometry* area = geos.polygon(polygon);
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, area);
        // Widened by the same 1e-6 as the repair's fuzzy tolerance, so a result point that
        // rounding puts just past the outline still passes the cover check.
        GEOSGeometry* widened = GEOSBuffer_r(h, area, 1e-6, 8);
        const GEOSPreparedGeometry* cover = GEOSPrepare_r(h, widened);
        std::vector<const Geometries::LineString*> inputLines;
        for (const OwnedGeometry& piece : pieces)
            inputLines.push_back(static_cast<const Geometries::LineString*>(piece.get()));
        before += lineRepairDataDanglingEnds(geos, prepared, inputLines);

        struct Run {
            unsigned char mode;
            double epsilon;
        };
        // The modes are bit sets: 7 is 1+2+4, and 15 adds 8. Only the two runs with epsilon 0 feed
        // the totals; the others serve the checks on each line.
        const Run runs[] = {{1, 0.0}, {7, 0.0}, {7, 1.0}, {15, 1.0}};
        for (const Run& run : runs) {
            SkeletonLineRepair repair;
            repair.setFuzzyTolerance(1e-6);
            repair.setProcessMode(run.mode);
            repair.setSimplifyEpsilon(run.epsilon);
            repair.setSourcePolygon(polygon, kLineRepairDataPolygonLayer, 100000);
            for (std::size_t p = 0; p < pieces.size(); ++p)
                repair.addSkeletonLine(inputLines[p], kLineRepairDataLineLayer, pieceFids[p]);
            if (!repair.process())
                continue;
            // Starts from the input lines and gains the results, because an end counts as closed
            // only when both are in one topology. The added pointers belong to the repair, so they
            // must be used before its reset.
            std::vector<const Geometries::LineString*> together = inputLines;
            for (std::size_t r = 0; r < repair.getResLineCount(); ++r) {
                const Geometries::LineString* line = repair.getResLine(r);
                ASSERT_NE(line, nullptr);
                together.push_back(line);
                GEOSGeometry* g = geos.line(line);
                EXPECT_EQ(GEOSPreparedCovers_r(h, cover, g), 1) << "buffer " << b << " line " << r;
                if (run.epsilon > 0.0) {
                    EXPECT_EQ(GEOSisSimple_r(h, g), 1) << "buffer " << b << " line " << r;
                }
                GEOSGeom_destroy_r(h, g);
                EXPECT_EQ(repair.getResLineLayerID(r), kLineRepairDataLineLayer);
                // The fid must be one of the lines found in this buffer, not just any index of the
                // data set.
                EXPECT_TRUE(std::find(inside.begin(), inside.end(), repair.getResLineFID(r)) != inside.end());
            }
            // Matches messages such as "pass 1 stopped after 12 runs". The count is only printed,
            // so reaching the cap does not fail the test.
            for (const std::string& message : repair.getMessages())
                capped += message.find("stopped") != std::string::npos;
            if (run.epsilon == 0.0) {
                const int slot = run.mode == 1 ? 0 : 1;
                results[slot] += repair.getResLineCount();
                after[slot] += lineRepairDataDanglingEnds(geos, prepared, together);
            }
            if (run.mode == 7 && run.epsilon == 0.0) {
                // A second run gives the same lines.
                const auto first = lineRepairDataCoordinates(repair);
                // The first run's coordinates were copied out above, as reset drops the results.
                // Only the polygon and the lines are given again, not the mode, tolerance or
                // epsilon.
                repair.reset();
                repair.setSourcePolygon(polygon, kLineRepairDataPolygonLayer, 100000);
                for (std::size_t p = 0; p < pieces.size(); ++p)
                    repair.addSkeletonLine(inputLines[p], kLineRepairDataLineLayer, pieceFids[p]);
                ASSERT_TRUE(repair.process());
                EXPECT_EQ(lineRepairDataCoordinates(repair), first) << "buffer " << b;
            }
        }
        // A prepared geometry refers to the geometry it was made from, so each is destroyed before
        // its base.
        GEOSPreparedGeom_destroy_r(h, cover);
        GEOSGeom_destroy_r(h, widened);
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, area);
    }
    EXPECT_GT(results[0], 0u);
    // These compare sums over all buffers, so one buffer may gain free ends without failing. The
    // strict comparison also fails when no free end was found beforehand.
    EXPECT_LT(after[0], before);
    EXPECT_LT(after[1], before);
    std::printf("line repair: %zu / %zu result lines (modes 1 / 7), dangling inside ends %zu before, %zu / %zu "
                "after, %zu capped loops\n",
                results[0], results[1], before, after[0], after[1], capped);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
