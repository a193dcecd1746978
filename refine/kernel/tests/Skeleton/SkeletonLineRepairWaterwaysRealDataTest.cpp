// The skeleton line repair on the Liechtenstein waterways united and
// buffered by 10 m, with only the longest OSM line of each buffer as the
// skeleton line: branch length 30 m, the default mode 7, once through the
// branch-skeleton loop and once through the optimiser-driven branch pass.
// The other waterways of a buffer are left out; the repaired network has to
// come near the middle of the long ones. Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "SkeletonRealDataSupport.h"
#include "SkeletonRepairData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::OwnedGeometry;
using namespace SkeletonRepairData;

constexpr int kWaterwaysRepairPolygonLayer = 2;
constexpr int kWaterwaysRepairLineLayer = 1;
constexpr double kWaterwaysRepairBranchLength = 30.0;
// Left-out waterways at least this long are the ones the network must reach.
constexpr double kWaterwaysRepairLongLine = 200.0;
// How near the network must pass to a left-out waterway's midpoint.
constexpr double kWaterwaysRepairReach = 10.0;
constexpr double kWaterwaysRepairShare = 0.9;
#if defined(VEL_SKELETON_DATA_SANITIZED)
// The sanitizer build cuts the waterways to a fixed 6 x 8 km window round
// the middle of the country before the union and buffer (8 long waterways
// are left out there): the Rhine's buffer alone takes many seconds.
constexpr bool kWaterwaysRepairWindowed = true;
#else
constexpr bool kWaterwaysRepairWindowed = false;
#endif
const Geometries::Envelope kWaterwaysRepairWindow(536000.0, 5218000.0, 542000.0, 5226000.0);

// One buffer with its input line (the longest waterway in it) and the
// midpoints of the long waterways left out.
struct WaterwaysRepairBuffer {
    const Geometries::Polygon* polygon = nullptr;
    const Geometries::LineString* input = nullptr;
    int inputFid = -1;
    std::vector<Geometries::Point> leftOutMidpoints;
};

struct WaterwaysRepairInputs {
    RepairDataSet data;
    std::vector<WaterwaysRepairBuffer> buffers;
};

// The point half way along the line.
Geometries::Point waterwaysRepairMidpoint(const Geometries::LineString* line)
{
    double rest = line->getLength() / 2.0;
    for (std::size_t i = 1; i < line->getPointsCount(); ++i) {
        const Geometries::Point& a = line->getPoint(i - 1);
        const Geometries::Point& b = line->getPoint(i);
        const double length = std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
        if (length > 0.0 && rest <= length) {
            const double t = rest / length;
            return Geometries::Point(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
        }
        rest -= length;
    }
    return line->getPoint(line->getPointsCount() - 1);
}

const WaterwaysRepairInputs& waterwaysRepairInputs()
{
    static const WaterwaysRepairInputs inputs = [] {
        WaterwaysRepairInputs out;
        out.data = repairDataLoad(KernelTest::sharedDataFolder("liechtenstein"),
                                  kWaterwaysRepairWindowed ? &kWaterwaysRepairWindow : nullptr);
        if (!out.data.present)
            return out;
        ArcSnapTest::GeosContext geos;
        for (const OwnedGeometry& buffer : out.data.buffers) {
            const auto* polygon = static_cast<const Geometries::Polygon*>(buffer.get());
            const std::vector<int> inside = repairDataLinesIn(geos, out.data, polygon);
            if (inside.empty())
                continue;
            WaterwaysRepairBuffer entry;
            entry.polygon = polygon;
            double longest = -1.0;
            for (int i : inside) {
                const auto* line = static_cast<const Geometries::LineString*>(out.data.lines[i].get());
                if (line->getLength() > longest) {
                    longest = line->getLength();
                    entry.input = line;
                    entry.inputFid = i;
                }
            }
            for (int i : inside) {
                const auto* line = static_cast<const Geometries::LineString*>(out.data.lines[i].get());
                if (i != entry.inputFid && line->getLength() > kWaterwaysRepairLongLine)
                    entry.leftOutMidpoints.push_back(waterwaysRepairMidpoint(line));
            }
            out.buffers.push_back(entry);
        }
        return out;
    }();
    return inputs;
}

// How many of the buffer's left-out midpoints lie within reach of the lines.
std::size_t waterwaysRepairReached(const ArcSnapTest::GeosContext& geos, const WaterwaysRepairBuffer& buffer,
                                   const std::vector<const Geometries::LineString*>& lines)
{
    GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> parts;
    for (const Geometries::LineString* line : lines)
        parts.push_back(geos.line(line));
    GEOSGeometry* network =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
    std::size_t reached = 0;
    for (const Geometries::Point& p : buffer.leftOutMidpoints) {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, p.getX(), p.getY());
        double distance = 0.0;
        if (GEOSDistance_r(h, point, network, &distance) == 1 && distance <= kWaterwaysRepairReach)
            ++reached;
        GEOSGeom_destroy_r(h, point);
    }
    GEOSGeom_destroy_r(h, network);
    return reached;
}

