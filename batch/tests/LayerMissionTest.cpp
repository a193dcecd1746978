// The layer intersection and flag missions (47, 51, 52) on small layers:
// what the handlers decide themselves (the relation a Method number picks,
// the tolerance as read, the output's geometry type, the refusals) and that
// a flag mission replaces its target only after the flagging succeeded.
// What the operations write is tested with the operations.

#include "MissionTestSupport.h"

#include <StoreCore/LastError.h>

#include <fstream>
#include <iterator>

namespace MissionTest {
namespace {

using Vel::StoreCore::LastError;

class LayerMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        // One square operator area, 0-10 in x and y.
        makeLayer("area.shp", "area", {{0, 0, "area", "", 10}});
        // Lines crossing its edge, inside it and far from it.
        makeLayer("lines.shp", "lines",
            {{-5, 5, "cross", "", 0, {{5, 5}}}, {2, 2, "inside", "", 0, {{3, 3}}}, {20, 20, "far", "", 0, {{30, 30}}}});
        // Squares of the same size, shifted by 0.5 and by 1 in x.
        makeLayer("shifted.shp", "shifted", {{0.5, 0, "near", "", 10}, {1, 0, "off", "", 10}});
    }

    std::string bytes(const std::string& stem) const
    {
        std::string all;
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            std::ifstream in(path(stem + ext), std::ios::binary);
            all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return all;
    }

    static std::string mission(int id, const std::string& paraIn, const std::string& paraOut = "")
    {
        return "<Mission id=\"" + std::to_string(id) + "\" note=\"图层任务\"><ParaIn>" + paraIn + "</ParaIn>"
            + (paraOut.empty() ? std::string() : "<ParaOut>" + paraOut + "</ParaOut>") + "</Mission>";
    }

    bool runMission(const std::string& text)
    {
        LastError::clear();
        return run(text, dir_);
    }

    void copyTarget(const std::string& stem)
    {
        for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"}) {
            std::error_code ignored;
            std::filesystem::remove(path("target") + ext, ignored);
        }
        copyShapefileSet(path(stem), path("target"));
    }

    void expectNoStagedFiles() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().find("velstage"), std::string::npos) << entry.path();
    }
};

// The relation mission 51 flags by: crossing without a Method, intersecting
// for 1, the contains relation for any other number. The flag goes into an
// existing text field here, so the features' texts show it (the operation
// appends the number of the operator feature among those that flag any).
TEST_F(LayerMissionTest, FlagMethodChoosesTheRelation)
{
    struct Case {
        const char* label;
        const char* method;
        std::vector<std::string> flagged;
    } cases[] = {
        {"no Method: crosses", "", {"cross/hit0", "inside", "far"}},
        {"1: intersects", "<Method>1</Method>", {"cross/hit0", "inside/hit0", "far"}},
        {"4: contains", "<Method>4</Method>", {"cross", "inside", "far"}},
        {"0: contains", "<Method>0</Method>", {"cross", "inside", "far"}},
    };
    const std::string original = bytes("lines");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        copyTarget("lines");
        ASSERT_TRUE(runMission(mission(51,
            "<TargetFilePath>target</TargetFilePath><OperatorFilePath>area</OperatorFilePath>"
            "<FlagField>AUX</FlagField><BaseFlagContent>hit</BaseFlagContent>"
                + std::string(c.method))))
            << LastError::text();
        EXPECT_EQ(features(path("target.shp")), c.flagged);
        expectNoStagedFiles();
    }
    EXPECT_EQ(bytes("lines"), original);
}

