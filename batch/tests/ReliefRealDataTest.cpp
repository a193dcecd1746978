// The relief and hydrography missions on the shared data, run from mission
// files through the taskrunner program: the contours of srtm1.tif arranged
// in place (75), the Liechtenstein drains and ditches cut against its water
// polygons (77) and its waterways densified (22), each output read back with
// GDAL and opened by ogrinfo.

#include "MissionTestSupport.h"

#include <gdal.h>
#include <cpl_conv.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#if defined(VEL_OGRINFO) && defined(VEL_OGR2OGR)

namespace MissionTest {
namespace {

// One feature in plain values, independent of the GDAL dataset it was read from. The geometry is
// kept as text so that two readings can be compared exactly; it is empty for a feature without
// geometry, and the height is 0 where there is no such field.
struct ReliefFeature {
    std::string wkt;
    double height = 0.0;
    std::string code;
    std::string id;
};

// Every feature of a shapefile in reading order: its geometry as WKT and the
// named fields (absent ones empty).
std::vector<ReliefFeature> reliefFeatures(const std::string& file, const char* heightField, const char* codeField,
    const char* idField)
{
    std::vector<ReliefFeature> features;
    GDALAllRegister();
    // A plain EXPECT is used, with a return by hand, because ASSERT does not compile in a function
    // that returns a value. The caller then gets an empty list and has to allow for it.
    GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr) << file;
    if (dataset == nullptr)
        return features;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureH feature;
    // Each feature handed out belongs to the caller and is destroyed at the end of its round. The
    // geometry reference stays with the feature and must not be freed.
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        ReliefFeature read;
        // The pointer stays null when there is no geometry to export, and CPLFree accepts null.
        // The text is copied into the string before the buffer is released.
        char* wkt = nullptr;
        if (OGR_F_GetGeometryRef(feature) != nullptr && OGR_G_ExportToWkt(OGR_F_GetGeometryRef(feature), &wkt) == 0)
            read.wkt = wkt;
        CPLFree(wkt);
        // A null name and a name the layer does not have both end as index -1 and so as an empty
        // string. This lets callers pass nullptr for fields they do not need.
        auto field = [feature](const char* name) {
            const int index = name != nullptr ? OGR_F_GetFieldIndex(feature, name) : -1;
            return index >= 0 ? std::string(OGR_F_GetFieldAsString(feature, index)) : std::string();
        };
        // The height goes through text. An empty string turns into 0, so an absent field cannot be
        // told from a height of 0.
        read.height = std::atof(field(heightField).c_str());
        read.code = field(codeField);
        read.id = field(idField);
        features.push_back(read);
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return features;
}

// Fixture for runs on real data through the external programs. A test copies its inputs into its
// own folder, runs the missions there and reads the results in two ways: with GDAL in this
// process, and with ogrinfo as a second opinion on whether the file opens and how many features it
// has.
class ReliefRealDataTest : public MissionFixture {
protected:
    // Takes either the base name of a shapefile, without extension, or a complete file name. For
    // "dem/srtm1.tif" the test for a .shp beside it fails and the file itself is copied; for
    // "liechtenstein/roads" the whole set of files belonging to the shapefile is copied. The
    // result is false if neither exists, and the tests then skip.
    bool copyShared(const std::string& relative, const std::string& to)
    {
        const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/" + relative;
        if (!exists(from + ".shp") && !exists(from))
            return false;
        if (exists(from + ".shp"))
            copyShapefileSet(from, path(to));
        else
            std::filesystem::copy_file(from, path(to));
        return true;
    }

    // The layer opens in ogrinfo; its feature count.
    double ogrCount(const std::string& file)
    {
        // In a shapefile the layer is named after the file without its extension, so contours.shp
        // is queried as contours. The name is put in double quotes, each with a backslash before
        // it in the finished text.
        const std::string layer = std::filesystem::path(file).stem().string();
        const auto numbers = ogrSqlNumbers(path(file), "SELECT COUNT(*) AS n FROM \\\"" + layer + "\\\"");
        const auto found = numbers.find("n");
        EXPECT_NE(found, numbers.end()) << file << ": " << readFile(path("command.out"));
        // No layer has -1 features, so a caller that compares the count fails as well when the
        // query gave no number.
        return found == numbers.end() ? -1.0 : found->second;
    }

