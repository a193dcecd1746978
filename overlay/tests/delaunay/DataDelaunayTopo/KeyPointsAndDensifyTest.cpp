#include "DelaunayTopoTestSupport.h"

#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <cmath>

namespace DelaunayTopoTests {

namespace {

const char* const kDensifyLine = "LINESTRING (0 0, 2 0, 100 0, 100 50)";
const char* const kDensifyPolygon = "POLYGON ((0 0, 60 0, 64 30, 10 40, 0 0))";

// The vertices of the line strings and rings of a geometry, in order.
std::vector<std::pair<double, double> > densifyVertices(const Geometries::Geometry* geometry)
{
    std::vector<std::pair<double, double> > out;
    GeometryPtr rings;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        rings.reset(GeosBridge::GeometryAlgo::boundary(geometry));
        geometry = rings.get();
    }
    const auto* line = dynamic_cast<const Geometries::LineString*>(geometry);
    for (size_t i = 0; line != nullptr && i < line->getPointsCount(); ++i)
        out.push_back({line->getPoint(i).getX(), line->getPoint(i).getY()});
    return out;
}

// Whether every vertex of the source comes again in the copy, in order.
bool keepsVerticesInOrder(const std::vector<std::pair<double, double> >& source,
                          const std::vector<std::pair<double, double> >& copy)
{
    size_t next = 0;
    for (const auto& v : copy) {
        if (next < source.size() && v == source[next])
            ++next;
    }
    return next == source.size() && !source.empty();
}

} // namespace

class DataDelaunayTopoLineTest : public DelaunayTopoLayerTest {
protected:
    DataStore* pointOutput(const std::string& name) { return layer(name.c_str(), Geometries::GeometryType_Point, {}); }
};