// Mission 52's tolerance is read as a number: within 0.75 the square shifted
// by 0.5 matches the area and the one shifted by 1 does not (read as a whole
// number it was 0 and matched neither).
TEST_F(LayerMissionTest, FlagToleranceIsReadAsANumber)
{
    struct Case {
        const char* tolerance;
        std::vector<std::string> flagged;
    } cases[] = {
        {"<Tolerance>0.75</Tolerance>", {"near/close", "off"}},
        {"<Tolerance>1.5</Tolerance>", {"near/close", "off/close"}},
        {"<Tolerance>0.25</Tolerance>", {"near", "off"}},
        {"", {"near", "off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tolerance);
        copyTarget("shifted");
        ASSERT_TRUE(runMission(mission(52,
            "<TargetFilePath>target</TargetFilePath><OperatorFilePath>area</OperatorFilePath>"
            "<FlagField>AUX</FlagField><FlagString>close</FlagString>"
                + std::string(c.tolerance))))
            << LastError::text();
        EXPECT_EQ(features(path("target.shp")), c.flagged);
    }
}

// What a flag mission cannot run without fails it naming the cause, and the
// target stays byte for byte as it was: a layer that does not open, a
// missing role, a flag field mission 52 needs and the target lacks.
TEST_F(LayerMissionTest, FailedFlagMissionsLeaveTheTargetAsItWas)
{
    struct Case {
        int id;
        std::string paraIn;
        const char* named;
    } cases[] = {
        {51, "<TargetFilePath>lines</TargetFilePath><OperatorFilePath>nothing</OperatorFilePath>"
             "<FlagField>F</FlagField>",
            "nothing"},
        {51, "<TargetFilePath>lines</TargetFilePath><FlagField>F</FlagField>", "OperatorFilePath"},
        {51, "<OperatorFilePath>area</OperatorFilePath><FlagField>F</FlagField>", "TargetFilePath"},
        {52, "<TargetFilePath>missing</TargetFilePath><OperatorFilePath>area</OperatorFilePath>"
             "<FlagField>AUX</FlagField>",
            "missing"},
        {52, "<TargetFilePath>lines</TargetFilePath><OperatorFilePath>area</OperatorFilePath>"
             "<FlagField>NOFIELD</FlagField><Tolerance>1</Tolerance>",
            "NOFIELD"},
    };
    const std::string before = bytes("lines");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.paraIn);
        EXPECT_FALSE(runMission(mission(c.id, c.paraIn)));
        EXPECT_NE(log().find(c.named), std::string::npos) << log();
        EXPECT_EQ(bytes("lines"), before);
        expectNoStagedFiles();
    }
}

// Mission 47's output geometry type follows GeometryType (1 points, 4
// polygons, any other number lines); without it the mission fails before
// any output is made, and an output element is required.
TEST_F(LayerMissionTest, IntersectionOutputTakesItsGeometryType)
{
    struct Case {
        const char* geometry;
        bool succeeds;
        Vel::Geometries::GeometryType type;
    } cases[] = {
        {"<GeometryType>3</GeometryType>", true, Vel::Geometries::GeometryType_LineString},
        {"<GeometryType>2</GeometryType>", true, Vel::Geometries::GeometryType_LineString},
        {"<GeometryType>1</GeometryType>", true, Vel::Geometries::GeometryType_Point},
        {"", false, Vel::Geometries::GeometryType_Unknow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"}) {
            std::error_code ignored;
            std::filesystem::remove(path("out") + ext, ignored);
        }
        EXPECT_EQ(runMission(mission(47,
                      "<SrcFilePath>lines</SrcFilePath><ToolFilePath>area</ToolFilePath>" + std::string(c.geometry),
                      "<FilePath>out.shp</FilePath>")),
            c.succeeds)
            << LastError::text();
        DataStore* out = openStore(path("out.shp"));
        if (!c.succeeds) {
            EXPECT_EQ(out, nullptr);
            EXPECT_NE(log().find("GeometryType"), std::string::npos) << log();
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetFeatureSchema()->GetGeomType(), c.type);
        Vel::TaskRunner::releaseDataStore(out);
    }
    EXPECT_FALSE(runMission(mission(47,
        "<SrcFilePath>lines</SrcFilePath><ToolFilePath>area</ToolFilePath><GeometryType>2</GeometryType>")));
    EXPECT_NE(log().find("ParaOut"), std::string::npos);
}

