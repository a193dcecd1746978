// The Liechtenstein land use and roads through the residential operators.
// The 16 residential land-use polygons are the areas, each with a point at
// its interior point (angle along its minimum box); every third area also
// gets a short line along its box axis. With and without the municipalities
// as tool layer the merge writes every point exactly once, as a line vertex
// or an isolated point, and every line unchanged or inside one written line,
// each line with two vertices or more and its seed's attributes. The roads at least 200 m long are split at the
// land-use polygons: unsplit roads come out as they went in, pieces are
// two-point lines with their source's attributes. Every output opens with
// ogrinfo.

#include "ResidentialTestSupport.h"

#include <CartoOps/settlement/ResLSplit.h>
#include <CartoOps/settlement/RespAndReslMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/Notes.h>

#include <cmath>
#include <map>

namespace ResidentialTests {
namespace {

using Vel::CartoKernel::ResLSplit;
using Vel::CartoKernel::RespAndReslMerge;

// Both tests start from three real layers: land use supplies the areas and the splitting polygons,
// roads the split input, admin the tool polygons. A build without the shapefile provider, or a
// machine without the data, skips the tests instead of failing them.
class ResidentialRealDataTest : public ResidentialTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the layers are opened through it. A fatal assertion
        // inside it returns only from that function, so the check that follows has to stop this
        // one as well.
        ResidentialTest::SetUp();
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

    // A field the schema lacks, an attribute the feature lacks and a null text all give an empty
    // string, so callers can compare directly. Two features that both lack a name therefore count
    // as having equal names.
    static std::string textOf(const Feature& feature, DataStore* store, const char* field)
    {
        const int key = store->GetFeatureSchema()->GetFieldIndex(field);
        if (key < 0 || !feature.Attributemap().find(key))
            return "";
        const char* text = feature.Attributemap().at(key).toString();
        return text != nullptr ? text : "";
    }

    DataStore* m_landuse = nullptr;
    DataStore* m_roads = nullptr;
    DataStore* m_admin = nullptr;
};

// Builds areas, points and lines from the land use, runs the merge with and then without tool
// polygons, and compares the results held by the operator with the input first and with the
// written layers afterwards.
TEST_F(ResidentialRealDataTest, ResidentialElementsOfTheLandUseChainOnce)
{
    // Areas (CODE = their number), municipalities, points and lines.
    std::vector<TopoOpsFeature> areas;
    std::vector<ResidentialPoint> points;
    std::vector<TopoOpsFeature> lines;
    // Indexed like areas and points by the area's number; lines is shorter, as only areas 0, 3, 6
    // and so on get one.
    std::vector<bool> hasLine;
    m_landuse->ResetReading();
    while (Feature* feature = m_landuse->GetNextFeature()) {
        const Geometries::Geometry* geometry = feature->GetGeometry();
        if (geometry != nullptr && textOf(*feature, m_landuse, "landuse") == "residential") {
            const int code = static_cast<int>(areas.size());
            char* wkt = GeosBridge::GeometryAlgo::geometryToWKT(geometry);
            areas.push_back({wkt, code});
            // The area entry holds its own string by now, so the buffer can go.
            GeosBridge::GeometryAlgo::freeBuffer(wkt);
            GeometryPtr inside(GeosBridge::GeometryAlgo::getInteriorPoint(geometry));
            const Point at = *static_cast<const Point*>(inside.get());
            const Geometries::Box box = Algorithm::MinBox(geometry);
            GeometryPtr rectangle(box.toPolygon());
            const Geometries::LinearRing* ring = static_cast<const Geometries::Polygon*>(rectangle.get())->getExteriorRing();
            Point c0 = ring->getPoint(0);
            Point c1 = ring->getPoint(1);
            // Opposite sides of the rectangle are equal, so comparing two adjacent ones is enough
            // to find the long axis. On a tie the first side stays.
            if (Algorithm::GeometryAlgorithm::cacPtDist(c0, c1, false) < Algorithm::GeometryAlgorithm::cacPtDist(c1, ring->getPoint(2), false)) {
                c0 = ring->getPoint(1);
                c1 = ring->getPoint(2);
            }
            const double direction = std::atan2(c1.getY() - c0.getY(), c1.getX() - c0.getX());
            double degrees = direction * 180.0 / M_PI;
            // atan2 gives values from minus to plus 180 degrees; -30 becomes 330. The radians in
            // direction stay as they are for the line built below.
            if (degrees < 0)
                degrees += 360.0;
            points.push_back({at.getX(), at.getY(), degrees, 100 + code});
            const bool withLine = code % 3 == 0;
            hasLine.push_back(withLine);
            if (withLine) {
                // The line reaches 5 units to each side of the point, so the point lies at its
                // middle but is not one of its vertices. That is why the vertex count further down
                // does not mistake the line for its point.
                const double dx = 5.0 * std::cos(direction);
                const double dy = 5.0 * std::sin(direction);
                std::ostringstream text;
                // Seventeen significant digits bring a double back unchanged from text. The checks
                // below compare coordinates exactly and would miss their vertices with the default
                // precision.
                text.precision(17);
                text << "LINESTRING(" << at.getX() - dx << " " << at.getY() - dy << "," << at.getX() + dx << " "
                     << at.getY() + dy << ")";
                lines.push_back({text.str(), 200 + code});
            }
        }
        Feature::DestroyFeature(feature);
    }
    // Sixteen areas, numbered 0 to 15, give six lines (0, 3, 6, 9, 12 and 15). Changed data stop
    // the test here, before the later counts become hard to read.
    ASSERT_EQ(areas.size(), 16u);
    std::vector<TopoOpsFeature> municipalities;
    m_admin->ResetReading();
    while (Feature* feature = m_admin->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr && textOf(*feature, m_admin, "admin_leve") == "8") {
            char* wkt = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
            municipalities.push_back({wkt, 0});
            GeosBridge::GeometryAlgo::freeBuffer(wkt);
        }
        Feature::DestroyFeature(feature);
    }
    ASSERT_EQ(municipalities.size(), 11u);