    // The arguments are passed on as they stand: callers quote their own paths and conditions. The
    // callers expect a result of 0 for success and print command.out otherwise.
    int ogr2ogr(const std::string& arguments)
    {
        return command(std::string(VEL_OGR2OGR) + " " + arguments);
    }
};

// Contours traced by 197, then coded by 75 in place: every contour keeps its
// geometry and height, heights are whole steps of the interval, and every
// fifth level from the lowest is an index contour.
TEST_F(ReliefRealDataTest, Srtm1ContoursArrangedInPlace)
{
    if (!copyShared("dem/srtm1.tif", "srtm1.tif"))
        GTEST_SKIP() << "shared data missing";
    // The output is given as contours without an extension and is read back below as contours.shp.
    ASSERT_EQ(runMissions("<Mission id=\"197\" note=\"c\"><ParaIn><Layers note=\"DemDataStore\"><FilePath>srtm1.tif"
                          "</FilePath></Layers><Parameter><Interval>100</Interval></Parameter></ParaIn><ParaOut>"
                          "<Layers note=\"DstDataStore\"><FilePath>contours</FilePath></Layers></ParaOut></Mission>"),
        0)
        << readFile(path("command.out"));
    // This has to be read before the next mission, which rewrites the same file; afterwards there
    // would be nothing left to compare with.
    const std::vector<ReliefFeature> before = reliefFeatures(path("contours.shp"), "height", nullptr, nullptr);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(runMissions("<Mission id=\"75\" note=\"a\"><ParaIn><FilePath>contours.shp</FilePath><Parameter>"
                          "<ArrayIntervalValue>4</ArrayIntervalValue><ShouQuLineCode>S</ShouQuLineCode>"
                          "<JiQuLineCode>J</JiQuLineCode><EleFieldName>height</EleFieldName>"
                          "<CodeFieldName>CODE</CodeFieldName></Parameter></ParaIn></Mission>"),
        0)
        << readFile(path("command.out"));
    const std::vector<ReliefFeature> after = reliefFeatures(path("contours.shp"), "height", "CODE", nullptr);
    // The loop below indexes both lists with one counter, so unequal sizes must end the test here.
    // Together with the check that the first list is not empty, it also ensures that there is a
    // lowest level to dereference.
    ASSERT_EQ(after.size(), before.size());
    std::set<double> levels;
    for (const ReliefFeature& feature : after)
        levels.insert(feature.height);
    const double lowest = *levels.begin();
    size_t index = 0;
    // Features are compared by position, so the arrangement has to keep their order as well as
    // their geometry. The WKT texts must be identical; no tolerance is applied.
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].wkt, before[i].wkt) << i;
        EXPECT_EQ(after[i].height, before[i].height) << i;
        EXPECT_EQ(std::fmod(after[i].height - lowest, 100.0), 0.0) << after[i].height;
        // An interval of 4 leaves four ordinary contours between two index contours, hence the 5.
        // With a lowest level of 500, the height 1000 is 5 steps up and gets J, while 900 is 4
        // steps up and gets S. Counting steps of 100 matches the rank of a level only as long as
        // no level in between is absent.
        const bool isIndex = static_cast<long>(std::llround((after[i].height - lowest) / 100.0)) % 5 == 0;
        EXPECT_EQ(after[i].code, isIndex ? "J" : "S") << after[i].height;
        index += isIndex ? 1 : 0;
    }
    std::printf("srtm1: %zu contours on %zu levels, %zu index contours\n", after.size(), levels.size(), index);
    // ogrinfo has to see as many features as were read here.
    EXPECT_EQ(ogrCount("contours.shp"), static_cast<double>(after.size()));
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos);
}