// Missions 45 and 46 edit every layer element under Mission, never those
// inside ParaIn; each layer is replaced on its own, and a layer that does
// not open fails the mission by name while the others are still edited.
TEST_F(LayerMissionTest, SchemaMissionsEditEveryLayerUnderMission)
{
    makeLayer("noaux.shp", "noaux", {{0, 0, "a", "", 0, {{1, 1}}, false, true}});
    for (const char* stem : {"one", "two", "three"})
        copyShapefileSet(path("lines"), path(stem));
    copyShapefileSet(path("lines"), path("inside"));
    const std::string inside = bytes("inside");
    const auto fieldOf = [this](const std::string& stem, const char* field) {
        DataStore* store = openStore(path(stem + ".shp"));
        if (store == nullptr)
            return -2;
        const int index = store->GetFeatureSchema()->GetFieldIndex(field);
        Vel::TaskRunner::releaseDataStore(store);
        return index;
    };
    ASSERT_TRUE(runMission("<Mission id=\"46\" note=\"标识\"><FilePath>one</FilePath><ParaIn><FilePath>inside</FilePath>"
                           "</ParaIn><FilePath>two</FilePath><FilePath>three</FilePath></Mission>"))
        << LastError::text();
    for (const char* stem : {"one", "two", "three"}) {
        EXPECT_GE(fieldOf(stem, "f_uid"), 0) << stem;
        EXPECT_EQ(features(path(std::string(stem) + ".shp")).size(), 3u) << stem;
    }
    EXPECT_EQ(bytes("inside"), inside);

    // The trim drops AUX, which no feature gives a value, from the layer
    // after the one that does not open; the mission still fails naming it.
    EXPECT_FALSE(runMission("<Mission id=\"45\" note=\"精简\"><FilePath>gone</FilePath><FilePath>noaux</FilePath>"
                            "</Mission>"));
    EXPECT_NE(log().find("gone"), std::string::npos) << log();
    EXPECT_LT(fieldOf("noaux", "AUX"), 0);
    EXPECT_GE(fieldOf("noaux", "CLASS"), 0);
    expectNoStagedFiles();

    EXPECT_FALSE(runMission("<Mission id=\"46\" note=\"空\"><ParaIn><FilePath>one</FilePath></ParaIn></Mission>"));
    EXPECT_NE(LastError::text().find("Mission"), std::string::npos) << LastError::text();
}