    DataStore* areaStore = layerOf("res_areas", Geometries::GeometryType_Polygon, areas);
    DataStore* toolStore = layerOf("res_tools", Geometries::GeometryType_Polygon, municipalities);
    DataStore* pointStore = pointLayer("res_points", points);
    DataStore* lineStore = layerOf("res_lines", Geometries::GeometryType_LineString, lines);
    ASSERT_TRUE(areaStore && toolStore && pointStore && lineStore);
    // The municipalities part most areas from their neighbours; without
    // them points of neighbouring areas chain.
    for (const bool tooled : {true, false}) {
        // Both passes read the same input stores; the suffix gives each its own output layers and
        // its own recorded properties.
        const std::string suffix = tooled ? "_tooled" : "_untooled";
        DataStore* lineOutput = resultLayer(("res_out_lines" + suffix).c_str(), Geometries::GeometryType_LineString);
        DataStore* pointOutput = pointLayer("res_out_points" + suffix, {});
        ASSERT_TRUE(lineOutput && pointOutput);

        RespAndReslMerge op;
        setMergeLayers(op, pointStore, lineStore, areaStore, tooled ? toolStore : nullptr, lineOutput, pointOutput);
        op.setSpaceDistance(1000);
        op.setLinkParaDis(500);
        op.setLinkAngle(1.2);
        // Otherwise the pass-through note looked for below could be one left by the previous pass.
        StoreCore::Notes::clear();
        ASSERT_TRUE(op.preProcess()) << LastError::text();
        op.processLink();
        ASSERT_TRUE(op.exportResult()) << LastError::text();

        // Counts how often each exact coordinate pair occurs among the vertices of the resulting
        // lines and the isolated points. Line ends and repaired ends are counted too, but only the
        // input points are looked up.
        std::map<std::pair<double, double>, int> seen;
        std::vector<int> sourceCodes;
        // Layer 0 is read as the point store and any other as the line store, matching the single
        // layer of each kind handed to the merge. A missing source is recorded as -1 so that the
        // list keeps one entry per line.
        const auto lineSource = [&](bool fromPoints, std::size_t i) {
            int layer = -1;
            int fid = -1;
            EXPECT_TRUE(fromPoints ? op.getResLineFromPointSource(i, layer, fid) : op.getResLineFromLineSource(i, layer, fid));
            Feature* source = (layer == 0 ? pointStore : lineStore)->GetFeature(fid);
            EXPECT_NE(source, nullptr);
            sourceCodes.push_back(source != nullptr ? source->Attributemap().at(1).toInt32() : -1);
            Feature::DestroyFeature(source);
        };
        // Lines seeded by lines are collected before those seeded by points. The written layer is
        // compared with sourceCodes index by index, so swapping the two loops would pair lines
        // with the wrong seeds.
        for (std::size_t i = 0; i < op.getResLineFromLineCount(); ++i) {
            EXPECT_GE(op.getResLineFromLine(i)->getPointsCount(), 2u);
            for (const Point& vertex : op.getResLineFromLine(i)->getPoints())
                ++seen[{vertex.getX(), vertex.getY()}];
            lineSource(false, i);
        }
        for (std::size_t i = 0; i < op.getResLineFromPointCount(); ++i) {
            EXPECT_GE(op.getResLineFromPoint(i)->getPointsCount(), 2u);
            for (const Point& vertex : op.getResLineFromPoint(i)->getPoints())
                ++seen[{vertex.getX(), vertex.getY()}];
            lineSource(true, i);
        }
        for (std::size_t i = 0; i < op.getResPointCount(); ++i)
            ++seen[{op.getResPoint(i)->getX(), op.getResPoint(i)->getY()}];
        // The point of an area that holds a line stands for nothing and is
        // written as read, so every point counts.
        std::size_t beside = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto found = seen.find({points[i].x, points[i].y});
            // A missing entry means the point was lost; a count of 2 means it was written twice,
            // for instance as a vertex and again as an isolated point.
            EXPECT_TRUE(found != seen.end() && found->second == 1) << suffix << " point of area " << i;
            beside += hasLine[i] ? 1 : 0;
        }
        EXPECT_GT(beside, 0u);
        // Each line is a run of two neighbouring vertices, in either sense,
        // of exactly one written line.
        for (const TopoOpsFeature& line : lines) {
            GeometryPtr geometry(GeosBridge::GeometryAlgo::geometryFromWKT(line.wkt.c_str()));
            // This refers to points owned by geometry, which must live until the holders are
            // counted.
            const auto& ends = static_cast<const Geometries::LineString*>(geometry.get())->getPoints();
            std::size_t holders = 0;
            const auto holds = [&](const Geometries::LineString& written) {
                const auto& vertices = written.getPoints();
                // Writing the bound as k + 1 keeps an empty line from wrapping the unsigned size.
                // A written line a, b, c, d holds b-c and c-b, but not b-d.
                for (std::size_t k = 0; k + 1 < vertices.size(); ++k)
                    if ((vertices[k] == ends[0] && vertices[k + 1] == ends[1]) ||
                        (vertices[k] == ends[1] && vertices[k + 1] == ends[0]))
                        return true;
                return false;
            };
            for (std::size_t i = 0; i < op.getResLineFromLineCount(); ++i)
                holders += holds(*op.getResLineFromLine(i)) ? 1 : 0;
            for (std::size_t i = 0; i < op.getResLineFromPointCount(); ++i)
                holders += holds(*op.getResLineFromPoint(i)) ? 1 : 0;
            // Zero holders means the line was lost, altered or broken by a vertex put between its
            // ends; two means it was used twice.
            EXPECT_EQ(holders, 1u) << suffix << " " << line.wkt;
        }
        EXPECT_EQ(op.getResLineFromLineCount(), lines.size()) << "every line seeds once";
        std::string passed;
        for (const std::string& note : StoreCore::Notes::lines())
            if (note.rfind("passed through unchanged count is ", 0) == 0)
                passed = note;
        EXPECT_FALSE(passed.empty());

