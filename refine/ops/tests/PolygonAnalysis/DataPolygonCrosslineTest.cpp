#include <RefineOps/PolygonAnalysis/DataPolygonCrossline.h>
#include <RefineOps/PolygonAnalysis/DataPolygonExtractSymbol.h>

#include "PolygonAnalysisTestSupport.h"

#include <StoreCore/LastError.h>

using namespace PolygonAnalysisTestSupport;
using Vel::RefineOps::DataPolygonCrossline;
using Vel::RefineOps::DataPolygonExtractSymbol;

namespace {

struct CrosslineDeleter {
    void operator()(DataPolygonCrossline* op) const { DataPolygonCrossline::destroy(op); }
};
using CrosslinePtr = std::unique_ptr<DataPolygonCrossline, CrosslineDeleter>;
struct ExtractSymbolDeleter {
    void operator()(DataPolygonExtractSymbol* op) const { DataPolygonExtractSymbol::destroy(op); }
};
using ExtractSymbolPtr = std::unique_ptr<DataPolygonExtractSymbol, ExtractSymbolDeleter>;

class PolygonCrossSymbolTest : public PolygonAnalysisFolderTest {
public:
    PolygonCrossSymbolTest() : PolygonAnalysisFolderTest("vel-crosssymbol") {}

    // Source k: one 40 x 40 square named "s<k>".
    std::vector<DataStore*> crossSources(const std::string& tag, int count)
    {
        std::vector<DataStore*> sources;
        for (int k = 0; k < count; ++k)
            sources.push_back(polygons("s" + tag + "_" + std::to_string(k),
                                       {{analysisBox(100 * k, 0, 100 * k + 40, 40), "s" + std::to_string(k)}}));
        return sources;
    }
};

std::set<std::string> crossNamesIn(DataStore* store)
{
    std::set<std::string> names;
    for (const AnalysisFeature& f : analysisFeaturesOf(store))
        names.insert(f.name);
    return names;
}

// Which sources a run processes, and where each writes.
TEST_F(PolygonCrossSymbolTest, CrossLinesPairSourcesWithDestinationsByLimitedPairing)
{
    struct Row {
        const char* name;
        int destinations;
        std::vector<std::set<std::string>> written;
    };
    const Row rows[] = {
        {"one destination", 1, {{"s0", "s1", "s2"}}},
        {"two destinations", 2, {{"s0"}, {"s1"}}},
    };
    int run = 0;
    GeosSession geos;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        CrosslinePtr op(DataPolygonCrossline::create());
        for (DataStore* source : crossSources(tag, 3))
            op->addSourceLayer(source);
        std::vector<DataStore*> destinations;
        for (int k = 0; k < row.destinations; ++k) {
            destinations.push_back(output("d" + tag + "_" + std::to_string(k), Geometries::GeometryType_LineString));
            op->addDstLayer(destinations.back());
        }
        op->process();
        EXPECT_FALSE(LastError::has()) << LastError::text();
        for (std::size_t k = 0; k < destinations.size(); ++k) {
            EXPECT_EQ(crossNamesIn(destinations[k]), row.written[k]) << k;
            for (const AnalysisFeature& line : analysisFeaturesOf(destinations[k])) {
                const int source = std::stoi(line.name.substr(1));
                GEOSGeometry* polygon = geos.read(analysisBox(100 * source, 0, 100 * source + 40, 40));
                GEOSGeometry* drawn = geos.read(line.wkt);
                EXPECT_EQ(GEOSCovers_r(geos.context, polygon, drawn), 1) << line.wkt;
                GEOSGeom_destroy_r(geos.context, polygon);
                GEOSGeom_destroy_r(geos.context, drawn);
            }
        }
    }
}

// A multipolygon with a part that gives lines and parts that give none
// (slivers no cross fits) goes once to the error layer; the second source
// of the one destination finds the one error layer too.
TEST_F(PolygonCrossSymbolTest, AFeatureWithFailingPartsGoesOnceToTheErrorLayer)
{
    const auto multi = [](double x) {
        const std::string a = std::to_string(x), b = std::to_string(x + 40);
        return "MULTIPOLYGON (((" + a + " 0, " + b + " 0, " + b + " 40, " + a + " 40, " + a + " 0)), "
            + "((200 0, 200.0001 0, 200.00005 0.0001, 200 0)), ((300 0, 300.0001 0, 300.00005 0.0001, 300 0)))";
    };
    DataStore* s0 = named("s0", Geometries::GeometryType_MultiPolygon, {{multi(0), "m0"}});
    DataStore* s1 = named("s1", Geometries::GeometryType_MultiPolygon, {{multi(100), "m1"}});
    DataStore* destination = output("d", Geometries::GeometryType_LineString);
    DataStore* errors = output("e", Geometries::GeometryType_MultiPolygon);
    ASSERT_TRUE(s0 && s1 && destination && errors);
    CrosslinePtr op(DataPolygonCrossline::create());
    op->addSourceLayer(s0);
    op->addSourceLayer(s1);
    op->addDstLayer(destination);
    op->addDstErrLayer(errors);
    op->process();
    EXPECT_EQ(crossNamesIn(destination), (std::set<std::string>{"m0", "m1"}));
    EXPECT_EQ(analysisNamesOf(errors), (std::vector<std::string>{"m0", "m1"}));
}

