// Contours traced at 10 m from srtm1.tif (3" cells in degrees) coded as
// index and intermediate contours, their gaps linked and their 50 m levels
// copied, checked as a cartographer would: index contours every 50 m from
// the lowest level, links between ends of one level that cross no contour,
// and interval contours holding exactly the input contours of their levels.

#include "ContourTestSupport.h"

#include <CartoOps/contour/ContourLineGener.h>
#include <CartoOps/contour/DataVIPContourPoint.h>
#include <CartoOps/contour/GetContourFromDem.h>
#include <CartoOps/simplify/LineStringSimplify.h>


#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// The checks are nested because a preprocessor without __has_feature could not parse its call in
// the same condition as the defined() test.
#define VEL_CONTOUR_CODING_SANITIZED 1
#endif
#endif

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::ContourLineGener;
using Vel::CartoKernel::DataVIPContourPoint;
using Vel::CartoKernel::GetContourFromDem;
using Vel::CartoKernel::LineStringSimplify;

// In degrees, like the coordinates: a 3" cell is 1/1200 or about 0.00083, so this reaches about
// 2.4 cells.
constexpr double kCodingLinkMaxDis = 0.002;

// Hands data from step to step through files in the test folder: the DEM is traced into
// traced.shp, which stays as the reference, while coded.shp is the copy that the coding and
// linking steps change.
class ContourCodingRealDataTest : public ContourFolderTest {
protected:
    // The DEM to trace: the whole of srtm1.tif, or a window of cells of it
    // (side cells, 200 at least in the sanitizer build).
    std::string dem(int side = 0)
    {
        const std::string full = copyDem("srtm1.tif");
#ifdef VEL_CONTOUR_CODING_SANITIZED
        // Just the default of 0 is replaced here. A side passed explicitly, such as 80, is used as
        // given.
        if (side == 0)
            side = 200;
#endif
        // An empty path, when there is no DEM to copy, is passed on so that the test can skip.
        if (full.empty() || side == 0)
            return full;
        const std::string cut = path("window.tif");
        cutDemWindow(full, cut, side);
        return cut;
    }

