/*
 * Tests measuring, merging, flagging, orienting and calculating on layers, with results read back
 * from the shapefiles through OGR or the fixture's reader. Several calls on open stores take a raw
 * pointer, so a test releases its smart pointer, makes the call, takes the pointer back and closes
 * the store before it reads the file. Table-driven tests build fresh layers for every case, which
 * keeps one case from changing the input of the next.
 */
#include <CartoOps/layer/LayerFusion.h>

#include "LayerTestSupport.h"

#include <OverlayOps/fusion/DataFusion.h>
#include <StoreCore/LastError.h>

#include <functional>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

class LayerFusionTest : public LayerFolderTest {
protected:
    // Counts one name per feature, read from the file and not from a store that is still open.
    std::size_t count(const std::string& file) { return readLayer(path(file)).names.size(); }
};

} // namespace

TEST_F(LayerFusionTest, MeasureFields)
{
    {
        StorePtr parcels = namedLayer("parcels", Geometries::GeometryType_Polygon);
        add(parcels.get(), "a", 0, square(0, 0, 3));
        add(parcels.get(), "b", 0, square(10, 0, 2));
    }
    StorePtr parcels = reopen("parcels.shp", true);
    StoreCore::DataStore* store = parcels.release();
    // This call must fail, and the field count further down also shows that it added no field to
    // the layer.
    EXPECT_FALSE(LayerFusion::dataMeasure(store, nullptr, nullptr, "w", nullptr, nullptr, nullptr, nullptr, false));
    ASSERT_TRUE(LayerFusion::dataMeasure(store, nullptr, "AREA", nullptr, nullptr, nullptr, nullptr, nullptr, false))
        << StoreCore::LastError::text();
    parcels.reset(store);
    parcels.reset();
    const LayerRead read = readLayer(path("parcels.shp"));
    // LEN, name and the one new field.
    ASSERT_EQ(3u, read.fields.size());
    EXPECT_EQ("AREA", read.fields[2]);
    EXPECT_EQ(OFTReal, read.fieldTypes[2]);
    // The shapefile provider writes numbers at most 24 wide.
    EXPECT_EQ(24, read.fieldWidths[2]);
    // The values: GDAL reads the areas back.
    GDALDatasetH dataset = GDALOpenEx(path("parcels.shp").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, dataset);
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    std::vector<double> areas;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        // Index 2 is the AREA field, as the checks above have established.
        areas.push_back(OGR_F_GetFieldAsDouble(feature, 2));
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    // Squares with sides 3 and 2 give exactly 9 and 4, so comparing the doubles for equality is
    // sound here.
    EXPECT_EQ((std::vector<double>{9.0, 4.0}), areas);
}

