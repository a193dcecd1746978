/*
 * Checks two operations of the generator on a line layer: coding contours as index or intermediate
 * ones, and inserting short links between open contour ends. The fixture writes the contours to a
 * shapefile through a store and hands that same store to the generator, which changes the layer in
 * place. Results are then read from the file with OGR, which first releases the store, so each
 * prepare() allows one run and one reading. Tests that loop over a table of cases call restart()
 * between them to begin with an empty folder.
 */
#include "ContourTestSupport.h"

#include <CartoOps/contour/ContourLineGener.h>

#include <StoreCore/LastError.h>

#include <functional>
#include <map>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::ContourLineGener;
using GenerPoints = std::vector<std::pair<double, double>>;

// Pairs the static create() with the static destroy(), as plain delete is not how a generator is
// released.
struct GenerDeleter {
    void operator()(ContourLineGener* gener) const { ContourLineGener::destroy(gener); }
};
using GenerPtr = std::unique_ptr<ContourLineGener, GenerDeleter>;

// One contour of the fixture: its elevation, a tag copied into links and
// its vertices.
struct GenerContour {
    double elevation;
    double tag;
    GenerPoints points;
};

class ContourLineGenerTest : public ContourFolderTest {
protected:
    // A layer "contours" with Elevation, Tag (doubles) and a text Code.
    void prepare(const std::vector<GenerContour>& contours)
    {
        // The tests don't tell the generator which field holds the elevation, and name a code
        // field only to make coding fail, so Elevation and Code must match the names it uses by
        // default.
        SchemaPtr schema(Vel::StoreCore::FeatureSchema::CreateFeatureSchema("layer"));
        using Vel::StoreCore::Field;
        schema->AddField(0, Field::CreateField("FID", "", Vel::StoreCore::DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FID");
        schema->AddField(1, Field::CreateField("Elevation", "", Vel::StoreCore::DataType_Double, 16, 3, ""), true);
        schema->AddField(2, Field::CreateField("Tag", "", Vel::StoreCore::DataType_Double, 16, 3, ""), true);
        schema->AddField(3, Field::CreateField("Code", "", Vel::StoreCore::DataType_String, 12, 0, ""), true);
        schema->AddField(4, Field::CreateField("GEOMETRY", "", Vel::StoreCore::DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        m_layer = createLayer("contours", schema.get());
        ASSERT_NE(m_layer, nullptr);
        for (const GenerContour& contour : contours)
            addFeature(m_layer.get(), {contour.elevation, contour.tag}, line(contour.points));
        m_layer->ResetReading();
        // The generator is given a bare pointer to the store, which m_layer goes on owning.
        m_gener.reset(ContourLineGener::create());
        m_gener->setSourceDataStore(m_layer.get());
    }

    // Every feature of the layer after the run: elevation, tag, code, points.
    struct Written {
        double elevation;
        double tag;
        std::string code;
        GenerPoints points;
    };
    std::vector<Written> written()
    {
        // Releasing the store closes the shapefile before GDAL opens it. The generator's source is
        // gone from here on, so don't run it again before the next prepare().
        m_layer.reset();
        std::vector<Written> result;
        GDALAllRegister();
        GDALDatasetH dataset =
            GDALOpenEx(path("contours.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        EXPECT_NE(dataset, nullptr);
        if (dataset == nullptr)
            return result;
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        OGRFeatureH feature;
        while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
            Written w;
            w.elevation = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "Elevation"));
            w.tag = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "Tag"));
            w.code = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "Code"));
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            for (int i = 0; geometry != nullptr && i < OGR_G_GetPointCount(geometry); ++i)
                w.points.emplace_back(OGR_G_GetX(geometry, i), OGR_G_GetY(geometry, i));
            result.push_back(w);
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
        return result;
    }