TEST(SkeletonLineRepairWaterwaysRealData, RepairedNetworkStaysInsideKeepsTheInputIdAndReachesLeftOutWaterways)
{
    const WaterwaysRepairInputs& inputs = waterwaysRepairInputs();
    if (!inputs.data.present)
        GTEST_SKIP() << "no Liechtenstein waterways";
    ASSERT_FALSE(inputs.buffers.empty());
    ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();

    std::size_t leftOut = 0;
    std::size_t reachedByInput = 0;
    for (const WaterwaysRepairBuffer& buffer : inputs.buffers) {
        leftOut += buffer.leftOutMidpoints.size();
        reachedByInput += waterwaysRepairReached(geos, buffer, {buffer.input});
    }
    ASSERT_GT(leftOut, 0u);

    struct Setting {
        bool branchIterator;
        const char* name;
    };
    const Setting settings[] = {{true, "branch-skeleton loop"}, {false, "optimiser branch pass"}};
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        std::size_t reached = 0;
        std::size_t results = 0;
        for (std::size_t b = 0; b < inputs.buffers.size(); ++b) {
            const WaterwaysRepairBuffer& buffer = inputs.buffers[b];
            SkeletonLineRepair repair;
            repair.setFuzzyTolerance(1e-6);
            repair.setBranchLength(kWaterwaysRepairBranchLength);
            repair.setProcessMode(7);
            repair.setBranchIterator(setting.branchIterator);
            repair.setSourcePolygon(buffer.polygon, kWaterwaysRepairPolygonLayer, 100000);
            repair.addSkeletonLine(buffer.input, kWaterwaysRepairLineLayer, buffer.inputFid);
            EXPECT_TRUE(repair.process()) << "buffer " << b;

            GEOSGeometry* area = geos.polygon(buffer.polygon);
            GEOSGeometry* widened = GEOSBuffer_r(h, area, 1e-6, 8);
            const GEOSPreparedGeometry* cover = GEOSPrepare_r(h, widened);
            std::vector<const Geometries::LineString*> network{buffer.input};
            for (std::size_t r = 0; r < repair.getResLineCount(); ++r) {
                const Geometries::LineString* line = repair.getResLine(r);
                ASSERT_NE(line, nullptr);
                ASSERT_GE(line->getPointsCount(), 2u);
                network.push_back(line);
                GEOSGeometry* g = geos.line(line);
                EXPECT_EQ(GEOSPreparedCovers_r(h, cover, g), 1) << "buffer " << b << " line " << r;
                GEOSGeom_destroy_r(h, g);
                EXPECT_EQ(repair.getResLineLayerID(r), kWaterwaysRepairLineLayer) << "buffer " << b << " line " << r;
                EXPECT_EQ(repair.getResLineFID(r), buffer.inputFid) << "buffer " << b << " line " << r;
            }
            GEOSPreparedGeom_destroy_r(h, cover);
            GEOSGeom_destroy_r(h, widened);
            GEOSGeom_destroy_r(h, area);
            results += repair.getResLineCount();
            reached += waterwaysRepairReached(geos, buffer, network);
        }
        const double share = double(reached) / double(leftOut);
        std::printf("waterways repair (%s): %zu buffers, %zu result lines, %zu / %zu left-out midpoints reached "
                    "(%.1f%%; input lines alone %zu, %.1f%%)\n",
                    setting.name, inputs.buffers.size(), results, reached, leftOut, 100.0 * share, reachedByInput,
                    100.0 * double(reachedByInput) / double(leftOut));
        EXPECT_GE(share, kWaterwaysRepairShare);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