TEST_F(LayerFusionTest, MergeCases)
{
    struct MergeCase {
        const char* label;
        Geometries::GeometryType targetType, sourceType;
        // The number of vertices decides the geometry: none gives a feature without geometry, one
        // a point, more a line.
        std::vector<std::vector<std::pair<double, double>>> target, source;  // points (1 vertex) or lines
        const char* where;
        bool duplicateTest;
        bool result;
        // How many features the target gains, so 0 covers both a refused merge and one that had
        // nothing to add.
        std::size_t appended;
    };
    using P = std::vector<std::pair<double, double>>;
    const auto pt = Geometries::GeometryType_Point;
    const auto ln = Geometries::GeometryType_LineString;
    // In the first case three source features give two new ones: the one without geometry is left
    // out, while the equal line goes in because the duplicate test is off. With the test on,
    // equality goes by vertices: (0,0), (4,0) traces the same path as (0,0), (2,0), (4,0) but is
    // still appended. A refused merge leaves the target at its old count.
    const MergeCase cases[] = {
        {"every feature without a list", ln, ln, {P{{0, 0}, {1, 1}}}, {P{{0, 0}, {1, 1}}, P{{5, 5}, {6, 6}}, P{}},
            nullptr, false, true, 2},
        {"an equal point is skipped", pt, pt, {P{{1, 1}}}, {P{{1, 1}}, P{{2, 2}}}, nullptr, true, true, 1},
        {"an equal line is skipped", ln, ln, {P{{0, 0}, {4, 0}}}, {P{{0, 0}, {4, 0}}}, nullptr, true, true, 0},
        {"a line sharing some vertices is appended", ln, ln, {P{{0, 0}, {2, 0}, {4, 0}}}, {P{{0, 0}, {4, 0}}},
            nullptr, true, true, 1},
        {"a where text selecting nothing appends nothing", ln, ln, {P{{0, 0}, {1, 1}}}, {P{{3, 3}, {4, 4}}},
            "\"name\" = 'nobody'", false, true, 0},
        {"a where text selects", ln, ln, {P{{0, 0}, {1, 1}}}, {P{{3, 3}, {4, 4}}, P{{5, 5}, {6, 6}}},
            "\"name\" = 's1'", false, true, 1},
        {"points into lines are refused", ln, pt, {P{{0, 0}, {1, 1}}}, {P{{1, 1}}}, nullptr, false, false, 0},
    };
    int run = 0;
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Names numbered by case give each merge its own pair of files.
        const std::string t = "t" + std::to_string(run), s = "s" + std::to_string(run);
        ++run;
        std::size_t before = 0;
        {
            StorePtr target = namedLayer(t, c.targetType);
            StorePtr source = namedLayer(s, c.sourceType);
            // The return type is spelled out because the branches return different pointer types,
            // from which the compiler could not deduce one.
            auto geometry = [](const P& p) -> Geometries::Geometry* {
                if (p.empty())
                    return nullptr;
                if (p.size() == 1)
                    return Geometries::GeometryFactory::createPoint(p[0].first, p[0].second);
                return line(p);
            };
            for (std::size_t i = 0; i < c.target.size(); ++i)
                add(target.get(), "t" + std::to_string(i), 0, geometry(c.target[i]));
            for (std::size_t i = 0; i < c.source.size(); ++i)
                add(source.get(), "s" + std::to_string(i), 0, geometry(c.source[i]));
            before = c.target.size();
        }
        // Without a text, the form taking a FID list is called with an empty list, which stands
        // for every source feature. A text that matches nothing is different and appends nothing.
        if (c.where != nullptr)
            EXPECT_EQ(c.result, LayerFusion::dataMerge(path(t + ".shp").c_str(), path(s + ".shp").c_str(), c.where,
                                    c.duplicateTest));
        else
            EXPECT_EQ(c.result, LayerFusion::dataMerge(path(t + ".shp").c_str(), path(s + ".shp").c_str(),
                                    LayerFusion::FidList(), c.duplicateTest));
        EXPECT_EQ(before + c.appended, count(t + ".shp"));
    }
}

TEST_F(LayerFusionTest, SpatialFlagByPathNeedsTheField)
{
    {
        StorePtr roads = namedLayer("roads", Geometries::GeometryType_LineString);
        add(roads.get(), "r", 0, line({{0, 0}, {10, 0}}));
        StorePtr zones = namedLayer("zones", Geometries::GeometryType_Polygon);
        add(zones.get(), "z", 0, square(-1, -1, 4));
    }
    // The path form does not create FLAG, so it fails and the layer keeps its two fields, LEN and
    // name.
    EXPECT_FALSE(LayerFusion::dataFlag(path("roads.shp").c_str(), path("zones.shp").c_str(), "FLAG", "in",
        StoreCore::SpatialOperations_Intersects));
    EXPECT_EQ(2u, readLayer(path("roads.shp")).fields.size());
    StorePtr roads = reopen("roads.shp", true);
    StorePtr zones = reopen("zones.shp", false);
    StoreCore::DataStore* target = roads.release();
    // The form on open stores adds the missing field itself; the same flag now succeeds and the
    // layer has a third field.
    EXPECT_TRUE(LayerFusion::dataFlag(target, zones.get(), "FLAG", "in", StoreCore::SpatialOperations_Intersects))
        << StoreCore::LastError::text();
    roads.reset(target);
    roads.reset();
    const LayerRead read = readLayer(path("roads.shp"));
    ASSERT_EQ(3u, read.fields.size());
    EXPECT_EQ(OFTString, read.fieldTypes[2]);
    EXPECT_EQ(32, read.fieldWidths[2]);
}