// Mission 43 makes points only in polygons with a count above 0, skips a
// ring item that is not an "x y" pair, writes a SQLite layer for a path
// ending in ".SQLITE" and fails without any polygon that asks for points.
TEST_F(LayerMissionTest, RandomPointsFollowTheirPolygonsAndCounts)
{
    struct Case {
        const char* label;
        std::string paraIn;
        const char* output;
        bool succeeds;
        long points;
    } cases[] = {
        {"counts 0 and 5", "<Box minx=\"0\" miny=\"0\" maxx=\"10\" maxy=\"10\" randomCount=\"0\"/>"
                           "<Box minx=\"20\" miny=\"0\" maxx=\"30\" maxy=\"10\" randomCount=\"5\"/>",
            "pts.shp", true, 5},
        {"three-number item skipped", "<Ring randomCount=\"4\">0 0, 10 0, 10 10 10, 10 10, 0 10</Ring>", "pts.shp",
            true, 4},
        {"upper-case SQLite", "<Box minx=\"0\" miny=\"0\" maxx=\"10\" maxy=\"10\" randomCount=\"3\"/>", "pts.SQLITE",
            true, 3},
        {"only a zero count", "<Box minx=\"0\" miny=\"0\" maxx=\"10\" maxy=\"10\" randomCount=\"0\"/>", "none.shp",
            false, -1},
        {"no polygon", "<Box minx=\"0\" miny=\"0\" randomCount=\"3\"/>", "none.shp", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool ran = runMission(mission(43, c.paraIn, "<FilePath>" + std::string(c.output) + "</FilePath>"));
        EXPECT_EQ(ran, c.succeeds) << LastError::text();
        if (!c.succeeds) {
            EXPECT_FALSE(std::filesystem::exists(path(c.output)));
            continue;
        }
        const std::string location = std::string(c.output) == "pts.SQLITE" ? path("pts.SQLITE") + ";pts"
                                                                            : path(c.output);
        if (std::string(c.output) == "pts.SQLITE") {
            std::ifstream in(path("pts.SQLITE"), std::ios::binary);
            std::string head(16, '\0');
            in.read(&head[0], 16);
            EXPECT_EQ(head.substr(0, 15), "SQLite format 3");
        }
        const std::vector<MissionGeometry> points = layerGeometries(location);
        EXPECT_EQ(static_cast<long>(points.size()), c.points);
        for (const MissionGeometry& point : points) {
            const Vel::Geometries::Envelope box = point->getEnvelope();
            EXPECT_TRUE(c.points != 5 || (box.getMinX() >= 20 && box.getMaxX() <= 30));
            EXPECT_TRUE(box.getMinY() >= 0 && box.getMaxY() <= 10);
        }
        std::error_code ignored;
        for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"})
            std::filesystem::remove(path("pts") + ext, ignored);
    }
}

// Mission 43 writes its points under a temporary name: an earlier layer of
// the output's name is replaced whole, only once every point is in.
TEST_F(LayerMissionTest, RandomPointsReplaceAnEarlierLayerWhole)
{
    makeLayer("pts.shp", "pts", {{50, 50, "old"}, {60, 60, "old"}});
    const std::string box = "<Box minx=\"0\" miny=\"0\" maxx=\"10\" maxy=\"10\" randomCount=\"3\"/>";
    ASSERT_TRUE(runMission(mission(43, box, "<FilePath>pts.shp</FilePath>"))) << LastError::text();
    const std::vector<MissionGeometry> points = layerGeometries(path("pts.shp"));
    EXPECT_EQ(points.size(), 3u);
    for (const MissionGeometry& point : points)
        EXPECT_LE(point->getEnvelope().getMaxX(), 10.0);
    expectNoStagedFiles();
    EXPECT_FALSE(runMission(mission(43, "<Box minx=\"0\" miny=\"0\" maxx=\"10\" maxy=\"10\" randomCount=\"0\"/>",
        "<FilePath>pts.shp</FilePath>")));
    EXPECT_EQ(layerGeometries(path("pts.shp")).size(), 3u);
}

// Mission 18 splits the lines of every layer that opens into the first
// child of ParaOut, made after the first of them; without an output
// element it fails before anything is made.
TEST_F(LayerMissionTest, TopologySplitWritesOneOutputAfterTheFirstOpenedLayer)
{
    makeLayer("other.shp", "other", {{5, -5, "vertical", "", 0, {{5, 15}}}});
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        bool succeeds;
    } cases[] = {
        {"two layers", "<Layers><FilePath>gone</FilePath><FilePath>lines</FilePath><FilePath>other</FilePath></Layers>",
            "<FilePath>split.shp</FilePath>", true},
        {"output element without a path", "<Layers><FilePath>lines</FilePath></Layers>", "<Note/>", false},
        {"empty ParaOut", "<Layers><FilePath>lines</FilePath></Layers>", "", false},
        {"nothing opens", "<Layers><FilePath>gone</FilePath></Layers>", "<FilePath>split.shp</FilePath>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"}) {
            std::error_code ignored;
            std::filesystem::remove(path("split") + ext, ignored);
            std::filesystem::remove(path("Note") + ext, ignored);
        }
        const std::string text = "<Mission id=\"18\" note=\"打断\"><ParaIn>" + c.paraIn + "</ParaIn><ParaOut>"
            + c.paraOut + "</ParaOut></Mission>";
        EXPECT_EQ(runMission(text), c.succeeds) << LastError::text();
        if (!c.succeeds) {
            EXPECT_FALSE(exists(path("split.shp")));
            continue;
        }
        // "vertical" is cut where "cross" ends on it; the three lines of
        // "lines" stay whole.
        EXPECT_EQ(features(path("split.shp")).size(), 5u);
    }
    EXPECT_FALSE(runMission("<Mission id=\"18\" note=\"打断\"><ParaIn><Layers><FilePath>lines</FilePath></Layers>"
                            "</ParaIn></Mission>"));
    EXPECT_NE(LastError::text().find("ParaOut"), std::string::npos);
}