// The drains and ditches against the water polygons: the kept channels are
// parts of the input channels, and without lakes the copy is the input.
TEST_F(ReliefRealDataTest, LiechtensteinChannelsAgainstWater)
{
    if (!copyShared("liechtenstein/waterways", "waterways") || !copyShared("liechtenstein/landuse", "landuse"))
        GTEST_SKIP() << "shared data missing";
    // ogr2ogr takes the destination before the source. The condition stands in double quotes for
    // the shell, so its text values can keep the single quotes SQL needs.
    ASSERT_EQ(ogr2ogr("-where \"waterway IN ('drain','ditch')\" '" + path("channels.shp") + "' '"
                  + path("waterways.shp") + "'"),
        0)
        << readFile(path("command.out"));
    // natural is a keyword in SQL and has to be quoted to be read as a field name. The backslashes
    // keep those quotes from ending the argument in the shell.
    ASSERT_EQ(ogr2ogr("-where \"\\\"natural\\\" = 'water'\" '" + path("water.shp") + "' '" + path("landuse.shp") + "'"),
        0)
        << readFile(path("command.out"));
    // Both missions go through one program run on the same channels: the first with a lake layer,
    // which needs Parameter, the second without one, which is a plain copy and needs none.
    ASSERT_EQ(runMissions("<Mission id=\"77\" note=\"d\"><ParaIn><FilePath>channels.shp</FilePath><Layers>"
                          "<FilePath>water.shp</FilePath></Layers><Parameter><OutsideLineString>true"
                          "</OutsideLineString><MultiLineString>false</MultiLineString></Parameter></ParaIn>"
                          "<ParaOut><FilePath>kept.shp</FilePath></ParaOut></Mission>"
                          "<Mission id=\"77\" note=\"c\"><ParaIn><FilePath>channels.shp</FilePath></ParaIn>"
                          "<ParaOut><FilePath>copy.shp</FilePath></ParaOut></Mission>"),
        0)
        << readFile(path("command.out"));
    const double channels = ogrCount("channels.shp");
    const double kept = ogrCount("kept.shp");
    // Only the copy has to match the input in number. Cutting may split a channel or drop it, so
    // for the kept parts no more than a count above zero is required.
    EXPECT_EQ(ogrCount("copy.shp"), channels);
    EXPECT_GT(kept, 0.0);
    // Every kept part lies on the channels: each of its vertices within
    // 1e-6 of a channel line.
    OGRGeometryH lines = OGR_G_CreateGeometry(wkbMultiLineString);
    // All channels are gathered in one multi-line, so a single distance call finds the nearest of
    // them. A feature whose text does not parse, such as one without geometry, is left out.
    for (const ReliefFeature& channel : reliefFeatures(path("channels.shp"), nullptr, nullptr, nullptr)) {
        OGRGeometryH line = nullptr;
        char* text = const_cast<char*>(channel.wkt.c_str());
        if (OGR_G_CreateFromWkt(&text, nullptr, &line) == 0) {
            // On success the collection owns the line, so it is not destroyed here. Only simple
            // lines can be added to a multi-line; any other type returns an error and fails the
            // check.
            EXPECT_EQ(OGR_G_AddGeometryDirectly(lines, line), 0);
        }
    }
    size_t offline = 0;
    for (const ReliefFeature& part : reliefFeatures(path("kept.shp"), nullptr, nullptr, nullptr)) {
        OGRGeometryH geometry = nullptr;
        char* text = const_cast<char*>(part.wkt.c_str());
        ASSERT_EQ(OGR_G_CreateFromWkt(&text, nullptr, &geometry), 0);
        // The point count is that of a simple line; for a multi-part geometry GDAL returns 0 and
        // the loop would check nothing. The mission above was run with MultiLineString set to
        // false.
        for (int k = 0; k < OGR_G_GetPointCount(geometry); ++k) {
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, OGR_G_GetX(geometry, k), OGR_G_GetY(geometry, k));
            // Offenders are counted and judged once after the loop, so a bad result gives one
            // failure with a number and not one for each vertex.
            offline += OGR_G_Distance(point, lines) > 1e-6 ? 1 : 0;
            OGR_G_DestroyGeometry(point);
        }
        OGR_G_DestroyGeometry(geometry);
    }
    // This frees the collected channel lines as well, since the collection owns them.
    OGR_G_DestroyGeometry(lines);
    EXPECT_EQ(offline, 0u);
    // And none runs through the water.
    const auto inWater = ogrSqlNumbers(path("."),
        "SELECT SUM(CASE WHEN ST_Length(ST_Intersection(k.geometry, w.geometry)) > 1e-3 THEN 1 ELSE 0 END) AS n "
        "FROM kept k, water w");
    // The folder itself is opened as the data source, so that kept and water are two layers of it
    // and can be joined. Every pair of part and water polygon is tested, and a shared length of up
    // to 1e-3 is let pass, which allows for ends that touch the shore. The presence of n is
    // asserted first, because at() throws when the key is missing.
    ASSERT_EQ(inWater.count("n"), 1u) << readFile(path("command.out"));
    EXPECT_EQ(inWater.at("n"), 0.0);
    std::printf("Liechtenstein channels: %g in, %g parts kept outside the water\n", channels, kept);
}