TEST_F(LayerFusionTest, OrientationBySpacing)
{
    // A point beside the corner of a bent line: the hit segment's direction
    // and the direction of the stretch around the snapped point differ.
    for (const char* name : {"facade0", "facade5", "plain", "second"}) {
        // Each run writes ANGLE into its own copy of the same point, so no run can read a value
        // left by another.
        StorePtr points = namedLayer(std::string("p_") + name, Geometries::GeometryType_Point);
        add(points.get(), "p", 0, Geometries::GeometryFactory::createPoint(9.0, -0.5));
    }
    {
        StorePtr lines = namedLayer("bent", Geometries::GeometryType_LineString);
        // The point at (9, -0.5) is nearest to (9, 0), just 1 before the corner. A stretch of 5
        // around that spot therefore reaches into the upright part, while the segment that was hit
        // is level.
        add(lines.get(), "l", 0, line({{0, 0}, {10, 0}, {10, 10}}));
    }
    StorePtr lines = reopen("bent.shp", false);
    // Form 0 passes the spacing on, while forms 1 and 2 ignore that argument and use fixed values.
    // Each run needs a points layer of its own, named after the first argument.
    auto angle = [&](const char* name, double spacing, int form) {
        StorePtr points = reopen(std::string("p_") + name + ".shp", true);
        StoreCore::DataStore* store = points.release();
        bool done = false;
        if (form == 0) {
            done = LayerFusion::dataOrientation(lines.get(), store, "ANGLE", 5.0, false, 1, spacing, 10);
        } else {
            done = LayerFusion::dataOrientation(lines.get(), store, "ANGLE", 5.0, false, 1, 0.0, 10);
            // Runs on the layer that the call above has already oriented, and its result replaces
            // that of the first call.
            if (form == 2)
                done = OverlayOps::DataFusion::dataOrientation2(lines.get(), store, "ANGLE", 5.0, false, 1, 5.0, 10);
        }
        points.reset(store);
        EXPECT_TRUE(done) << name << " " << StoreCore::LastError::text();
        points.reset();
        GDALDatasetH dataset = GDALOpenEx(path(std::string("p_") + name + ".shp").c_str(), GDAL_OF_VECTOR, nullptr,
            nullptr, nullptr);
        OGRFeatureH feature = OGR_L_GetNextFeature(GDALDatasetGetLayer(dataset, 0));
        // Copied into a string at once, because OGR owns the text and the feature is destroyed on
        // the next line.
        const std::string text = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "ANGLE"));
        OGR_F_Destroy(feature);
        GDALClose(dataset);
        return text;
    };
    const std::string plain = angle("plain", 0.0, 1);
    const std::string second = angle("second", 0.0, 2);
    // If both directions came out equal, the two comparisons below could not tell which one the
    // spacing had chosen, so the test stops here.
    ASSERT_NE(plain, second);
    EXPECT_EQ(plain, angle("facade0", 0.0, 0));
    EXPECT_EQ(second, angle("facade5", 5.0, 0));
}

namespace {

// The texts of one field of a layer, read back with OGR in file order.
std::vector<std::string> fusionFieldTexts(const std::string& file, const char* field)
{
    // A file that does not open gives an empty list, which cannot equal the two entries each case
    // expects.
    std::vector<std::string> texts;
    GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return texts;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    const int index = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), field);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        // Numbers come back with the six decimals of std::to_string, so expected values must be
        // turned into text the same way. An absent field gives "none" for every feature.
        texts.push_back(index >= 0 ? std::to_string(OGR_F_GetFieldAsDouble(feature, index)) : "none");
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return texts;
}

// Overwrites the values it is handed, so the result goes back into the fields it was read from: 4
// becomes 2 and 10 becomes 5.
void fusionHalveInPlace(Vel::StoreCore::StoreCoreVectorT<Vel::StoreCore::Variant>& values)
{
    for (Vel::StoreCore::Variant& value : values)
        value = Vel::StoreCore::Variant(value.toDouble() / 2.0);
}

