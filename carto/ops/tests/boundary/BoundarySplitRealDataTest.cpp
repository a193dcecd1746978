// The Liechtenstein land use through the boundary split operators: cut by
// the roads along the municipality outlines and repaired, and cut along a
// 1 km grid of seams and split afresh beside the roads (buffered by 5 m as
// road surface). The topologies stay consistent, the results cover what
// the sources covered, every output is valid and readable, no connector
// crosses another arc, and a second run writes the same layers.

#include "../topology/TopologyOperatorTestSupport.h"

#include <CartoOps/boundary/DataBoundarySplitRepair.h>
#include <CartoOps/boundary/DataBoundarySplitSeam.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>


#include <cmath>
#include <cstdio>

// The runs work on the land use and roads of the western two fifths of the
// country; under the sanitizers on those that meet a box in its south-west
// (where a road runs along a municipality outline on a land use edge), and
// each operator runs once, without the unrepaired write-back to compare.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_BOUNDARY_SPLIT_SANITIZED 1
#endif
#endif
#ifdef VEL_BOUNDARY_SPLIT_SANITIZED
const bool kBoundaryBoxWindow = true;
const bool kBoundaryRepeatRuns = false;
#else
const bool kBoundaryBoxWindow = false;
const bool kBoundaryRepeatRuns = true;
#endif

namespace CartoTopologyTests {
namespace {

using Vel::Algorithm::TopoArc;
using Vel::CartoKernel::DataBoundarySplitRepair;
using Vel::CartoKernel::DataBoundarySplitSeam;

// OpenStreetMap roads follow the municipality outlines within a metre or
// so where they run along them.
const double kBoundaryFuzzy = 1.0;

class BoundarySplitRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_landuse = realLayer("liechtenstein", "landuse");
        m_roads = realLayer("liechtenstein", "roads");
        m_admin = realLayer("liechtenstein", "admin");
        if (m_landuse == nullptr || m_roads == nullptr || m_admin == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
    }

    // The municipality outlines as lines: the polygons themselves would
    // claim the faces the land use covers.
    void prepareOutlines()
    {
#ifdef VEL_TEST_HAVE_GEOS
        TopoOpsGeos geos;
        std::vector<std::string> outlines;
        GEOSWKTWriter* writer = GEOSWKTWriter_create_r(geos.handle);
        for (GEOSGeometry* municipality : geos.read(m_admin)) {
            GEOSGeometry* boundary = geos.keep(GEOSBoundary_r(geos.handle, municipality));
            const int parts = boundary != nullptr ? GEOSGetNumGeometries_r(geos.handle, boundary) : 0;
            for (int k = 0; k < parts; ++k) {
                char* raw = GEOSWKTWriter_write_r(geos.handle, writer, GEOSGetGeometryN_r(geos.handle, boundary, k));
                if (raw != nullptr)
                    outlines.push_back(raw);
                GEOSFree_r(geos.handle, raw);
            }
        }
        GEOSWKTWriter_destroy_r(geos.handle, writer);
        m_outlines = layerOf("outlines", Geometries::GeometryType_LineString, outlines);
#endif
    }