// Mission 22 on the waterways: every output vertex lies on its input line
// (to a few units in the last place of coordinates near 5.2e6, whose spacing
// is 9.3e-10) and no output segment is longer than the densification lets
// it be: a segment below 1.2 spacings and a last piece below 2 spacings
// stay whole.
TEST_F(ReliefRealDataTest, LiechtensteinWaterwaysDensified)
{
    if (!copyShared("liechtenstein/waterways", "waterways"))
        GTEST_SKIP() << "shared data missing";
    // One constant feeds both the mission and the bound checked at the end, so the two cannot
    // drift apart. In the mission it is written as 25.000000.
    const double spacing = 25.0;
    ASSERT_EQ(runMissions("<Mission id=\"22\" note=\"d\"><ParaIn><FilePath>waterways.shp</FilePath><Torlerence>"
                          + std::to_string(spacing) + "</Torlerence></ParaIn><ParaOut><FilePath>dense.shp</FilePath>"
                          "</ParaOut></Mission>"),
        0)
        << readFile(path("command.out"));
    // The id is read along with the geometry to show that input and output features really
    // correspond before their shapes are compared pair by pair.
    const std::vector<ReliefFeature> input = reliefFeatures(path("waterways.shp"), nullptr, nullptr, "osm_id");
    const std::vector<ReliefFeature> output = reliefFeatures(path("dense.shp"), nullptr, nullptr, "osm_id");
    // Densifying adds vertices, not features, so the counts must agree, and the loop relies on
    // that when it indexes both lists.
    ASSERT_EQ(output.size(), input.size());
    size_t vertices = 0, inputVertices = 0;
    double farthest = 0.0, longest = 0.0;
    for (size_t i = 0; i < input.size(); ++i) {
        EXPECT_EQ(output[i].id, input[i].id);
        OGRGeometryH line = nullptr, dense = nullptr;
        char* text = const_cast<char*>(input[i].wkt.c_str());
        ASSERT_EQ(OGR_G_CreateFromWkt(&text, nullptr, &line), 0);
        // The parser has moved the pointer to the end of the first text, so it is set anew before
        // the second geometry is read.
        text = const_cast<char*>(output[i].wkt.c_str());
        ASSERT_EQ(OGR_G_CreateFromWkt(&text, nullptr, &dense), 0);
        inputVertices += OGR_G_GetPointCount(line);
        for (int k = 0; k < OGR_G_GetPointCount(dense); ++k) {
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, OGR_G_GetX(dense, k), OGR_G_GetY(dense, k));
            // Each output vertex is measured against its own input line and not against the whole
            // layer, so a vertex that strayed onto a neighbouring waterway would still count as
            // off.
            farthest = std::max(farthest, OGR_G_Distance(point, line));
            OGR_G_DestroyGeometry(point);
            // The first vertex has no predecessor, so segment lengths start with the second.
            if (k > 0)
                longest = std::max(longest, std::hypot(OGR_G_GetX(dense, k) - OGR_G_GetX(dense, k - 1),
                                                OGR_G_GetY(dense, k) - OGR_G_GetY(dense, k - 1)));
        }
        vertices += OGR_G_GetPointCount(dense);
        OGR_G_DestroyGeometry(line);
        OGR_G_DestroyGeometry(dense);
    }
    std::printf("Liechtenstein waterways: %zu vertices densified to %zu, farthest %.3g, longest segment %.6f\n",
        inputVertices, vertices, farthest, longest);
    // The bound is about ten times the coordinate spacing given above, enough for rounding in an
    // interpolated vertex but far too small for a real shift.
    EXPECT_LT(farthest, 1e-8);
    // With a spacing of 25 this allows 50, plus a relative 1e-9 (5e-8 here) for rounding in the
    // computed lengths. A last piece of 49 may stay whole, while a segment of 51 means that a
    // split was missed.
    EXPECT_LE(longest, 2 * spacing * (1 + 1e-9));
    // Without this, a run that merely copied its input could pass whenever the waterways held no
    // long segment.
    EXPECT_GT(vertices, inputVertices);
    EXPECT_EQ(ogrCount("dense.shp"), static_cast<double>(output.size()));
}

