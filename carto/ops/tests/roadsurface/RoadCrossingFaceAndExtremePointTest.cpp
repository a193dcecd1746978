#include "../OperatorTestSupport.h"

#include <CartoOps/roadsurface/GenerHindRoadFace.h>
#include <CartoOps/roadsurface/LineAndPolygonRelationGener.h>
#include <CartoOps/roadsurface/RoadExtrPoint.h>

#include <Geometries/Polygon.h>

#include <algorithm>
#include <string>
#include <vector>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::GenerHindRoadFace;
using Vel::CartoKernel::LineAndPolygonRelationGener;
using Vel::CartoKernel::RoadExtrPoint;

class RoadCrossingFaceTest : public TopoOpsTest {
protected:
    // The CODE values of the store in reading order.
    static std::vector<int> codesOf(DataStore* store)
    {
        std::vector<int> codes;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            codes.push_back(feature->Attributemap().find(1) ? feature->Attributemap().at(1).toInt32() : -1);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return codes;
    }
};

// A road strip 20 wide between side lines at y = 10 and y = -10, 30 long.
const char* const kCrossingStrip = "POLYGON((-15 -10,15 -10,15 10,-15 10,-15 -10))";
const char* const kCrossingCover = "POLYGON((-100 -100,100 -100,100 100,-100 100,-100 -100))";

