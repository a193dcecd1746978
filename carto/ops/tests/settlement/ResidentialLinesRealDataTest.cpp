// The Liechtenstein buildings, roads and land use (copied to a private
// folder) through the line operators of mission 232, 234, 236 and 261:
// building box sides turned against the roads keep their count and length
// and end parallel or perpendicular to a road segment near them; interior
// points of four-cornered buildings give lines through them as long as
// their boxes; every land-use polygon gets a centre line inside it or is
// copied; the residential areas are copied or merged, never both. Every
// output opens in ogrinfo. Under the sanitizers the buildings and roads of
// a square kilometre of Balzers are taken.

#include "../building/BuildingLayerSupport.h"

#include <CartoOps/building/LineRotate.h>
#include <CartoOps/settlement/ResStyleConsistencyProcess.h>
#include <CartoOps/settlement/SkeletonLineRefPointInRecPolygon.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryDestroyer.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace CartoOpsTests {
namespace {

using namespace Vel::CartoKernel;

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// The test for __has_feature stands in its own #if because a compiler without it could not parse
// the call on the line below, even behind a false condition. Compilers that announce the address
// sanitizer by macro are caught further down; defining the same value twice is allowed.
#define VEL_RESIDENTIAL_LINES_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEL_RESIDENTIAL_LINES_SANITIZED 1
#endif

#ifdef VEL_RESIDENTIAL_LINES_SANITIZED
// Smallest x and y, then largest x and y: a square of 1000 by 1000 units.
constexpr double kResidentialLinesWindow[4] = {538000, 5212000, 539000, 5213000};
#else
constexpr double kResidentialLinesWindow[4] = {-1e12, -1e12, 1e12, 1e12};
#endif

// The whole envelope has to lie in the window, edges included. A road from x = 538900 to 539100
// crosses the edge at 539000 and is left out, not cut, so the shapes that remain are complete.
bool residentialLinesInWindow(const Geometries::Geometry* geometry)
{
    const Geometries::Envelope box = geometry->getEnvelope();
    return box.getMinX() >= kResidentialLinesWindow[0] && box.getMinY() >= kResidentialLinesWindow[1]
        && box.getMaxX() <= kResidentialLinesWindow[2] && box.getMaxY() <= kResidentialLinesWindow[3];
}

// True when the shell reports exit status 0. The quotes keep a path with blanks together; a
// machine without ogrinfo gives a non-zero status and fails the check as well.
bool residentialLinesOpenInOgrinfo(const std::string& path)
{
    const std::string command = "ogrinfo -ro -so '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> ResidentialGeometryPtr;

// The corners of a geometry's minimum box; empty without one.
std::vector<Geometries::Point> residentialBoxCorners(const Geometries::Geometry* geometry)
{
    const Geometries::Box box = Algorithm::MinBox(geometry);
    std::vector<Geometries::Point> corners;
    if (!box.isValid())
        return corners;
    ResidentialGeometryPtr rectangle(box.toPolygon());
    const auto* ring = static_cast<const Geometries::Polygon*>(rectangle.get())->getExteriorRing();
    // A polygon ring repeats its first point at the end, so four points are enough. They stay in
    // ring order: callers rely on c[0]-c[1] and c[1]-c[2] being two adjacent sides of the box, and
    // they check for an empty result or a valid box before indexing.
    for (std::size_t i = 0; i < 4 && i < ring->getPointsCount(); ++i)
        corners.push_back(ring->getPoint(i));
    return corners;
}

double residentialDistance(const std::pair<double, double>& a, const std::pair<double, double>& b)
{
    return std::hypot(b.first - a.first, b.second - a.second);
}

// Prepares the real data for the tests: SetUp copies the files into the test's folder, shapesOf
// reads a layer into memory, and layerOf writes chosen shapes to a new layer with their list index
// as code. The operators carry that code into their results, so a test can go from a written
// feature back to its source shape.
class ResidentialLinesRealDataTest : public BuildingLayerTest {
protected:
    void SetUp() override
    {
        BuildingLayerTest::SetUp();
        const std::string shared = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
        for (const char* name : {"buildings", "roads", "landuse"}) {
            for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                const std::string source = shared + "/" + name + extension;
                // A single missing file out of the fifteen skips the test; a skip raised in SetUp
                // also keeps the test body from running.
                if (!std::filesystem::exists(source))
                    GTEST_SKIP() << "the Liechtenstein data are missing";
                // The prefix keeps the copies apart from the layers the tests create themselves,
                // some of which are called "roads" and "landuse" too.
                std::filesystem::copy_file(source, path(std::string("osm_") + name + extension));
            }
        }
    }

    StorePtr open(const std::string& name)
    {
        StorePtr store(OverlayOps::DataStoreImport::importDataStore(path(name + ".shp").c_str(), nullptr,
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false));
        EXPECT_NE(store, nullptr) << StoreCore::LastError::text();
        return store;
    }

    // The shapes of an OSM layer in file order: those in the window, or all
    // (the 180 land-use polygons are quick under the sanitizers too).
    std::vector<ResidentialGeometryPtr> shapesOf(const std::string& name, bool windowed,
        std::vector<std::string>* classes = nullptr)
    {
        std::vector<ResidentialGeometryPtr> shapes;
        StorePtr source = open("osm_" + name);
        if (source == nullptr)
            return shapes;
        const int classField = source->GetFeatureSchema()->GetFieldIndex("landuse");
        for (StoreCore::Feature* feature; (feature = source->GetNextFeature()) != nullptr;) {
            Geometries::Geometry* shape = feature->GetGeometry();
            if (shape != nullptr && (!windowed || residentialLinesInWindow(shape))) {
                // Cloned because the feature is destroyed at the end of the pass. Features without
                // a shape or outside the window are passed over, so an index in the result counts
                // the shapes kept, not the records of the file.
                shapes.emplace_back(shape->clone());
                if (classes != nullptr) {
                    const StoreCore::AttributeMap& values = feature->Attributemap();
                    // A missing field, value or text becomes an empty string instead of being
                    // skipped. That way classes gets one entry for each shape kept, and classes[i]
                    // belongs to shapes[i].
                    const char* text = classField >= 0 && values.find(classField) ? values.at(classField).toString() : nullptr;
                    classes->push_back(text != nullptr ? text : "");
                }
            }
            StoreCore::Feature::DestroyFeature(feature);
        }
        return shapes;
    }

    // A layer of the shapes (cloned) with codes 0, 1, ...
    StorePtr layerOf(const std::string& name, Geometries::GeometryType type,
        const std::vector<const Geometries::Geometry*>& shapes, const std::vector<double>* codes = nullptr)
    {
        // Without codes the index in shapes becomes the code, which the tests cast back to an
        // index. A codes vector, when given, needs an entry for each shape, as it is read
        // unchecked.
        StorePtr store = layer(name, type);
        for (std::size_t i = 0; i < shapes.size(); ++i)
            addFeature(store.get(), {codes != nullptr ? (*codes)[i] : double(i)}, shapes[i]->clone());
        store->ResetReading();
        return store;
    }

    // Takes the pointer by reference and empties it, so the caller can't use the store afterwards.
    // It has to run before the tests read the shapefile back by path, since closing the store
    // completes the files.
    void closeAndCheck(StorePtr& store, const std::string& name)
    {
        store.reset();
        EXPECT_TRUE(residentialLinesOpenInOgrinfo(path(name + ".shp"))) << name;
    }
};

// Feeds the longer box side of each building to LineRotate and checks the result geometrically,
// without a table of expected lines: same count, same lengths, and directions that fit a road
// segment nearby.
TEST_F(ResidentialLinesRealDataTest, BuildingBoxSidesTurnedAgainstTheRoads)
{
    const std::vector<ResidentialGeometryPtr> buildings = shapesOf("buildings", true);
    const std::vector<ResidentialGeometryPtr> roads = shapesOf("roads", true);
    ASSERT_FALSE(buildings.empty());
    std::vector<ResidentialGeometryPtr> sides;
    for (const ResidentialGeometryPtr& building : buildings) {
        const std::vector<Geometries::Point> c = residentialBoxCorners(building.get());
        if (c.size() < 4)
            continue;
        // Two adjacent sides are enough, as opposite sides of a box are equal. A box of 12 by 8
        // gives the side of 12; for a square the first side is taken.
        const bool firstLonger = Geometries::Point::Distance(c[0], c[1], false) >= Geometries::Point::Distance(c[1], c[2], false);
        sides.emplace_back(line(firstLonger ? std::vector<std::pair<double, double>>{{c[0].getX(), c[0].getY()}, {c[1].getX(), c[1].getY()}}
                                            : std::vector<std::pair<double, double>>{{c[1].getX(), c[1].getY()}, {c[2].getX(), c[2].getY()}}));
    }
    std::vector<const Geometries::Geometry*> sideList;
    for (const auto& side : sides)
        sideList.push_back(side.get());
    std::vector<const Geometries::Geometry*> roadList;
    for (const auto& road : roads)
        roadList.push_back(road.get());
    StorePtr lineLayer = layerOf("sides", Geometries::GeometryType_LineString, sideList);
    StorePtr roadLayer = layerOf("roads", Geometries::GeometryType_LineString, roadList);
    StorePtr result = resultLike(lineLayer.get(), "turned");
    LineRotate* op = LineRotate::create();
    op->setRoadLayer(roadLayer.get());
    op->setBuildingLineLayer(lineLayer.get());
    op->setResultLayer(result.get());
    op->setBufferDis(30.0);
    op->setAngleThreshhold(0.35);
    ASSERT_TRUE(op->process()) << StoreCore::LastError::text();
    LineRotate::destroy(op);
    closeAndCheck(result, "turned");

    // Every road segment, for the alignment check.
    std::vector<std::pair<Geometries::Point, Geometries::Point>> segments;
    // A road may consist of several parts, so it is split before its vertices are paired; pairing
    // across parts would invent segments. A part with four vertices gives three segments, and
    // writing i + 1 < count also holds for a count of 0, where count - 1 would wrap around.
    for (const auto& road : roads) {
        Geometries::GeoVectorT<const Geometries::Geometry*> parts;
        Algorithm::GeometryUtil::getSingleGeometry(road.get(), parts);
        for (const Geometries::Geometry* part : parts)
            if (const auto* piece = dynamic_cast<const Geometries::LineString*>(part))
                for (std::size_t i = 0; i + 1 < piece->getPointsCount(); ++i)
                    segments.emplace_back(piece->getPoint(i), piece->getPoint(i + 1));
    }
    const std::vector<ReadLine> turned = readLines(path("turned.shp"), "code");
    ASSERT_EQ(turned.size(), sides.size());
    std::size_t rotated = 0;
    for (const ReadLine& written : turned) {
        // The code leads back to the source side, so the check does not depend on the order in
        // which lines were written; at() throws on a code outside the list.
        const auto* source = static_cast<const Geometries::LineString*>(sides.at(std::size_t(written.height)).get());
        ASSERT_EQ(written.points.size(), 2u);
        EXPECT_NEAR(residentialDistance(written.points[0], written.points[1]), source->getLength(), 1e-9);
        const double dx = written.points[1].first - written.points[0].first;
        const double dy = written.points[1].second - written.points[0].second;
        // Compares the direction vectors, not the positions. A side whose vector is unchanged was
        // not turned and owes no alignment to a road, so it is left out of the count.
        if (std::fabs(dx - (source->getEnd().getX() - source->getStart().getX())) < 1e-9
            && std::fabs(dy - (source->getEnd().getY() - source->getStart().getY())) < 1e-9)
            continue;
        ++rotated;
        // Parallel or perpendicular to a road segment within reach.
        bool aligned = false;
        const double length = std::hypot(dx, dy);
        for (const auto& segment : segments) {
            const double sx = segment.second.getX() - segment.first.getX();
            const double sy = segment.second.getY() - segment.first.getY();
            const double sl = std::hypot(sx, sy);
            // A segment without length has no direction and would cause a division by zero below.
            // The other two conditions are a coarse filter measured from first point to first
            // point: a segment 50 long is considered up to 250 away in x and in y, so its length
            // can't hide a near part.
            if (sl == 0.0
                || std::fabs(segment.first.getX() - written.points[0].first) > 200.0 + sl
                || std::fabs(segment.first.getY() - written.points[0].second) > 200.0 + sl)
                continue;
            // Divided by both lengths, cross is the sine and dot the cosine of the angle between
            // side and segment, without sign. For (3, 4) against (4, -3) cross is 25 / 25 = 1 and
            // dot is 0: perpendicular. A cross of 0 means parallel.
            const double cross = std::fabs(dx * sy - dy * sx) / (length * sl);
            const double dot = std::fabs(dx * sx + dy * sy) / (length * sl);
            if (cross < 1e-9 || dot < 1e-9) {
                aligned = true;
                break;
            }
        }
        EXPECT_TRUE(aligned) << "side " << written.height;
    }
    // Without this the test would pass if no side were turned at all, because unturned sides skip
    // the alignment check. With 1000 sides at least 251 must have moved.
    EXPECT_GT(rotated, sides.size() / 4);
    RecordProperty("sides", int(sides.size()));
    RecordProperty("turned", int(rotated));
}

// Gives the operator minimum boxes and interior points of simple buildings. A written line must
// pass through its point and be as long as the long side of a box holding that point.
TEST_F(ResidentialLinesRealDataTest, InteriorPointsOfFourCorneredBuildingsSpanTheirBoxes)
{
    const std::vector<ResidentialGeometryPtr> buildings = shapesOf("buildings", true);
    std::vector<ResidentialGeometryPtr> boxes;
    std::vector<ResidentialGeometryPtr> points;
    std::vector<double> longSides;
    for (const ResidentialGeometryPtr& building : buildings) {
        const auto* polygon = dynamic_cast<const Geometries::Polygon*>(building.get());
        // Four corners make five ring points, since the first is repeated as the last. Shapes that
        // are not plain polygons fail the cast and are skipped too.
        if (polygon == nullptr || polygon->getExteriorRing()->getPointsCount() != 5)
            continue;
        const Geometries::Box box = Algorithm::MinBox(polygon);
        Geometries::Point* inner = Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(polygon);
        if (!box.isValid() || inner == nullptr) {
            // Until it is moved into points below, the extracted point belongs to this loop, so
            // leaving early has to release it.
            Geometries::GeometryFactory::destoryGeometry(inner);
            continue;
        }
        // boxes, points and longSides grow together, so one index, which is also the code, stands
        // for the same building in all three. Skipped buildings must leave no gap in any of them.
        boxes.emplace_back(box.toPolygon());
        points.emplace_back(inner);
        const std::vector<Geometries::Point> c = residentialBoxCorners(polygon);
        longSides.push_back(std::max(Geometries::Point::Distance(c[0], c[1], true), Geometries::Point::Distance(c[1], c[2], true)));
    }
    ASSERT_FALSE(points.empty());
    std::vector<const Geometries::Geometry*> boxList;
    std::vector<const Geometries::Geometry*> pointList;
    for (std::size_t i = 0; i < points.size(); ++i) {
        boxList.push_back(boxes[i].get());
        pointList.push_back(points[i].get());
    }
    StorePtr boxLayer = layerOf("boxes", Geometries::GeometryType_Polygon, boxList);
    StorePtr pointLayer = layerOf("points", Geometries::GeometryType_Point, pointList);
    StorePtr lineLayer = layer("lines", Geometries::GeometryType_LineString);
    SkeletonLineRefPointInRecPolygon op;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> boxesList, pointsList, linesList;
    boxesList.push_back(boxLayer.get());
    pointsList.push_back(pointLayer.get());
    linesList.push_back(lineLayer.get());
    op.setRecPolygonLayer(boxesList);
    op.setPointLayer(pointsList);
    op.setResLineLayer(linesList);
    ASSERT_TRUE(op.process()) << StoreCore::LastError::text();
    closeAndCheck(lineLayer, "lines");
    const std::vector<ReadLine> lines = readLines(path("lines.shp"), "code");
    // A few points may stay without a line, but more than nine tenths need one. The division is in
    // integers: for 95 points the bound is 85, so 86 lines are enough.
    EXPECT_GT(lines.size(), points.size() * 9 / 10);
    for (const ReadLine& written : lines) {
        const std::size_t i = std::size_t(written.height);
        const auto* point = static_cast<const Geometries::Point*>(points.at(i).get());
        const auto& a = written.points.front();
        const auto& b = written.points.back();
        const double length = residentialDistance(a, b);
        // The cross product divided by the length is the signed distance of the point from the
        // line through a and b. With a = (0, 0), b = (10, 0) and the point (4, 3) it is 30 / 10 =
        // 3; here it must be 0 within the tolerance.
        const double cross = ((b.first - a.first) * (point->getY() - a.second) - (b.second - a.second) * (point->getX() - a.first)) / length;
        EXPECT_NEAR(cross, 0.0, 1e-6) << "point " << i;
        // The box of the point's own building, or of a neighbour's box the
        // point lies in as well (boxes of adjoining buildings overlap). The
        // feet on short sides steeper than 600:1 keep the point's y (the
        // projection's shortcut), which lengthens the line by up to a few
        // parts in 10^7: the tolerance is relative.
        bool spans = std::fabs(length - longSides[i]) < 1e-6 * longSides[i];
        // Entered just when the building's own box does not fit, and left at the first box that
        // does. The length is compared first, so the costlier intersection test runs for boxes of
        // the right size alone.
        for (std::size_t j = 0; j < boxes.size() && !spans; ++j)
            spans = std::fabs(length - longSides[j]) < 1e-6 * longSides[j]
                && GeosBridge::GeometryAlgo::intersects(boxes[j].get(), point);
        EXPECT_TRUE(spans) << "point " << i << " length " << length << " long side " << longSides[i];
    }
    RecordProperty("points", int(points.size()));
    RecordProperty("lines", int(lines.size()));
}

// Runs the operator in its second mode, without a point layer, and checks that the two results
// divide the land-use polygons between them.
TEST_F(ResidentialLinesRealDataTest, LandUsePolygonsGetACentreLineInsideOrAreCopied)
{
    const std::vector<ResidentialGeometryPtr> landuse = shapesOf("landuse", false);
    ASSERT_FALSE(landuse.empty());
    std::vector<const Geometries::Geometry*> shapes;
    for (const auto& shape : landuse)
        shapes.push_back(shape.get());
    StorePtr polygons = layerOf("landuse", Geometries::GeometryType_MultiPolygon, shapes);
    StorePtr lines = layer("centres", Geometries::GeometryType_LineString);
    StorePtr unlined = resultLike(polygons.get(), "unlined");
    SkeletonLineRefPointInRecPolygon op;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> polygonList, lineList, unlinedList;
    polygonList.push_back(polygons.get());
    lineList.push_back(lines.get());
    unlinedList.push_back(unlined.get());
    op.setRecPolygonLayer(polygonList);
    op.setResLineLayer(lineList);
    op.setResPolygonLayer(unlinedList);
    op.setModeStyle(SkeletonLineRefPointInRecPolygon::kSecondMode);
    ASSERT_TRUE(op.process()) << StoreCore::LastError::text();
    closeAndCheck(lines, "centres");
    closeAndCheck(unlined, "unlined");
    const std::vector<ReadLine> centres = readLines(path("centres.shp"), "code");
    std::set<double> lined;
    for (const ReadLine& centre : centres) {
        lined.insert(centre.height);
        // Has to stop the test on failure: the code below reads points[1] and moved[n - 2], which
        // need at least two points.
        ASSERT_TRUE(centre.points.size() == 2 || centre.points.size() == 3) << centre.height;
        // Drawn in by 1 % at each end, the line lies in its polygon.
        std::vector<std::pair<double, double>> moved = centre.points;
        const std::size_t n = moved.size();
        moved[0] = {moved[0].first + 0.01 * (centre.points[1].first - centre.points[0].first),
            moved[0].second + 0.01 * (centre.points[1].second - centre.points[0].second)};
        // Each end moves towards its neighbour: the middle vertex if there are three points,
        // otherwise the other end, which has already moved. A line from 0 to 100 becomes 1 to
        // 99.01. The slack keeps rounding at the polygon's boundary from failing the within test.
        moved[n - 1] = {moved[n - 1].first + 0.01 * (moved[n - 2].first - moved[n - 1].first),
            moved[n - 1].second + 0.01 * (moved[n - 2].second - moved[n - 1].second)};
        ResidentialGeometryPtr shortened(line(moved));
        EXPECT_TRUE(GeosBridge::GeometryAlgo::within(shortened.get(), landuse.at(std::size_t(centre.height)).get()))
            << "land use " << centre.height;
    }
    std::set<double> copied;
    for (const ReadFeature& copy : readFeatures(path("unlined.shp")))
        copied.insert(copy.value);
    // Both are sets, so a count is 0 or 1 and unequal counts mean exactly one of them holds the
    // polygon. Neither lined nor copied fails just like both at once.
    for (std::size_t i = 0; i < landuse.size(); ++i)
        EXPECT_NE(lined.count(double(i)), copied.count(double(i))) << "land use " << i;
    RecordProperty("polygons", int(landuse.size()));
    RecordProperty("lined", int(lined.size()));
}

TEST_F(ResidentialLinesRealDataTest, ResidentialAreasCopiedOrMergedNeverBoth)
{
    std::vector<std::string> classes;
    const std::vector<ResidentialGeometryPtr> landuse = shapesOf("landuse", false, &classes);
    std::vector<const Geometries::Geometry*> residential;
    std::vector<const Geometries::Geometry*> related;
    // Splits the shapes into two lists of borrowed pointers; landuse keeps ownership. Shapes
    // without a class go to related. The codes given next count within residential, not within
    // landuse.
    for (std::size_t i = 0; i < landuse.size(); ++i)
        (classes[i] == "residential" ? residential : related).push_back(landuse[i].get());
    ASSERT_FALSE(residential.empty());
    StorePtr areas = layerOf("residential", Geometries::GeometryType_MultiPolygon, residential);
    StorePtr others = layerOf("related", Geometries::GeometryType_MultiPolygon, related);
    // The line and point layers stay empty but are still passed on. With no lines to copy,
    // whatever ends up in outLines is an axis line, which the count below relies on.
    StorePtr resLines = layer("resLines", Geometries::GeometryType_LineString);
    StorePtr resPoints = layer("resPoints", Geometries::GeometryType_Point);
    StorePtr outAreas = resultLike(areas.get(), "outAreas");
    StorePtr outLines = resultLike(resLines.get(), "outLines");
    StorePtr outPoints = resultLike(resPoints.get(), "outPoints");
    ResStyleConsistencyProcess op;
    op.setResALayer(areas.get());
    op.setResLLayer(resLines.get());
    op.setResPLayer(resPoints.get());
    op.setRelatePolygonLayer(others.get());
    op.setResPolygonLayer(outAreas.get());
    op.setResLineLayer(outLines.get());
    op.setResPointLayer(outPoints.get());
    ASSERT_TRUE(op.process()) << StoreCore::LastError::text();
    closeAndCheck(outAreas, "outAreas");
    closeAndCheck(outLines, "outLines");
    closeAndCheck(outPoints, "outPoints");
    std::set<double> copied;
    // insert reports false for a code already present, so an area copied twice fails here.
    for (const ReadFeature& copy : readFeatures(path("outAreas.shp")))
        EXPECT_TRUE(copied.insert(copy.value).second) << copy.value;
    std::size_t axisLines = 0;
    for (const ReadLine& axis : readLines(path("outLines.shp"), "code")) {
        ++axisLines;
        EXPECT_EQ(axis.points.size(), 2u);
        // An axis line carries the code of one residential area, and that area must not appear
        // among the copies as well.
        EXPECT_EQ(copied.count(axis.height), 0u) << "area " << axis.height;
    }
    EXPECT_LE(copied.size(), residential.size());
    RecordProperty("residential", int(residential.size()));
    RecordProperty("copied", int(copied.size()));
    RecordProperty("axisLines", int(axisLines));
}

} // namespace
} // namespace CartoOpsTests