    // Traces every 10 m into "traced.shp" and copies the lines into
    // "coded.shp" with a text field "Code".
    void traceAndCopy(const std::string& demPath)
    {
        GetContourFromDem* contour = GetContourFromDem::create();
        contour->setInterval(10);
        ASSERT_TRUE(contour->setDemFile(demPath.c_str()));
        ASSERT_TRUE(contour->setUpDataStore(path("traced.shp").c_str()));
        ASSERT_TRUE(contour->process());
        GetContourFromDem::destroy(contour);

        SchemaPtr schema(Vel::StoreCore::FeatureSchema::CreateFeatureSchema("layer"));
        using Vel::StoreCore::Field;
        schema->AddField(0, Field::CreateField("FID", "", Vel::StoreCore::DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FID");
        schema->AddField(1, Field::CreateField("height", "", Vel::StoreCore::DataType_Double, 16, 3, ""), true);
        schema->AddField(2, Field::CreateField("Code", "", Vel::StoreCore::DataType_String, 12, 0, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", Vel::StoreCore::DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        StorePtr coded = createLayer("coded", schema.get());
        ASSERT_NE(coded, nullptr);
        // Lines are inserted in the order they are read, so the contours come first in coded.shp.
        // The link check counts on this when it takes everything from index traced.size() on as a
        // link.
        for (const ReadLine& read : readLines(path("traced.shp"))) {
            Vel::StoreCore::Feature feature(-1, "", coded->GetFeatureSchema());
            // Index 1 is the height field of the schema above. Code, at index 2, is left unset
            // here and is filled by arrayContours().
            feature.AddAttribute(1, Vel::StoreCore::Variant(read.height));
            feature.SetGeometry(line(read.points), true);
            ASSERT_GE(coded->InsertFeature(&feature), 0);
        }
    }

    // Opens the file anew on each call, so a step works on what the one before it left there.
    // Callers hold the layer in a block of its own, which closes it before the file is read back.
    StorePtr openCoded()
    {
        return StorePtr(OverlayOps::DataStoreImport::importDataStore(path("coded.shp").c_str(), "coded",
            Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_ASCII, true));
    }

    // Features per level of the shapefile, as OGR's SQL counts them.
    static std::map<double, int> countsByLevel(const std::string& file, const std::string& layer)
    {
        std::map<double, int> counts;
        GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        EXPECT_NE(dataset, nullptr);
        if (dataset == nullptr)
            return counts;
        // The table name in the query is the layer name, which for a shapefile is the file name
        // without its extension. The SQLite dialect is requested below because the default OGR SQL
        // has no GROUP BY.
        const std::string sql = "SELECT height, COUNT(*) FROM " + layer + " GROUP BY height";
        OGRLayerH result = GDALDatasetExecuteSQL(dataset, sql.c_str(), nullptr, "SQLite");
        EXPECT_NE(result, nullptr);
        OGRFeatureH feature;
        while (result != nullptr && (feature = OGR_L_GetNextFeature(result)) != nullptr) {
            counts[OGR_F_GetFieldAsDouble(feature, 0)] = OGR_F_GetFieldAsInteger(feature, 1);
            OGR_F_Destroy(feature);
        }
        // A result set belongs to its dataset and has to be released before the dataset is closed.
        if (result != nullptr)
            GDALDatasetReleaseResultSet(dataset, result);
        GDALClose(dataset);
        return counts;
    }
};

TEST_F(ContourCodingRealDataTest, CodesLinksAndIntervalContoursOfTracedContours)
{
    const std::string demPath = dem();
    SKIP_WITHOUT(demPath);
    traceAndCopy(demPath);
    const std::vector<ReadLine> traced = readLines(path("traced.shp"));
    // Enough contours must be traced for the checks below to mean something.
    ASSERT_GT(traced.size(), 100u);

    // Index contours every 50 m from the lowest level.
    {
        StorePtr coded = openCoded();
        ASSERT_NE(coded, nullptr);
        ContourLineGener* gener = ContourLineGener::create();
        gener->setSourceDataStore(coded.get());
        gener->setEleFieldName("height");
        // Four intermediate contours between two index contours make every fifth one an index
        // contour: (4 + 1) x 10 m = 50 m.
        gener->setArrayIntervalValue(4);
        EXPECT_TRUE(gener->arrayContours());
        ContourLineGener::destroy(gener);
    }
    GDALAllRegister();
    double lowest = 1e300;
    for (const ReadLine& read : traced)
        lowest = std::min(lowest, read.height);
    {
        GDALDatasetH dataset =
            GDALOpenEx(path("coded.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        ASSERT_NE(dataset, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        OGRFeatureH feature;
        size_t index = 0;
        size_t wrong = 0;
        while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
            const double height = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "height"));
            const std::string code = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "Code"));
            // The small shift keeps a height a hair below a multiple of 50 from giving a remainder
            // near 50. With a lowest level of 120, height 170 leaves 0.000001 and counts as index,
            // while 160 leaves about 40 and does not.
            const bool onFifty = std::fmod(height - lowest + 1e-6, 50.0) < 1e-3;
            index += code == "710102002" ? 1 : 0;
            // A contour is wrong when its code disagrees with its level in either direction, or
            // when it has neither of the two codes.
            if ((code == "710102002") != onFifty || (code != "710102002" && code != "710101002"))
                ++wrong;
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
        EXPECT_EQ(wrong, 0u);
        // Without this, a run that finds no index contour could pass unnoticed.
        EXPECT_GT(index, 0u);
        std::printf("coded %zu contours, %zu index contours from %.0f m\n", traced.size(), index, lowest);
    }

    // Links join two open ends of one level, cross no contour and are no
    // longer than the diagonal of the search square.
    std::map<std::pair<double, double>, std::set<double>> openEnds;
    for (const ReadLine& read : traced) {
        if (read.closed())
            continue;
        // The keys are exact coordinates, so an end moved by the node snapping is not found again.
        // The count of exact matches is therefore just printed, and the distance to the nearest
        // vertex is what gets asserted.
        openEnds[read.points.front()].insert(read.height);
        openEnds[read.points.back()].insert(read.height);
    }
    {
        StorePtr coded = openCoded();
        ASSERT_NE(coded, nullptr);
        ContourLineGener* gener = ContourLineGener::create();
        gener->setSourceDataStore(coded.get());
        gener->setEleFieldName("height");
        // Tolerances are in degrees too: 1e-7 is about a centimetre on the ground, far below the
        // cell size.
        gener->setFuzzyTopoTorlerence(1e-7);
        gener->setIntersectionTopoTorlerence(1e-12);
        gener->setLinkMaxDis(kCodingLinkMaxDis);
        gener->insertContourLine();
        ContourLineGener::destroy(gener);
    }
    const std::vector<ReadLine> all = readLines(path("coded.shp"));
    ASSERT_GE(all.size(), traced.size());
    size_t links = 0;
    size_t crossing = 0;
    size_t exactEnds = 0;
    double worstEnd = 0.0;
    // Everything after the copied contours was added by insertContourLine().
    for (size_t i = traced.size(); i < all.size(); ++i) {
        const ReadLine& link = all[i];
        ASSERT_EQ(link.points.size(), 2u);
        ++links;
        for (const auto& end : link.points) {
            exactEnds += openEnds.count(end) != 0 ? 1 : 0;
            // Ends are nodes of the level's topology: open ends, or points
            // where lines of the level meet, within the node snapping.
            double best = 1e300;
            // Searches the vertices of contours at the link's own level. If there were none, best
            // would stay at 1e300 and the bound on worstEnd would fail.
            for (const ReadLine& contour : traced)
                if (contour.height == link.height)
                    for (const auto& p : contour.points)
                        best = std::min(best, std::hypot(p.first - end.first, p.second - end.second));
            worstEnd = std::max(worstEnd, best);
        }
        const double dx = link.points[0].first - link.points[1].first;
        const double dy = link.points[0].second - link.points[1].second;
        // The reach applies to x and y separately, so a link may be up to 0.002 x 1.414, or about
        // 0.0028 degrees, long.
        EXPECT_LE(std::hypot(dx, dy), std::sqrt(2.0) * kCodingLinkMaxDis);
        OGRGeometryH segment = OGR_G_CreateGeometry(wkbLineString);
        OGR_G_AddPoint_2D(segment, link.points[0].first, link.points[0].second);
        OGR_G_AddPoint_2D(segment, link.points[1].first, link.points[1].second);
        const double minX = std::min(link.points[0].first, link.points[1].first);
        const double maxX = std::max(link.points[0].first, link.points[1].first);
        const double minY = std::min(link.points[0].second, link.points[1].second);
        const double maxY = std::max(link.points[0].second, link.points[1].second);
        for (const ReadLine& contour : traced) {
            // A cheap filter before the costly geometry test: a contour is examined if one of its
            // vertices lies within 0.01 degrees, about 12 cells, of the link's box. The margin
            // must stay well above the vertex spacing, or a contour could pass through the box
            // without being examined.
            bool near = false;
            for (const auto& p : contour.points)
                near = near || (p.first >= minX - 0.01 && p.first <= maxX + 0.01 && p.second >= minY - 0.01
                                   && p.second <= maxY + 0.01);
            if (!near)
                continue;
            OGRGeometryH other = OGR_G_CreateGeometry(wkbLineString);
            for (const auto& p : contour.points)
                OGR_G_AddPoint_2D(other, p.first, p.second);
            // A crossing within the node snapping of the link's ends is the
            // end itself, moved by the topology.
            bool crosses = false;
            // Crosses needs the interiors to meet, so a link that merely touches a contour with
            // its end does not count.
            if (OGR_G_Crosses(segment, other)) {
                OGRGeometryH at = OGR_G_Intersection(segment, other);
                OGRGeometryH ends = OGR_G_CreateGeometry(wkbMultiPoint);
                for (const auto& end : link.points) {
                    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                    OGR_G_AddPoint_2D(point, end.first, end.second);
                    // The multipoint takes ownership of the point, so destroying ends below frees
                    // both points.
                    OGR_G_AddGeometryDirectly(ends, point);
                }
                // The limit is ten times the fuzzy tolerance of 1e-7 set above, which leaves room
                // for ends that the snapping has moved.
                crosses = at != nullptr && OGR_G_Distance(at, ends) > 1e-6;
                OGR_G_DestroyGeometry(ends);
                OGR_G_DestroyGeometry(at);
            }
            if (crosses) {
                ++crossing;
                // The counter has already been raised, so the first two crossings are printed and
                // the rest are just counted.
                if (crossing < 3)
                    std::printf("link %.9f %.9f - %.9f %.9f (level %g) crosses a contour of %g with %zu points\n",
                        link.points[0].first, link.points[0].second, link.points[1].first, link.points[1].second,
                        link.height, contour.height, contour.points.size());
            }
            OGR_G_DestroyGeometry(other);
        }
        OGR_G_DestroyGeometry(segment);
    }
    EXPECT_EQ(crossing, 0u);
    EXPECT_LE(worstEnd, 1e-6);
    std::printf("%zu gap links over %zu open ends, %zu link ends exactly on one, %g at worst\n", links,
        openEnds.size(), exactEnds, worstEnd);

    // Interval contours every 50 m from the lowest level hold exactly the
    // input contours of those levels.
    ASSERT_TRUE(LineStringSimplify::extractIntervalContours(path("traced.shp").c_str(), "height",
        path("fifty.shp").c_str(), -1e9, 1e9, 0, 50, 0, LineStringSimplify::kIntervalFromLowest));
    const std::map<double, int> input = countsByLevel(path("traced.shp"), "traced");
    std::map<double, int> expected;
    // An exact comparison with zero works because the levels are whole multiples of 10, which
    // doubles hold exactly. From a lowest level of 120 it keeps 120, 170, 220 and so on.
    for (const auto& level : input)
        if (std::fmod(level.first - lowest, 50.0) == 0.0)
            expected.insert(level);
    // Two empty maps would compare equal, so the expected one must hold something. The comparison
    // after it then catches a missing level, an extra level and a wrong number of contours alike.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(countsByLevel(path("fifty.shp"), "fifty"), expected);
}

TEST_F(ContourCodingRealDataTest, ImportantPointsKeepEachOwningContourOnce)
{
    // A window keeps the run short (a smaller one under the sanitizers,
    // where the triangulation checks itself at every step); the benchmark
    // thins the whole sheet.
#ifdef VEL_CONTOUR_CODING_SANITIZED
    const std::string demPath = dem(80);
#else
    const std::string demPath = dem(200);
#endif
    SKIP_WITHOUT(demPath);
    traceAndCopy(demPath);
    const std::vector<ReadLine> traced = readLines(path("traced.shp"));
    // Used for the printed summary alone; no check depends on it.
    size_t vertices = 0;
    for (const ReadLine& read : traced)
        vertices += read.points.size();
    {
        StorePtr source(OverlayOps::DataStoreImport::importDataStore(path("traced.shp").c_str(), "traced",
            Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_ASCII, false));
        ASSERT_NE(source, nullptr);
        // The output takes the schema of the source, so the kept contours have the same fields.
        // Both layers are closed at the end of this block, before important.shp is read.
        StorePtr output = createLayer("important", source->GetFeatureSchema());
        ASSERT_NE(output, nullptr);
        DataVIPContourPoint* vip = DataVIPContourPoint::create();
        vip->addSourceDataStore(source.get());
        vip->addOutputDataStore(output.get());
        vip->setHeightField("height");
        vip->setExtremalDeltaHeight(1.0);
        EXPECT_TRUE(vip->process());
        DataVIPContourPoint::destroy(vip);
    }
    const std::vector<ReadLine> kept = readLines(path("important.shp"));
    // Every contour holds a point off the plane of its neighbours at 1 m,
    // but none is written twice.
    std::set<std::vector<std::pair<double, double>>> distinct;
    // The set merges lines with identical point sequences. A contour written once for each of its
    // important points would make the set smaller than the list.
    for (const ReadLine& read : kept)
        distinct.insert(read.points);
    EXPECT_EQ(distinct.size(), kept.size());
    EXPECT_LE(kept.size(), traced.size());
    EXPECT_GT(kept.size(), 0u);
    std::printf("%zu contour vertices: %zu of %zu contours own an important point at 1 m\n", vertices,
        kept.size(), traced.size());
}

} // namespace
} // namespace CartoOpsTests