        const std::vector<WrittenLine> written = writtenLines(lineOutput);
        // A fatal check, because the loop indexes sourceCodes by the position of the written line.
        ASSERT_EQ(written.size(), sourceCodes.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].code, sourceCodes[i]) << i;
            EXPECT_GE(written[i].points.size(), 2u);
        }
        EXPECT_EQ(wktsOf(pointOutput).size(), op.getResPointCount());
        expectOpensWithOgrinfo(("res_out_lines" + suffix).c_str());
        expectOpensWithOgrinfo(("res_out_points" + suffix).c_str());
        // With tool polygons no line from points is demanded; their number is only recorded.
        if (!tooled) {
            EXPECT_GT(op.getResLineFromPointCount(), 0u);
        }
        RecordProperty("lines_from_lines" + suffix, static_cast<int>(op.getResLineFromLineCount()));
        RecordProperty("lines_from_points" + suffix, static_cast<int>(op.getResLineFromPointCount()));
        RecordProperty("isolated_points" + suffix, static_cast<int>(op.getResPointCount()));
        RecordProperty("passed_through" + suffix, passed);
    }
}

TEST_F(ResidentialRealDataTest, LongRoadsSplitAtTheLandUse)
{
    // The result takes the schema of the roads, so osm_id, name and highway can be read back from
    // it by name.
    DataStore* result = sqliteLayer("roads_split", m_roads->GetFeatureSchema(), "", SpatialReferenceType_Uknown, false);
    ASSERT_NE(result, nullptr);
    ResLSplit op;
    op.setLineLayer(m_roads);
    op.setPolygonLayer(m_landuse);
    op.setResLineLayer(result);
    op.setMaxLength(200);
    op.setMinLength(20);
    ASSERT_TRUE(op.process()) << LastError::text();

    // Roads by osm_id: their geometry and attributes.
    struct Road {
        std::string wkt;
        std::string name;
        std::string highway;
    };
    std::map<std::string, Road> roads;
    std::size_t inputs = 0;
    m_roads->ResetReading();
    while (Feature* feature = m_roads->GetNextFeature()) {
        ++inputs;
        char* wkt = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
        // A repeated osm_id would overwrite the earlier road and leave the map smaller than
        // inputs, which the assertion after the loop catches.
        roads[textOf(*feature, m_roads, "osm_id")] = {wkt != nullptr ? wkt : "", textOf(*feature, m_roads, "name"),
                                                     textOf(*feature, m_roads, "highway")};
        GeosBridge::GeometryAlgo::freeBuffer(wkt);
        Feature::DestroyFeature(feature);
    }
    m_roads->ResetReading();
    ASSERT_EQ(roads.size(), inputs) << "osm_id names a road";

    // Both maps gather the pieces of a road under its osm_id, since a split road comes out as
    // several features.
    std::map<std::string, std::vector<std::string>> outputs;
    std::map<std::string, std::vector<std::size_t>> vertexCounts;
    std::size_t written = 0;
    result->ResetReading();
    while (Feature* feature = result->GetNextFeature()) {
        ++written;
        const std::string id = textOf(*feature, result, "osm_id");
        char* wkt = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
        outputs[id].push_back(wkt != nullptr ? wkt : "");
        GeosBridge::GeometryAlgo::freeBuffer(wkt);
        vertexCounts[id].push_back(
            static_cast<const Geometries::LineString*>(feature->GetGeometry())->getPointsCount());
        const auto road = roads.find(id);
        EXPECT_TRUE(road != roads.end()) << id;
        if (road != roads.end()) {
            EXPECT_EQ(textOf(*feature, result, "name"), road->second.name) << id;
            EXPECT_EQ(textOf(*feature, result, "highway"), road->second.highway) << id;
        }
        Feature::DestroyFeature(feature);
    }
    std::size_t split = 0;
    std::size_t extra = 0;
    for (const auto& entry : outputs) {
        // One output means the road was not split, so its WKT must equal the input text exactly.
        if (entry.second.size() == 1) {
            EXPECT_EQ(entry.second[0], roads[entry.first].wkt) << entry.first;
            continue;
        }
        ++split;
        // Counts the pieces beyond the first: a road in three pieces adds 2, so ten roads with one
        // such split give twelve written features.
        extra += entry.second.size() - 1;
        for (std::size_t count : vertexCounts[entry.first])
            EXPECT_EQ(count, 2u) << entry.first;
    }
    // A road dropped by the split would leave its osm_id out of the outputs and show here.
    EXPECT_EQ(outputs.size(), inputs);
    EXPECT_EQ(written, inputs + extra);
    // Without at least one split road the two-vertex check would never have run.
    EXPECT_GT(split, 0u);
    expectOpensWithOgrinfo("roads_split");
    RecordProperty("roads_split", static_cast<int>(split));
    RecordProperty("extra_pieces", static_cast<int>(extra));
}

} // namespace
} // namespace ResidentialTests