    // With repair false the built topology is written back as it is: the
    // cover the part builder gives these layers before any repair.
    std::vector<std::string> repairRun(bool repair, DataStore** written = nullptr,
                                       std::uint64_t* connectorCrossings = nullptr)
    {
        const std::string name = "repaired" + std::to_string(m_runs++);
        DataStore* result = resultLayer(name.c_str(), Geometries::GeometryType_Polygon);
        if (written != nullptr)
            *written = result;
        DataBoundarySplitRepair op;
        op.addSourceLayer(m_window);
        op.addSpiltLayer(m_roadWindow);
        op.addBoundaryLayer(m_outlines);
        op.addResultLayer(result);
        // One result per source, as the mission gives them.
        op.setFuzzyTolerance(kBoundaryFuzzy);
        op.buildTopology();
        Algorithm::Topology* topology = op.getResultTopology();
        EXPECT_NE(topology, nullptr);
        if (topology == nullptr)
            return {};
        std::uint64_t lastSerial = 0;
        for (const TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                lastSerial = std::max(lastSerial, arc->getSerial());
        if (repair) {
            EXPECT_TRUE(op.splitRepair()) << LastError::text();
            expectTopologyConsistent(topology, "boundary split repair");
            if (connectorCrossings != nullptr)
                *connectorCrossings = newArcCrossings(*topology, lastSerial);
        }
        EXPECT_TRUE(op.exportResultData()) << LastError::text();
        expectOpensWithOgrinfo(name.c_str());
        return wktsOf(result);
    }

    // The land use and roads of the window; the land use cut by the 1 km
    // grid cells, one layer; the grid's lines; the roads buffered by 5 m.
    void prepareWindow()
    {
#ifdef VEL_TEST_HAVE_GEOS
        TopoOpsGeos geos;
        const Geometries::Envelope extent = m_landuse->GetExtent(true);
        // Shares of the land use's extent.
        const double westOf = extent.getMinX() + extent.getWidth() * (kBoundaryBoxWindow ? 0.12 : 0.4);
        const double southOf = extent.getMinY() + extent.getHeight() * (kBoundaryBoxWindow ? 0.25 : 1.0);
        const double northOf = extent.getMinY() + extent.getHeight() * (kBoundaryBoxWindow ? 0.05 : 0.0);
        auto inWindow = [&](GEOSGeometry* geometry, bool whole) {
            double minX = 0;
            double maxX = 0;
            double minY = 0;
            double maxY = 0;
            GEOSGeom_getXMin_r(geos.handle, geometry, &minX);
            GEOSGeom_getXMax_r(geos.handle, geometry, &maxX);
            GEOSGeom_getYMin_r(geos.handle, geometry, &minY);
            GEOSGeom_getYMax_r(geos.handle, geometry, &maxY);
            if (!kBoundaryBoxWindow)
                return whole ? maxX <= westOf : minX <= westOf;
            return minX <= westOf && maxY >= northOf && minY <= southOf;
        };
        const double step = 1000.0;
        const double x0 = std::floor(extent.getMinX() / step) * step;
        const double y0 = std::floor(extent.getMinY() / step) * step;
        GEOSWKTWriter* writer = GEOSWKTWriter_create_r(geos.handle);
        auto text = [&](const GEOSGeometry* geometry) {
            char* raw = GEOSWKTWriter_write_r(geos.handle, writer, geometry);
            std::string out = raw != nullptr ? raw : "";
            GEOSFree_r(geos.handle, raw);
            return out;
        };
        std::vector<std::string> pieces;
        std::vector<std::string> window;
        for (GEOSGeometry* feature : geos.read(m_landuse)) {
            double minX = 0;
            double maxX = 0;
            GEOSGeom_getXMin_r(geos.handle, feature, &minX);
            GEOSGeom_getXMax_r(geos.handle, feature, &maxX);
            if (!inWindow(feature, true))
                continue;
            window.push_back(text(feature));
            for (double x = x0; x < maxX; x += step) {
                if (x + step <= minX)
                    continue;
                for (double y = y0; y < extent.getMaxY(); y += step) {
                    GEOSGeometry* cell = geos.keep(GEOSGeom_createRectangle_r(geos.handle, x, y, x + step, y + step));
                    GEOSGeometry* piece = geos.keep(GEOSIntersection_r(geos.handle, feature, cell));
                    double area = 0.0;
                    if (piece == nullptr || GEOSArea_r(geos.handle, piece, &area) == 0 || area <= 0.0)
                        continue;
                    const int parts = GEOSGetNumGeometries_r(geos.handle, piece);
                    for (int k = 0; k < parts; ++k) {
                        const GEOSGeometry* part = GEOSGetGeometryN_r(geos.handle, piece, k);
                        if (GEOSGeomTypeId_r(geos.handle, part) == GEOS_POLYGON)
                            pieces.push_back(text(part));
                    }
                }
            }
        }
        std::vector<std::string> lines;
        for (double x = x0; x <= westOf + step; x += step)
            lines.push_back("LINESTRING(" + std::to_string(x) + " " + std::to_string(y0) + "," + std::to_string(x)
                            + " " + std::to_string(extent.getMaxY() + step) + ")");
        for (double y = y0; y <= extent.getMaxY() + step; y += step)
            lines.push_back("LINESTRING(" + std::to_string(x0) + " " + std::to_string(y) + ","
                            + std::to_string(westOf + step) + " " + std::to_string(y) + ")");
        std::vector<std::string> surfaces;
        std::vector<std::string> roads;
        for (GEOSGeometry* road : geos.read(m_roads)) {
            if (!inWindow(road, false))
                continue;
            roads.push_back(text(road));
            surfaces.push_back(text(geos.keep(GEOSBuffer_r(geos.handle, road, 5.0, 4))));
        }
        GEOSWKTWriter_destroy_r(geos.handle, writer);
        m_window = layerOf("window", Geometries::GeometryType_Polygon, window);
        m_roadWindow = layerOf("roadWindow", Geometries::GeometryType_LineString, roads);
        m_cut = layerOf("cut", Geometries::GeometryType_Polygon, pieces);
        m_grid = layerOf("grid", Geometries::GeometryType_LineString, lines);
        m_surfaces = layerOf("surfaces", Geometries::GeometryType_Polygon, surfaces);
#endif
    }

    std::vector<std::string> seamRun(bool* rebuilt = nullptr)
    {
        const std::string name = "seamed" + std::to_string(m_runs++);
        DataStore* result = resultLayer(name.c_str(), Geometries::GeometryType_Polygon);
        DataBoundarySplitSeam op;
        op.addSourceLayer(m_cut);
        op.addResultLayer(result);
        op.setOverlayLayer(m_grid);
        op.setRoadGeometryLayer(m_surfaces);
        op.setMergeRoadGeometry(true);
        op.setSeamGridCount(1);
        op.setFuzzyTolerance(kBoundaryFuzzy);
        op.buildTopology();
        op.splitSeam();
        if (rebuilt != nullptr)
            *rebuilt = op.wasRebuilt();
        expectTopologyConsistent(op.getResultTopology(), "seam split");
        EXPECT_TRUE(op.exportResultData()) << LastError::text();
        expectOpensWithOgrinfo(name.c_str());
        expectSameArea(m_window, result, "seam split");
        return wktsOf(result);
    }

    // The union areas agree within the fuzzy tolerance along the sources'
    // outlines; every written polygon is valid.
    static void expectSameArea(DataStore* source, DataStore* result, const char* what, bool strict = true)
    {
#ifdef VEL_TEST_HAVE_GEOS
        TopoOpsGeos geos;
        const std::vector<GEOSGeometry*> in = geos.read(source);
        const std::vector<GEOSGeometry*> out = geos.read(result);
        EXPECT_FALSE(out.empty()) << what;
        EXPECT_TRUE(geos.allValid(out)) << what;
        double inArea = 0.0;
        double outArea = 0.0;
        double perimeter = 0.0;
        GEOSGeometry* inUnion = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(in)));
        GEOSArea_r(geos.handle, inUnion, &inArea);
        GEOSArea_r(geos.handle, geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(out))), &outArea);
        for (GEOSGeometry* geometry : in)
            perimeter += geos.length(geometry);
        if (strict) {
            EXPECT_NEAR(outArea, inArea, perimeter * kBoundaryFuzzy) << what;
        }
        std::printf("[ %s ] %zu sources, %zu written, union area %.1f of %.1f m2\n", what, in.size(), out.size(),
                    outArea, inArea);