// Mission 31 in its three forms, each with its element's flags; a mission
// that splits no layer fails naming why.
TEST_F(LayerMissionTest, LayeredSplitFollowsEachElementsAttributes)
{
    makeLayer("cls.shp", "cls",
        {{0, 0, "a", "x"}, {1, 0, "a", "y"}, {2, 0, "b", "x"}, {0, 0, "c", "x", 0, {}, true}});
    struct Case {
        const char* label;
        std::string element;
        std::map<std::string, size_t> layers; // made beside the input, with their feature counts
        std::vector<std::string> absent;
    } cases[] = {
        {"one field", "<FilePath field=\"CLASS\">cls</FilePath>", {{"cls_a", 2}, {"cls_b", 1}}, {"cls_c"}},
        {"one field, features without geometry kept", "<FilePath field=\"CLASS\" removeNoGeoFeature=\"false\">cls</FilePath>",
            {{"cls_a", 2}, {"cls_b", 1}, {"cls_c", 1}}, {}},
        {"values", "<FilePath field=\"CLASS\" filterValues=\"b\">cls</FilePath>", {{"cls_b", 1}}, {"cls_a"}},
        {"several fields, plain names", "<FilePath field=\"CLASS,AUX\" remainLayerName=\"false\">cls</FilePath>",
            {{"a_x", 1}, {"a_y", 1}, {"b_x", 1}}, {"cls_a_x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("cls_", 0) == 0 || name.rfind("a_", 0) == 0 || name.rfind("b_", 0) == 0)
                std::filesystem::remove(entry.path());
        }
        ASSERT_TRUE(runMission("<Mission id=\"31\" note=\"分层\"><ParaIn>" + c.element + "</ParaIn></Mission>"))
            << LastError::text();
        for (const auto& [layer, count] : c.layers)
            EXPECT_EQ(features(path(layer + ".shp")).size(), count) << layer;
        for (const std::string& layer : c.absent)
            EXPECT_FALSE(exists(path(layer + ".shp"))) << layer;
    }
    // The children of Mission serve without ParaIn.
    ASSERT_TRUE(runMission("<Mission id=\"31\" note=\"分层\"><FilePath field=\"AUX\">cls</FilePath></Mission>"))
        << LastError::text();
    EXPECT_EQ(features(path("cls_x.shp")).size(), 2u);

    for (const char* element : {"<FilePath>cls</FilePath>", "<FilePath field=\"CLASS\">gone</FilePath>"}) {
        SCOPED_TRACE(element);
        EXPECT_FALSE(runMission("<Mission id=\"31\" note=\"分层\"><ParaIn>" + std::string(element) + "</ParaIn></Mission>"));
        EXPECT_NE(LastError::text().find("没有一个图层被分层"), std::string::npos) << LastError::text();
    }
}

// Mission 41 merges line layers through edge matching into one output made
// after the first source that opened (here across an edge that no line
// meets, so every line stays as it was); sources of different geometry
// types fail before any output is made.
TEST_F(LayerMissionTest, MergeNeedsOneGeometryType)
{
    makeLayer("east.shp", "east", {{40, 0, "east1", "", 0, {{50, 0}}}, {40, 10, "east2", "", 0, {{50, 10}}}});
    makeLayer("edge.shp", "edge", {{100, 100, "edge", "", 5}});
    const auto merge = [this](const std::string& layers) {
        return runMission(mission(41, "<Layers>" + layers + "</Layers><MatchEdgeFilePath>edge</MatchEdgeFilePath>",
            "<FilePath>merged.shp</FilePath>"));
    };
    ASSERT_TRUE(merge("<FilePath>gone</FilePath><FilePath>lines</FilePath><FilePath>east</FilePath>"))
        << LastError::text();
    std::vector<std::string> merged = features(path("merged.shp"));
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, (std::vector<std::string>{"cross", "east1", "east2", "far", "inside"}));

    std::error_code ignored;
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"})
        std::filesystem::remove(path("merged") + ext, ignored);
    EXPECT_FALSE(merge("<FilePath>lines</FilePath><FilePath>area</FilePath>"));
    EXPECT_NE(LastError::text().find("几何类型不同"), std::string::npos) << LastError::text();
    EXPECT_FALSE(exists(path("merged.shp")));
    EXPECT_FALSE(merge("<FilePath>gone</FilePath>"));
    EXPECT_NE(LastError::text().find("gone"), std::string::npos) << LastError::text();
}