    // The inserted links (two-point features after the fixture's contours),
    // their ends in ascending order.
    std::vector<std::pair<GenerPoints, double>> links(size_t contours)
    {
        std::vector<std::pair<GenerPoints, double>> result;
        const std::vector<Written> all = written();
        // Inserted links are appended to the layer, so everything past the fixture's own count is
        // a link.
        for (size_t i = contours; i < all.size(); ++i) {
            // A link may be drawn from either end; sorting its points, and later the links
            // themselves, keeps direction and order out of the comparison.
            GenerPoints ends = all[i].points;
            std::sort(ends.begin(), ends.end());
            result.emplace_back(ends, all[i].tag);
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    void restart()
    {
        // The generator goes before the store it points to, and the store before its files are
        // deleted.
        m_gener.reset();
        m_layer.reset();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }

    // Declared ahead of m_gener so that, members being destroyed in reverse order, the generator
    // is gone before its store.
    StorePtr m_layer;
    GenerPtr m_gener;
};

TEST_F(ContourLineGenerTest, CodesIndexAndIntermediateContours)
{
    struct Case {
        const char* name;
        std::vector<double> elevations;
        double interval;
        bool answer;
        std::vector<double> index;  // the elevations coded as index contours
    };
    // Deliberately out of order, with the lowest elevation last, so that coding by feature order
    // would fail.
    const std::vector<double> decades = {200, 110, 120, 130, 140, 150, 160, 170, 180, 190, 100};
    // The interval is the number of intermediate contours between two index ones. With 4, the
    // decades give 100, 150 and 200; 4.9 rounded up to 5 would give 100 and 160 instead. In the
    // shared case the distinct elevations are 100, 105, 110 and 115, and interval 1 picks 100 and
    // 110 with both their features; counting features would have picked 105 too.
    const Case cases[] = {
        {"interval 4 codes every fifth elevation from the lowest", decades, 4, true, {100, 150, 200}},
        {"interval 4.9 is used truncated", decades, 4.9, true, {100, 150, 200}},
        {"features sharing an elevation share its code", {100, 100, 105, 110, 110, 115}, 1, true, {100, 100, 110, 110}},
        {"interval 0 changes nothing", decades, 0, false, {}},
        {"a negative interval is refused", decades, -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GenerContour> contours;
        for (size_t i = 0; i < c.elevations.size(); ++i)
            contours.push_back({c.elevations[i], 0, {{0, 10.0 * i}, {50, 10.0 * i}}});
        prepare(contours);
        m_gener->setArrayIntervalValue(c.interval);
        m_gener->setJiQuLineCode("J");
        m_gener->setShouQuLineCode("S");
        // The error state outlasts a single call, so one left by an earlier case would spoil the
        // check below.
        Vel::StoreCore::LastError::clear();
        EXPECT_EQ(m_gener->arrayContours(), c.answer);
        EXPECT_EQ(Vel::StoreCore::LastError::has(), !c.answer);
        std::vector<double> index;
        for (const Written& w : written()) {
            // A refused run must leave every code empty; index then stays empty as well and
            // matches the case's empty list.
            if (!c.answer) {
                EXPECT_EQ(w.code, "");
                continue;
            }
            EXPECT_TRUE(w.code == "J" || w.code == "S") << w.elevation;
            if (w.code == "J")
                index.push_back(w.elevation);
        }
        std::sort(index.begin(), index.end());
        EXPECT_EQ(index, c.index);
        restart();
    }
}

TEST_F(ContourLineGenerTest, CodingNeedsALayerAndACodeField)
{
    GenerPtr gener(ContourLineGener::create());
    // The interval is valid in both halves, so the first refusal comes from the absent layer and
    // the second from the unknown field name alone.
    gener->setArrayIntervalValue(4);
    EXPECT_FALSE(gener->arrayContours());
    prepare({GenerContour{100, 0, {{0, 0}, {10, 0}}}});
    m_gener->setArrayIntervalValue(4);
    m_gener->setCodeFieldName("NoSuchField");
    EXPECT_FALSE(m_gener->arrayContours());
}

TEST_F(ContourLineGenerTest, LinksOpenEndsOfOneElevation)
{
    // A U of length 100 (40 + 20 + 40) whose ends lie 20 apart.
    const GenerPoints u = {{0, 0}, {0, 40}, {20, 40}, {20, 0}};
    const GenerPoints uGap = {{0, 0}, {20, 0}};
    struct Case {
        const char* name;
        std::vector<GenerContour> contours;
        // May be null, in which case the common settings of the loop apply unchanged.
        std::function<void(ContourLineGener&)> settings;
        std::vector<std::pair<GenerPoints, double>> links;
    };
    // The U has a gap of 20 on a length of 100, a ratio of 0.2: R = 0.25 closes it and R = 0.1
    // does not. The pairs of lines leave a gap of 5 between x 100 and 105, which a maximum
    // distance of 4 rules out and the contour at x 102 cuts. In the last case the ends lie 3,
    // about 3.16 and about 3.61 apart, so the pair at distance 3 is linked. A link between two
    // lines carries the first one's tag.
    const Case cases[] = {
        {"a line is closed on itself when its gap is at most R of its length",
            {{100, 7, u}}, [](ContourLineGener& g) { g.setLinkPecent(0.25); }, {{uGap, 7}}},
        {"a gap longer than R of the length stays open", {{100, 7, u}},
            [](ContourLineGener& g) { g.setLinkPecent(0.1); }, {}},
        {"two lines of one elevation are joined at their near ends",
            {{100, 1, {{0, 0}, {100, 0}}}, {100, 2, {{105, 0}, {205, 0}}}}, nullptr,
            {{{{100, 0}, {105, 0}}, 1}}},
        {"ends of 100.5 and 100 are never linked",
            {{100.5, 1, {{0, 0}, {100, 0}}}, {100, 2, {{105, 0}, {205, 0}}}}, nullptr, {}},
        {"ends of different whole elevations are never linked",
            {{100, 1, {{0, 0}, {100, 0}}}, {110, 2, {{105, 0}, {205, 0}}}}, nullptr, {}},
        {"a gap crossed by another contour is not linked",
            {{100, 1, {{0, 0}, {100, 0}}}, {100, 2, {{105, 0}, {205, 0}}}, {90, 3, {{102, -50}, {102, 50}}}},
            nullptr, {}},
        {"an end farther than the search square is not linked",
            {{100, 1, {{0, 0}, {100, 0}}}, {100, 2, {{105, 0}, {205, 0}}}},
            [](ContourLineGener& g) { g.setLinkMaxDis(4); }, {}},
        // Three ends meet near (100, 0): the two nearest take one link between
        // them and the third end, whose nearest ends are taken, stays open.
        {"an end that already ends a link is not linked again",
            {{100, 1, {{0, 0}, {100, 0}}}, {100, 2, {{103, 0}, {203, 0}}}, {100, 3, {{101, 3}, {101, 300}}}},
            nullptr, {{{{100, 0}, {103, 0}}, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.contours);
        // Set before the case's own settings so that they can override it. At 0.01 a straight line
        // of length 100 may only close a gap of 1, so it is never closed on itself.
        m_gener->setLinkPecent(0.01);
        if (c.settings)
            c.settings(*m_gener);
        m_gener->insertContourLine();
        EXPECT_EQ(links(c.contours.size()), c.links);
        restart();
    }
}

TEST_F(ContourLineGenerTest, ALinkCarriesItsContoursAttributes)
{
    prepare({{100, 42, {{0, 0}, {100, 0}}}, {100, 43, {{105, 0}, {205, 0}}}});
    m_gener->insertContourLine();
    const std::vector<Written> all = written();
    // Stops the test here if no link was made, since all[2] would then be out of range.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].elevation, 100);
    // The tags differ on purpose: 42 shows that the attributes come from the first contour, not
    // from the second with 43.
    EXPECT_EQ(all[2].tag, 42);
    EXPECT_EQ(all[2].points.size(), 2u);
}

} // namespace
} // namespace CartoOpsTests