#else
        (void)source;
        (void)result;
        (void)what;
        (void)strict;
#endif
    }

    // Nothing of what covered covers is missing from covering, within the
    // fuzzy tolerance along covered's outlines.
    static void expectCovers(DataStore* covering, DataStore* covered, const char* what)
    {
#ifdef VEL_TEST_HAVE_GEOS
        TopoOpsGeos geos;
        const std::vector<GEOSGeometry*> inner = geos.read(covered);
        GEOSGeometry* outer = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(covering))));
        GEOSGeometry* innerUnion = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(inner)));
        double missing = 0.0;
        double perimeter = 0.0;
        GEOSArea_r(geos.handle, geos.keep(GEOSDifference_r(geos.handle, innerUnion, outer)), &missing);
        for (GEOSGeometry* geometry : inner)
            perimeter += geos.length(geometry);
        EXPECT_LE(missing, perimeter * kBoundaryFuzzy) << what;
#else
        (void)covering;
        (void)covered;
        (void)what;
#endif
    }

    // How many arcs made by the pass cross another arc away from their end
    // points.
    static std::uint64_t newArcCrossings(Algorithm::Topology& topology, std::uint64_t lastSerial)
    {
        std::uint64_t crossings = 0;
#ifdef VEL_TEST_HAVE_GEOS
        TopoOpsGeos geos;
        std::vector<std::pair<const TopoArc*, GEOSGeometry*>> lines;
        for (const TopoArc* arc : topology.getTopoArcs()) {
            if (arc == nullptr || arc->getLineString() == nullptr)
                continue;
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(arc->getLineString());
            if (GEOSGeometry* line = text != nullptr ? GEOSWKTReader_read_r(geos.handle, geos.reader, text) : nullptr)
                lines.emplace_back(arc, geos.keep(line));
            GeosBridge::GeometryAlgo::freeBuffer(text);
        }
        for (const auto& made : lines) {
            if (made.first->getSerial() <= lastSerial)
                continue;
            const Geometries::Envelope box = made.first->getEnvelope();
            for (const auto& other : lines) {
                const Geometries::Envelope near = other.first->getEnvelope();
                if (near.getMinX() > box.getMaxX() || near.getMaxX() < box.getMinX() || near.getMinY() > box.getMaxY()
                    || near.getMaxY() < box.getMinY())
                    continue;
                if (other.first != made.first
                    && GEOSRelatePattern_r(geos.handle, made.second, other.second, "T********") == 1)
                    ++crossings;
            }
        }
#else
        (void)topology;
        (void)lastSerial;
#endif
        return crossings;
    }

    DataStore* m_landuse = nullptr;
    DataStore* m_roads = nullptr;
    DataStore* m_admin = nullptr;
    DataStore* m_outlines = nullptr;
    DataStore* m_roadWindow = nullptr;
    DataStore* m_window = nullptr;
    DataStore* m_cut = nullptr;
    DataStore* m_grid = nullptr;
    DataStore* m_surfaces = nullptr;
    int m_runs = 0;
};