// Faces only at crossings of four centre-line arcs inside a source polygon,
// with the attributes of the first source polygon that contains them.
TEST_F(RoadCrossingFaceTest, FacesAtFourArcCrossingsInsideASourceOnly)
{
    const std::vector<std::string> fourWay = {"LINESTRING(-50 0,50 0)", "LINESTRING(0 10,0 -10)"};
    struct Case {
        const char* what;
        std::vector<TopoOpsFeature> sources;
        std::vector<std::string> centreLines;
        std::vector<int> faceCodes;
    };
    const Case cases[] = {
        {"a four-arc crossing inside the strip", {{kCrossingStrip, 1}}, fourWay, {1}},
        {"crossings on the strip's boundary, inside the cover",
         {{kCrossingStrip, 1}, {kCrossingCover, 2}},
         {"LINESTRING(-50 0,50 0)"},
         {}},
        {"a crossing of three arcs", {{kCrossingStrip, 1}}, {"LINESTRING(-50 0,50 0)", "LINESTRING(0 10,0 0)"}, {}},
        {"a crossing of five arcs",
         {{kCrossingStrip, 1}},
         {"LINESTRING(-50 0,50 0)", "LINESTRING(0 10,0 -10)", "LINESTRING(0 0,8 8)"},
         {}},
        {"two polygons over it, the strip first", {{kCrossingStrip, 1}, {kCrossingCover, 2}}, fourWay, {1}},
        {"two polygons over it, the cover first", {{kCrossingCover, 3}, {kCrossingStrip, 4}}, fourWay, {3}},
        {"a crossing outside every source", {{"POLYGON((200 200,210 200,210 210,200 210,200 200))", 1}}, fourWay, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* sources = layerOf(("hfSrc" + tag).c_str(), Geometries::GeometryType_Polygon, c.sources);
        DataStore* lines = layerOf(("hfLine" + tag).c_str(), Geometries::GeometryType_LineString, c.centreLines);
        DataStore* faces = resultLayer(("hfOut" + tag).c_str(), Geometries::GeometryType_Polygon);
        ASSERT_TRUE(sources && lines && faces) << c.what;
        GenerHindRoadFace* op = GenerHindRoadFace::create();
        op->setSrcDataStore(sources);
        op->setCentreLineDataStore(lines);
        op->setDstDataStore(faces);
        op->setRoadWidth(25);
        // Each side line runs from the crossing's arm round the strip's
        // corner to the next arm: 50 against arms of 20.
        op->setProportion(3);
        EXPECT_TRUE(op->exportHindRoadFace()) << c.what;
        GenerHindRoadFace::destroy(op);
        EXPECT_EQ(op, nullptr);
        EXPECT_EQ(codesOf(faces), c.faceCodes) << c.what;
        if (c.faceCodes.size() == 1) {
            // The face spans the strip between its side lines at the crossing.
            const std::vector<std::string> written = wktsOf(faces);
            ASSERT_EQ(written.size(), 1u) << c.what;
            GeometryPtr face = wkt(written[0]);
            ASSERT_TRUE(face) << c.what;
            EXPECT_GT(std::fabs(dynamic_cast<const Geometries::Polygon&>(*face).getAera()), 0.0) << c.what;
        }
    }
}

// Without any of the three stores nothing is written and the run answers
// true; settings copy with assignment, here and in the relation settings.
TEST_F(RoadCrossingFaceTest, MissingStoresWriteNothingAndSettingsCopy)
{
    DataStore* lines = layerOf("hfMissLine", Geometries::GeometryType_LineString, {"LINESTRING(-50 0,50 0)"});
    DataStore* faces = resultLayer("hfMissOut", Geometries::GeometryType_Polygon);
    GenerHindRoadFace op;
    op.setCentreLineDataStore(lines);
    op.setDstDataStore(faces);
    op.setRoadWidth(12.5);
    op.setProportion(0.25);
    EXPECT_TRUE(op.exportHindRoadFace());
    EXPECT_EQ(featureCountOf(faces), 0u);
    GenerHindRoadFace copy;
    copy = op;
    EXPECT_EQ(copy.getRoadWidth(), 12.5);
    EXPECT_EQ(copy.getProportion(), 0.25);

    LineAndPolygonRelationGener settings;
    EXPECT_EQ(settings.getAreaThreshold(), 0.0);
    EXPECT_EQ(settings.getBufferDistance(), 0.0);
    settings.setAreaThreshold(40);
    settings.setBufferDistance(2.5);
    int marker = 0;
    settings.secondList().push_back(&marker);
    LineAndPolygonRelationGener assigned;
    assigned = settings;
    const LineAndPolygonRelationGener copied(settings);
    for (const LineAndPolygonRelationGener* s : {static_cast<const LineAndPolygonRelationGener*>(&assigned), &copied}) {
        EXPECT_EQ(s->getAreaThreshold(), 40.0);
        EXPECT_EQ(s->getBufferDistance(), 2.5);
    }
    ASSERT_EQ(assigned.secondList().size(), 1u);
    EXPECT_EQ(assigned.secondList()[0], &marker);
    EXPECT_TRUE(assigned.firstList().empty());
}

// The highest and then the lowest point of each side of a road, within the
// distance; a side with one point gives it twice, points outside every
// corridor never.
TEST_F(RoadCrossingFaceTest, ExtremePointsPerRoadSideHighestThenLowest)
{
    struct Case {
        const char* what;
        std::vector<TopoOpsFeature> points;
        const char* field;
        std::vector<int> chosen; // CODE values in writing order, by side
        bool anyOrderOfSides;
    };
    const Case cases[] = {
        {"three on the left, none on the right",
         {{"POINT(20 5)", 10}, {"POINT(50 5)", 20}, {"POINT(80 5)", 30}},
         "CODE",
         {30, 10},
         false},
        {"one point on the right beside them",
         {{"POINT(20 5)", 10}, {"POINT(50 5)", 20}, {"POINT(80 5)", 30}, {"POINT(50 -5)", 7}},
         "CODE",
         {30, 10, 7, 7},
         true},
        {"points outside the corridor or beyond the road's end",
         {{"POINT(50 50)", 99}, {"POINT(105 2)", 98}, {"POINT(40 -9)", 3}},
         "CODE",
         {3, 3},
         false},
        {"no such value field", {{"POINT(20 5)", 10}}, "HEIGHT", {}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* roads = layerOf(("epRoad" + tag).c_str(), Geometries::GeometryType_LineString,
                                   {"LINESTRING(0 0,50 0,100 0)"});
        DataStore* points = layerOf(("epPoint" + tag).c_str(), Geometries::GeometryType_Point, c.points);
        DataStore* result = resultLayer(("epOut" + tag).c_str(), Geometries::GeometryType_Point);
        ASSERT_TRUE(roads && points && result) << c.what;
        RoadExtrPoint* op = RoadExtrPoint::create();
        op->addLineLayer(roads);
        op->addPointLayer(points);
        op->setResultLayer(result);
        op->addPointZField(std::string(c.field).c_str()); // the name is copied
        op->setDistance(10);
        op->process();
        EXPECT_TRUE(op->exportResultData()) << c.what;
        RoadExtrPoint::destroy(op);
        std::vector<int> written = codesOf(result);
        if (c.anyOrderOfSides && written.size() == 4 && written[0] == 7)
            std::rotate(written.begin(), written.begin() + 2, written.end());
        EXPECT_EQ(written, c.chosen) << c.what;
    }
}

// Defaults stand before any setter; clone gives a fresh operator; a run
// without a result layer answers false with its reason.
TEST_F(RoadCrossingFaceTest, ExtremePointDefaultsCloneAndMissingResult)
{
    RoadExtrPoint op;
    EXPECT_EQ(op.getDistance(), 0.0);
    EXPECT_EQ(op.getFuzzyTolerance(), 1e-8);
    EXPECT_EQ(op.getIntersectionEpsilon(), 1e-10);
    EXPECT_EQ(op.getRedundancyVertexTolerance(), 1e-8);
    EXPECT_TRUE(op.getPointZField().empty());
    op.setDistance(5);
    RoadExtrPoint* fresh = op.clone();
    EXPECT_EQ(fresh->getDistance(), 0.0);
    fresh->dispose();
    op.process();
    EXPECT_TRUE(op.getChosen().empty());
    DataStore* points = layerOf("epMissPoint", Geometries::GeometryType_Point, {"POINT(1 1)"});
    op.addPointLayer(points);
    Vel::StoreCore::LastError::clear();
    EXPECT_FALSE(op.exportResultData());
    EXPECT_NE(Vel::StoreCore::LastError::text().find("no result layer"), std::string::npos);
}

} // namespace
} // namespace CartoOperatorTests