// Mission 91 on the Liechtenstein roads as road entities: every output
// line valid.
TEST_F(ReliefRealDataTest, LiechtensteinRoadsRepaired)
{
    if (!copyShared("liechtenstein/roads", "roads"))
        GTEST_SKIP() << "shared data missing";
    ASSERT_EQ(runMissions("<Mission id=\"91\" note=\"r\"><ParaIn><Layers><FilePath>roads.shp</FilePath></Layers>"
                          "<Parameter><FuzzyTolerance>0.001</FuzzyTolerance><ConnectDisEpsilon>1</ConnectDisEpsilon>"
                          "<ProDataMode>2</ProDataMode><NameField>name</NameField></Parameter></ParaIn><ParaOut>"
                          "<Layers><FilePath>repaired.shp</FilePath></Layers></ParaOut></Mission>"),
        0)
        << readFile(path("command.out"));
    // ST_IsValid gives 1 for a valid geometry, so its sum reaches the number of rows only if every
    // line is valid. The layer is queried by the name of its file, repaired.
    const auto numbers = ogrSqlNumbers(path("repaired.shp"),
        "SELECT COUNT(*) AS n, SUM(ST_IsValid(geometry)) AS valid, SUM(ST_Length(geometry)) AS length FROM repaired");
    ASSERT_EQ(numbers.count("n"), 1u) << readFile(path("command.out"));
    // The number of roads is only printed beside the result. Repairing may split or join lines, so
    // the test sets no relation between the two counts.
    const double roads = ogrCount("roads.shp");
    EXPECT_GT(numbers.at("n"), 0.0);
    EXPECT_EQ(numbers.at("valid"), numbers.at("n"));
    std::printf("Liechtenstein roads: %g in, %g repaired, all valid, %.0f m\n", roads, numbers.at("n"),
        numbers.at("length"));
}