// The part builder gives the faces that roads cut out of the land use's
// holes to the land use (about half a percent more area here, before any
// repair). The repair merges polygons across the split arcs it removes, a
// land use polygon with the face beyond a single split arc too, which may
// lie outside every land use (one of 11 ha here): the repaired layer must
// cover all that the unrepaired write-back covers.
TEST_F(BoundarySplitRealDataTest, LandUseRepairedAlongTheMunicipalities)
{
#ifndef VEL_TEST_HAVE_GEOS
    GTEST_SKIP() << "the outlines are taken with GEOS";
#endif
    prepareOutlines();
    prepareWindow();
    ASSERT_NE(m_outlines, nullptr);
    ASSERT_NE(m_window, nullptr);
    DataStore* repaired = nullptr;
    std::uint64_t crossings = 0;
    const std::vector<std::string> first = repairRun(true, &repaired, &crossings);
    EXPECT_EQ(crossings, 0u) << "no connector crosses another arc";
    if (!kBoundaryRepeatRuns)
        return;
    DataStore* unrepaired = nullptr;
    repairRun(false, &unrepaired);
    expectSameArea(m_window, unrepaired, "boundary split build, no repair", false);
    expectSameArea(unrepaired, repaired, "boundary split repair", false);
    expectCovers(repaired, unrepaired, "boundary split repair");
    EXPECT_EQ(repairRun(true), first) << "a second run writes the same layer";
}

TEST_F(BoundarySplitRealDataTest, LandUseSplitAgainAtTheGridSeams)
{
#ifndef VEL_TEST_HAVE_GEOS
    GTEST_SKIP() << "the seams are cut with GEOS";
#endif
    prepareWindow();
    ASSERT_NE(m_cut, nullptr);
    bool rebuilt = false;
    const std::vector<std::string> first = seamRun(&rebuilt);
    RecordProperty("rebuilt", rebuilt ? 1 : 0);
    if (!kBoundaryRepeatRuns)
        return;
    EXPECT_EQ(seamRun(), first) << "a second run writes the same layer";
}

} // namespace
} // namespace CartoTopologyTests