TEST_F(PolygonCrossSymbolTest, ARefusedCrossLineLeavesItsReason)
{
    DataStore* source = crossSources("x", 1)[0];
    DataStore* destination = refusing("d", Geometries::GeometryType_LineString);
    ASSERT_TRUE(source && destination);
    CrosslinePtr op(DataPolygonCrossline::create());
    op->addSourceLayer(source);
    op->addDstLayer(destination);
    op->process();
    EXPECT_NE(LastError::text().find("cross lines of source layer 0"), std::string::npos) << LastError::text();
}

// Symbol points: sources clamped onto point and polygon outputs; points
// lie in their polygon and carry its values.
TEST_F(PolygonCrossSymbolTest, SymbolPointsAndFacesGoToTheClampedOutputs)
{
    struct Row {
        const char* name;
        int pointOutputs;
        int polygonOutputs;
        std::vector<std::set<std::string>> points;
        std::vector<std::set<std::string>> faces;
    };
    const Row rows[] = {
        {"one point output", 1, 0, {{"s0", "s1", "s2"}}, {}},
        {"two of each", 2, 2, {{"s0"}, {"s1", "s2"}}, {{"s0"}, {"s1", "s2"}}},
    };
    int run = 0;
    GeosSession geos;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        ExtractSymbolPtr op(DataPolygonExtractSymbol::create());
        op->setSymbolSize(4);
        op->setSeparationX(10);
        op->setSeparationY(10);
        for (DataStore* source : crossSources(tag, 3))
            op->addSourceLayer(source);
        std::vector<DataStore*> points;
        std::vector<DataStore*> faces;
        for (int k = 0; k < row.pointOutputs; ++k) {
            points.push_back(output("p" + tag + "_" + std::to_string(k), Geometries::GeometryType_Point));
            op->addOutputLayer(points.back());
        }
        for (int k = 0; k < row.polygonOutputs; ++k) {
            faces.push_back(output("f" + tag + "_" + std::to_string(k), Geometries::GeometryType_Polygon));
            op->addPolygonOutputLayer(faces.back());
        }
        op->process();
        EXPECT_FALSE(LastError::has()) << LastError::text();
        for (std::size_t k = 0; k < points.size(); ++k) {
            EXPECT_EQ(crossNamesIn(points[k]), row.points[k]) << k;
            for (const AnalysisFeature& point : analysisFeaturesOf(points[k])) {
                const int source = std::stoi(point.name.substr(1));
                GEOSGeometry* polygon = geos.read(analysisBox(100 * source, 0, 100 * source + 40, 40));
                GEOSGeometry* at = geos.read(point.wkt);
                EXPECT_EQ(GEOSCovers_r(geos.context, polygon, at), 1) << point.wkt;
                GEOSGeom_destroy_r(geos.context, polygon);
                GEOSGeom_destroy_r(geos.context, at);
            }
        }
        for (std::size_t k = 0; k < faces.size(); ++k)
            EXPECT_EQ(crossNamesIn(faces[k]), row.faces[k]) << k;
    }
}

// A multipolygon gives symbol points in each of its parts.
TEST_F(PolygonCrossSymbolTest, EveryPartOfAMultipolygonGetsSymbolPoints)
{
    DataStore* source = named("s", Geometries::GeometryType_MultiPolygon,
                              {{"MULTIPOLYGON (((0 0, 40 0, 40 40, 0 40, 0 0)), ((100 0, 140 0, 140 40, 100 40, 100 0)))",
                                "m"}});
    DataStore* points = output("p", Geometries::GeometryType_Point);
    ASSERT_TRUE(source && points);
    ExtractSymbolPtr op(DataPolygonExtractSymbol::create());
    op->setSymbolSize(4);
    op->setSeparationX(10);
    op->setSeparationY(10);
    op->addSourceLayer(source);
    op->addOutputLayer(points);
    op->process();
    GeosSession geos;
    int west = 0, east = 0;
    for (const AnalysisFeature& point : analysisFeaturesOf(points)) {
        EXPECT_EQ(point.name, "m");
        GEOSGeometry* at = geos.read(point.wkt);
        double x = 0;
        GEOSGeomGetX_r(geos.context, at, &x);
        GEOSGeom_destroy_r(geos.context, at);
        (x < 50 ? west : east) += 1;
    }
    EXPECT_GT(west, 0);
    EXPECT_GT(east, 0);
}

} // namespace