TEST_F(DataDelaunayTopoLineTest, KeyPointModes)
{
    struct Case {
        const char* line;
        char mode;
        std::vector<std::string> points;
    };
    const std::vector<Case> cases = {
        {"LINESTRING (0 0, 4 0, 4 3)", 0, {"POINT (0 0)"}},
        {"LINESTRING (0 0, 4 0, 4 3)", 1, {"POINT (4 3)"}},
        // n / 2 of n vertices: the end of two, the middle of three, the
        // third of four.
        {"LINESTRING (0 0, 4 0)", 2, {"POINT (4 0)"}},
        {"LINESTRING (0 0, 4 0, 4 3)", 2, {"POINT (4 0)"}},
        {"LINESTRING (0 0, 1 0, 2 0, 3 5)", 2, {"POINT (2 0)"}},
        {"LINESTRING (0 0, 4 0, 4 4)", 3, {"POINT (4 0)"}},
        {"MULTILINESTRING ((0 0, 10 0), (0 5, 0 7, 6 7))", 3, {"POINT (5 0)", "POINT (2 7)"}},
        {"MULTILINESTRING ((0 0, 10 0), (0 5, 0 7, 6 7))", 1, {"POINT (10 0)", "POINT (6 7)"}},
        {"LINESTRING (0 0, 4 0, 4 3)", 4, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string suffix = std::to_string(i);
        DataStore* in = layer(("keyIn" + suffix).c_str(), Geometries::GeometryType_LineString,
                              {{3, "road", cases[i].line}, {4, "none", ""}});
        DataStore* out = pointOutput("keyOut" + suffix);
        ASSERT_TRUE(DataDelaunayTopo::extractPolylineKeyPoint(in, {}, out, cases[i].mode))
            << StoreCore::LastError::text();
        const std::vector<Written> written = readBack(out);
        ASSERT_EQ(written.size(), cases[i].points.size());
        for (size_t k = 0; k < written.size(); ++k) {
            EXPECT_EQ(written[k].wkt, canonical(cases[i].points[k]));
            EXPECT_EQ(written[k].code, 3);
            EXPECT_EQ(written[k].name, "road");
        }
    }
}

TEST_F(DataDelaunayTopoLineTest, WrongLayerTypesAndEmptyLayersAnswerFalse)
{
    DataStore* lines = layer("typeLines", Geometries::GeometryType_LineString, {{1, "l", kDensifyLine}});
    DataStore* polygons = layer("typePolygons", Geometries::GeometryType_Polygon, {{1, "p", kDensifyPolygon}});
    DataStore* emptyLines = layer("typeEmpty", Geometries::GeometryType_LineString, {});
    DataStore* points = pointOutput("typePoints");
    DataStore* lineOut = lineOutput("typeLineOut");
    typedef std::function<bool(DataStore*, DataStore*)> Operation;
    struct Case {
        const char* label;
        Operation run;
        DataStore* input;
        DataStore* output;
    };
    const Operation keyPoints = [](DataStore* in, DataStore* out) {
        return DataDelaunayTopo::extractPolylineKeyPoint(in, {}, out, 0);
    };
    const Operation bySpacing = [](DataStore* in, DataStore* out) {
        return DataDelaunayTopo::densityGeometry(in, {}, out, 5.0);
    };
    const Operation byStatistic = [](DataStore* in, DataStore* out) {
        return DataDelaunayTopo::densityGeometry(in, {}, out, static_cast<char>(2));
    };
    const Operation longEdges = [](DataStore* in, DataStore* out) {
        return DataDelaunayTopo::densityLongEdgeGeometry(in, {}, out, 0.001, 1.92, 0.5236, 3);
    };
    const std::vector<Case> cases = {
        {"key points into lines", keyPoints, lines, lineOut},
        {"key points of polygons", keyPoints, polygons, points},
        {"key points without input", keyPoints, nullptr, points},
        {"spacing into another type", bySpacing, lines, points},
        {"spacing of an empty layer", bySpacing, emptyLines, lineOut},
        {"statistic of an empty layer", byStatistic, emptyLines, lineOut},
        {"spacing without output", bySpacing, lines, nullptr},
        {"long edges into another type", longEdges, polygons, lineOut},
        {"long edges of an empty layer", longEdges, layer("typeEmptyPolygons", Geometries::GeometryType_Polygon, {}),
         layer("typePolygonOut", Geometries::GeometryType_Polygon, {})},
    };
    for (const Case& c : cases) {
        StoreCore::LastError::clear();
        EXPECT_FALSE(c.run(c.input, c.output)) << c.label;
        EXPECT_TRUE(StoreCore::LastError::has()) << c.label;
    }
    EXPECT_TRUE(readBack(points).empty());
    EXPECT_TRUE(readBack(lineOut).empty());
}

TEST_F(DataDelaunayTopoLineTest, DensifiedCopiesKeepEveryVertexInOrderAndTheirValues)
{
    // Spacing 0 means each line's mean segment length (150 / 3 = 50); the
    // statistics give the shortest (2), the longest (98) and the mean.
    DataStore* in = layer("denseIn", Geometries::GeometryType_LineString, {{1, "line", kDensifyLine}});
    GeometryPtr source = wkt(kDensifyLine);
    const auto sourceVertices = densifyVertices(source.get());
    typedef std::function<bool(DataStore*, DataStore*)> Operation;
    auto spacing = [](double value) -> Operation {
        return [value](DataStore* i, DataStore* o) { return DataDelaunayTopo::densityGeometry(i, {}, o, value); };
    };
    auto statistic = [](char value) -> Operation {
        return [value](DataStore* i, DataStore* o) { return DataDelaunayTopo::densityGeometry(i, {}, o, value); };
    };
    auto run = [&](const std::string& name, const Operation& operation) {
        DataStore* out = lineOutput(name.c_str());
        EXPECT_TRUE(operation(in, out)) << name << ": " << StoreCore::LastError::text();
        const std::vector<Written> written = readBack(out);
        EXPECT_EQ(written.size(), 1u) << name;
        if (written.empty())
            return std::string();
        EXPECT_EQ(written[0].code, 1) << name;
        EXPECT_EQ(written[0].name, "line") << name;
        GeometryPtr copy = wkt(written[0].wkt);
        EXPECT_TRUE(keepsVerticesInOrder(sourceVertices, densifyVertices(copy.get()))) << name << written[0].wkt;
        EXPECT_NEAR(GeosBridge::GeometryAlgo::getLength(copy.get()), 150, 1e-9) << name;
        return written[0].wkt;
    };
    const std::string byMean = run("spacing50", spacing(50));
    EXPECT_GT(densifyVertices(wkt(byMean).get()).size(), sourceVertices.size());
    EXPECT_EQ(run("spacing0", spacing(0)), byMean);
    EXPECT_EQ(run("statistic2", statistic(2)), byMean);
    EXPECT_EQ(run("statistic0", statistic(0)), run("spacing2", spacing(2)));
    EXPECT_EQ(run("statistic1", statistic(1)), run("spacing98", spacing(98)));
    EXPECT_NE(run("spacing5", spacing(5)), byMean);
}

TEST_F(DataDelaunayTopoLineTest, FeaturesWithoutGeometryAndPointsAreCopiedUnderNewIds)
{
    // The output already holds FID 1: copies that kept their input FIDs
    // would collide with it.
    DataStore* bare = layer("bareIn", Geometries::GeometryType_LineString, {{1, "first", ""}, {2, "second", ""}});
    DataStore* out = layer("bareOut", Geometries::GeometryType_LineString, {{9, "held", kDensifyLine}});
    ASSERT_TRUE(DataDelaunayTopo::densityGeometry(bare, {}, out, 5.0)) << StoreCore::LastError::text();
    std::set<int> fids;
    std::multiset<std::string> names;
    for (const Written& w : readBack(out)) {
        fids.insert(w.fid);
        names.insert(w.name);
    }
    EXPECT_EQ(fids.size(), 3u);
    EXPECT_EQ(names, (std::multiset<std::string>{"first", "held", "second"}));

    DataStore* points = layer("pointsIn", Geometries::GeometryType_Point, {{5, "spot", "POINT (1 2)"}});
    DataStore* pointCopy = layer("pointsOut", Geometries::GeometryType_Point, {});
    ASSERT_TRUE(DataDelaunayTopo::densityGeometry(points, {}, pointCopy, 5.0)) << StoreCore::LastError::text();
    const std::vector<Written> copied = readBack(pointCopy);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].name, "spot");
    EXPECT_EQ(copied[0].wkt, "");
}