// Mission 63 hands each role's selection to its own argument: the target's
// FID text "5,3,5" names the target features 3 and 5 only, the operator's
// SQL its own features; without Parameter it fails with the target as it
// was.
TEST_F(LayerMissionTest, EntitySelectionsKeepToTheirRoles)
{
    std::vector<Shape> squares;
    for (int i = 0; i < 6; ++i)
        squares.push_back({i * 20.0, 0, "t" + std::to_string(i), "", 10});
    makeLayer("targets.shp", "targets", squares);
    makeLayer("sources.shp", "sources", {{-5, -5, "big", "", 200}, {500, 500, "apart", "", 10}});
    const std::string before = bytes("targets");
    const std::string roles = "<Target><FilePath>targets</FilePath><SelectionFeatures><FID>5,3,5</FID>"
                              "</SelectionFeatures></Target><Operator><FilePath>sources</FilePath><SelectionFeatures>"
                              "<SQL>CLASS = 'big'</SQL></SelectionFeatures></Operator>";
    EXPECT_FALSE(runMission(mission(63, roles)));
    EXPECT_NE(LastError::text().find("Parameter"), std::string::npos) << LastError::text();
    EXPECT_EQ(bytes("targets"), before);

    ASSERT_TRUE(runMission(mission(63, roles + "<Parameter><TargetEntityField>AUX</TargetEntityField>"
                                               "<EntityCodeValue>E</EntityCodeValue></Parameter>")))
        << LastError::text();
    std::vector<std::string> named;
    for (const std::string& feature : features(path("targets.shp"))) {
        if (feature.find('/') != std::string::npos)
            named.push_back(feature.substr(0, feature.find('/')));
    }
    EXPECT_EQ(named, (std::vector<std::string>{"t3", "t5"}));
    expectNoStagedFiles();
}

// Mission 66 writes the entity id into the need-entity FlagField of the
// related lines and copies the entity fields only when both Fields lists
// have one length; the need-entity layer is replaced after the write-backs.
TEST_F(LayerMissionTest, EntityRelateUpdatesOnlyPairedFields)
{
    struct Case {
        const char* label;
        std::string entityFields;
        std::string needFields;
        std::vector<std::string> written;
    } cases[] = {
        {"two and three fields: flags only", "<Field>CLASS</Field><Field>AUX</Field>",
            "<Field>CLASS</Field><Field>AUX</Field><Field>FEA_UID</Field>", {"cross/0", "inside/0", "far"}},
        {"one and one: CLASS copied", "<Field>CLASS</Field>", "<Field>CLASS</Field>",
            {"area/0", "area/0", "far"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        copyTarget("lines");
        ASSERT_TRUE(runMission(mission(66,
            "<Entity><FilePath>area</FilePath><Fields>" + c.entityFields + "</Fields></Entity><NeedEntity><FilePath>"
            "target</FilePath><FlagField>AUX</FlagField><Fields>" + c.needFields + "</Fields></NeedEntity>"
            "<Parameter><Method>4</Method></Parameter>")))
            << LastError::text();
        EXPECT_EQ(features(path("target.shp")), c.written);
        expectNoStagedFiles();
    }
    const std::string before = bytes("lines");
    EXPECT_FALSE(runMission(mission(66, "<Entity><FilePath>gone</FilePath></Entity><NeedEntity><FilePath>lines"
                                        "</FilePath><FlagField>AUX</FlagField></NeedEntity>")));
    EXPECT_NE(log().find("gone"), std::string::npos);
    EXPECT_FALSE(runMission(mission(66, "<Entity><FilePath>area</FilePath></Entity>")));
    EXPECT_NE(LastError::text().find("NeedEntity"), std::string::npos) << LastError::text();
    EXPECT_EQ(bytes("lines"), before);
}

} // namespace
} // namespace MissionTest