void fusionLengthPlusOne(const Vel::StoreCore::StoreCoreVectorT<Vel::StoreCore::Variant>& values,
    Vel::StoreCore::Variant& result)
{
    // Reads the first value without a check, so it needs a list of at least one field.
    result = Vel::StoreCore::Variant(values[0].toDouble() + 1.0);
}

} // namespace

TEST_F(LayerFusionTest, FusionAndArithmeticByPath)
{
    using Run = std::function<bool(const char* path)>;
    // LEN is listed twice so that a sum has two operands: 4 + 4 = 8 and 10 + 10 = 20.
    const LayerFusion::TextList twoLengths = texts({"LEN", "LEN"});
    const LayerFusion::TextList oneLength = texts({"LEN"});
    const LayerFusion::TextList three = texts({"3"});
    struct PathCase {
        const char* label;
        Run run;
        bool result;
        const char* field;                // the field read back
        std::vector<double> values;       // its values afterwards (none: the field is absent)
    };
    // Starting from LEN 4 and 10, method 1 adds, method 2 with fields first takes 1 away to give 3
    // and 9, and method 3 multiplies by 3 to give 12 and 30. Refused calls are checked through
    // LEN, which must keep 4 and 10, or through the result field, which must not appear.
    const std::vector<PathCase> cases = {
        {"sum into a new field", [&](const char* p) { return LayerFusion::dataArithmetic(p, twoLengths, "SUM", 1); },
            true, "SUM", {8.0, 20.0}},
        {"one field is too few for a result field",
            [&](const char* p) { return LayerFusion::dataArithmetic(p, oneLength, "SUM", 1); }, false, "LEN",
            {4.0, 10.0}},
        {"a single constant, fields first",
            [&](const char* p) { return LayerFusion::dataArithmetic(p, oneLength, "DIFF", "1", 2, true); }, true,
            "DIFF", {3.0, 9.0}},
        {"in place by a constant",
            [&](const char* p) { return LayerFusion::dataArithmetic(p, oneLength, three, 3, false); }, true, "LEN",
            {12.0, 30.0}},
        {"in place without constants leaves the values",
            [&](const char* p) { return LayerFusion::dataArithmetic(p, oneLength, 1); }, true, "LEN", {4.0, 10.0}},
        {"an unknown method", [&](const char* p) { return LayerFusion::dataArithmetic(p, twoLengths, "SUM", 9); },
            false, "LEN", {4.0, 10.0}},
        {"fusion in place", [&](const char* p) { return LayerFusion::dataFusion(p, oneLength, fusionHalveInPlace); },
            true, "LEN", {2.0, 5.0}},
        {"fusion makes no result field",
            [&](const char* p) { return LayerFusion::dataFusion(p, oneLength, "NEXT", fusionLengthPlusOne); }, false,
            "NEXT", {}},
    };
    int serial = 0;
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = "fused" + std::to_string(serial++) + ".shp";
        {
            // The layer name is the file name without its four characters of extension.
            StorePtr parcels = namedLayer(file.substr(0, file.size() - 4), Geometries::GeometryType_Polygon);
            add(parcels.get(), "a", 4.0, square(0, 0, 3));
            add(parcels.get(), "b", 10.0, square(10, 0, 2));
        }
        EXPECT_EQ(c.result, c.run(path(file).c_str())) << StoreCore::LastError::text();
        std::vector<std::string> expected;
        for (double value : c.values)
            expected.push_back(std::to_string(value));
        // An empty list means that the field must be absent, and the layer has two features, hence
        // two entries.
        if (c.values.empty())
            expected = {"none", "none"};
        EXPECT_EQ(expected, fusionFieldTexts(path(file), c.field));
    }
    // A path that is not given or does not open is refused.
    EXPECT_FALSE(LayerFusion::dataArithmetic(static_cast<const char*>(nullptr), twoLengths, "SUM", 1));
    EXPECT_FALSE(LayerFusion::dataFusion(path("missing.shp").c_str(), oneLength, fusionHalveInPlace));
    // The error is read straight after the failed call and must name the file that did not open.
    EXPECT_NE(std::string::npos, StoreCore::LastError::text().find("missing.shp"));
}