TEST_F(DataDelaunayTopoLineTest, LongEdgeReworkCopiesOtherLayersAndKeepsPolygonsInPlace)
{
    DataStore* lines = layer("edgeLines", Geometries::GeometryType_LineString,
                             {{1, "a", kDensifyLine}, {2, "b", "LINESTRING (5 5, 9 9)"}});
    DataStore* lineCopy = lineOutput("edgeLineCopy");
    StoreCore::LastError::clear();
    EXPECT_TRUE(DataDelaunayTopo::densityLongEdgeGeometry(lines, {}, lineCopy, 0.001, 1.92, 0.5236, 3))
        << StoreCore::LastError::text();
    EXPECT_EQ(wktSet(lineCopy), wktSet(lines));
    // Only the listed feature.
    DataStore* oneCopy = lineOutput("edgeOneCopy");
    EXPECT_TRUE(DataDelaunayTopo::densityLongEdgeGeometry(lines, fidList({2}), oneCopy, 0.001, 1.92, 0.5236, 3));
    EXPECT_EQ(wktSet(oneCopy), (std::multiset<std::string>{canonical("LINESTRING (5 5, 9 9)")}));

    // A long thin arm beside a wide body: the triangulation has long edges.
    const char* const arm = "POLYGON ((0 0, 100 0, 100 4, 20 4, 20 30, 0 30, 0 0))";
    DataStore* polygons = layer("edgePolygons", Geometries::GeometryType_Polygon,
                                {{1, "arm", arm}, {2, "plain", kDensifyPolygon}, {3, "none", ""}});
    DataStore* reworked = layer("edgeReworked", Geometries::GeometryType_Polygon, {});
    ASSERT_TRUE(DataDelaunayTopo::densityLongEdgeGeometry(polygons, {}, reworked, 0.001, 1.92, 0.5236, 3))
        << StoreCore::LastError::text();
    const std::vector<Written> written = readBack(reworked);
    ASSERT_EQ(written.size(), 3u);
    for (const Written& w : written) {
        SCOPED_TRACE(w.name);
        if (w.code == 3) {
            EXPECT_EQ(w.wkt, "");
            continue;
        }
        GeometryPtr source = wkt(w.code == 1 ? arm : kDensifyPolygon);
        GeometryPtr copy = wkt(w.wkt);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(copy.get()), 1);
        GeometryPtr difference(GeosBridge::GeometryAlgo::symDifference(source.get(), copy.get()));
        EXPECT_LT(GeosBridge::GeometryAlgo::getArea(difference.get()), 1e-6) << w.wkt;
    }
}

TEST_F(DataDelaunayTopoLineTest, AWriteFailingMidWayLeavesNothing)
{
    DataStore* lines = layer("failLines", Geometries::GeometryType_LineString,
                             {{1, "a", kDensifyLine},
                              {2, "b", "MULTILINESTRING ((0 0, 10 0), (0 5, 0 7, 6 7), (3 3, 4 4))"},
                              {3, "c", "LINESTRING (5 5, 9 9)"}});
    DataStore* polygons = layer("failPolygons", Geometries::GeometryType_Polygon,
                                {{1, "a", kDensifyPolygon}, {2, "b", kDensifyPolygon}, {3, "c", kDensifyPolygon}});
    struct Case {
        const char* label;
        Geometries::GeometryType type;
        std::function<bool(DataStore*)> run;
    };
    const std::vector<Case> cases = {
        {"failKeys", Geometries::GeometryType_Point,
         [&](DataStore* out) { return DataDelaunayTopo::extractPolylineKeyPoint(lines, {}, out, 3); }},
        {"failDense", Geometries::GeometryType_LineString,
         [&](DataStore* out) { return DataDelaunayTopo::densityGeometry(lines, {}, out, 1.0); }},
        {"failCopy", Geometries::GeometryType_LineString,
         [&](DataStore* out) {
             return DataDelaunayTopo::densityLongEdgeGeometry(lines, {}, out, 0.001, 1.92, 0.5236, 3);
         }},
        {"failRework", Geometries::GeometryType_Polygon,
         [&](DataStore* out) {
             return DataDelaunayTopo::densityLongEdgeGeometry(polygons, {}, out, 0.001, 1.92, 0.5236, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DataStore* out = layer(c.label, c.type, {});
        ASSERT_TRUE(refuseInsertsAfter(c.label, 2));
        StoreCore::LastError::clear();
        EXPECT_FALSE(c.run(out));
        EXPECT_TRUE(StoreCore::LastError::has());
        EXPECT_TRUE(readBack(out).empty());
        EXPECT_TRUE(out->GetUpdateSpatialIndex());
    }
}

} // namespace DelaunayTopoTests