// Mission 89 on the interior points of the Liechtenstein buildings (mission
// 20): cells of 200 m keep three points at the most, every kept point is
// one of the building points.
TEST_F(ReliefRealDataTest, LiechtensteinBuildingPointsOnAGrid)
{
    if (!copyShared("liechtenstein/buildings", "buildings"))
        GTEST_SKIP() << "shared data missing";
    // The order of the two missions matters: the second reads points.shp, which the first writes
    // in the same run.
    ASSERT_EQ(runMissions("<Mission id=\"20\" note=\"p\"><ParaIn><FilePath>buildings.shp</FilePath><Method>5"
                          "</Method></ParaIn><ParaOut><FilePath>points.shp</FilePath></ParaOut></Mission>"
                          "<Mission id=\"89\" note=\"g\"><ParaIn><Layers><FilePath>points.shp</FilePath></Layers>"
                          "<Parameter><GridSize>200</GridSize><GridSelNum>2</GridSelNum><GridSelMaxNum>3"
                          "</GridSelMaxNum></Parameter></ParaIn><ParaOut><Layers><FilePath>kept.shp</FilePath>"
                          "</Layers></ParaOut></Mission>"),
        0)
        << readFile(path("command.out"));
    const std::vector<ReliefFeature> points = reliefFeatures(path("points.shp"), nullptr, nullptr, nullptr);
    const std::vector<ReliefFeature> kept = reliefFeatures(path("kept.shp"), nullptr, nullptr, nullptr);
    // The points are matched by their text. Both files are read through the same export, so an
    // unmoved point gives the same string, while one shifted even slightly would not be found.
    std::set<std::string> all;
    // The limits start far outside any coordinate, so the first point replaces all four. With no
    // points the extent would stay inverted.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const ReliefFeature& point : points) {
        all.insert(point.wkt);
        OGRGeometryH geometry = nullptr;
        char* text = const_cast<char*>(point.wkt.c_str());
        ASSERT_EQ(OGR_G_CreateFromWkt(&text, nullptr, &geometry), 0);
        minX = std::min(minX, OGR_G_GetX(geometry, 0));
        maxX = std::max(maxX, OGR_G_GetX(geometry, 0));
        minY = std::min(minY, OGR_G_GetY(geometry, 0));
        maxY = std::max(maxY, OGR_G_GetY(geometry, 0));
        OGR_G_DestroyGeometry(geometry);
    }
    // A set holds each text once, so the count is 1 even where several buildings share a point,
    // and 0 for a point the selection made up.
    for (const ReliefFeature& point : kept)
        EXPECT_EQ(all.count(point.wkt), 1u) << point.wkt;
    // However the grid is laid over the extent, it has at most one more
    // row and column than the extent holds whole cells.
    const double cells = (std::ceil((maxX - minX) / 200) + 1) * (std::ceil((maxY - minY) / 200) + 1);
    // For an extent of 1000 by 500 the bound is (5 + 1) * (3 + 1) = 24 cells and so at most 72
    // kept points. It is an upper limit only, as empty cells are counted too; the check for more
    // than zero rules out an empty result, which would meet it trivially.
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LE(static_cast<double>(kept.size()), 3 * cells);
    // The selection must drop at least one point; a plain copy of the input would pass the
    // membership check above.
    EXPECT_LT(kept.size(), points.size());
    EXPECT_EQ(ogrCount("kept.shp"), static_cast<double>(kept.size()));
    std::printf("Liechtenstein building points: %zu on a grid of at most %g cells of 200 m, %zu kept\n",
        points.size(), cells, kept.size());
}

// The missions that need layers fail naming what is missing.
TEST_F(ReliefRealDataTest, MissingLayersFailByName)
{
    // These runs need no shared data, so the test has no skip and also runs where that data is
    // missing.
    EXPECT_NE(runMissions("<Mission id=\"75\" note=\"a\"><ParaIn><Parameter/></ParaIn></Mission>"), 0);
    EXPECT_NE(readFile(path("command.out")).find("ParaIn/FilePath"), std::string::npos)
        << readFile(path("command.out"));
    // The output is given properly in both missions, so the refusal can only concern the empty
    // ParaIn.
    for (const char* id : {"89", "91"}) {
        EXPECT_NE(runMissions(std::string("<Mission id=\"") + id + "\" note=\"r\"><ParaIn/><ParaOut><Layers>"
                              "<FilePath>o.shp</FilePath></Layers></ParaOut></Mission>"),
            0)
            << id;
        // command.out is read right after the run it belongs to, inside the loop, so that each id
        // is checked against its own message.
        EXPECT_NE(readFile(path("command.out")).find("ParaIn/Layers"), std::string::npos)
            << id << ": " << readFile(path("command.out"));
    }
}

} // namespace
} // namespace MissionTest

#endif
