/*
 * Recomputes the angles of a numeric field in place and checks the arithmetic, the wrap into the
 * circle, the change to radians and the limit to selected features. The first test runs a table of
 * cases on a GeoPackage layer that is built anew for each. The others cover a layer that lacks the
 * angle field, where the run adds it, and a run without a layer, which must fail with an error.
 */
#include <CartoOps/field/DataAngleTransform.h>

#include "FieldTestSupport.h"

#include <StoreCore/FeatureSchema.h>

#include <cmath>
#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::DataAngleTransform;

namespace {

const std::vector<FieldDef> kAngleFields = {
    {"ANG", DataType_Double, 16, 6},
    {"KIND", DataType_String, 10, 0},
};

constexpr double kAngleTestPi = 3.14159265358979323846;

// The angle texts as numbers; NaN for a feature without a value.
std::vector<double> angleNumbers(const std::vector<std::string>& texts)
{
    std::vector<double> numbers;
    // "-" is what valuesOf returns for a feature without a value. std::stod throws on a text that
    // does not begin with a number, so an unexpected text ends the test instead of passing as some
    // angle.
    for (const std::string& text : texts)
        numbers.push_back(text == "-" ? std::nan("") : std::stod(text));
    return numbers;
}

class DataAngleTransformTest : public FieldLayerTest {};

} // namespace

TEST_F(DataAngleTransformTest, AnglesAreRewrittenWrappedOnceAndConverted)
{
    const double none = std::nan("");
    // With a minuend of 90 the angle 120 gives 90 - 120 = -30, and one turn more makes 330. A zero
    // minuend is not applied: 725 comes out as 725 - 360 = 365, still above a full circle because
    // just one turn is taken off. With both a subtractor of 10 and an addend of 50, the angle 100
    // becomes 90, so the addend is ignored.
    const struct {
        const char* what;
        double minuend;
        double subtractor;
        double addend;
        unsigned char mode;
        // Null sets no selection, and the run then covers the whole layer.
        const char* condition;
        std::vector<FieldRow> rows;
        // One number for each row, including the rows a condition leaves out, which keep their old
        // angle.
        std::vector<double> expected;
    } cases[] = {
        {"minuend, wrapped up", 90, 0, 0, 0, nullptr, {{{"120", "a"}}}, {330}},
        {"the subtractor wins over the addend", 0, 10, 50, 0, nullptr, {{{"100", "a"}}}, {90}},
        {"one wrap only", 0, 0, 0, 0, nullptr, {{{"725", "a"}}}, {365}},
        {"degrees to radians", 0, 0, 0, 1, nullptr, {{{"180", "a"}}}, {kAngleTestPi}},
        {"an empty value stays empty", 0, 0, 30, 0, nullptr, {{{nullptr, "a"}}, {{"10", "a"}}}, {none, 40}},
        {"only the selected features", 0, 0, 30, 0, "KIND = 'b'", {{{"10", "a"}}, {{"20", "b"}}}, {10, 50}},
        {"a condition met by none changes nothing", 0, 0, 30, 0, "KIND = 'z'", {{{"10", "a"}}, {{"20", "b"}}},
            {10, 20}},
    };
    for (const auto& c : cases) {
        DataStore* store = fieldLayer(FieldLayerKind::GeoPackage, "angles", kAngleFields, c.rows);
        ASSERT_NE(nullptr, store) << c.what;
        DataAngleTransform* op = DataAngleTransform::create();
        op->addSrcDataStore(store);
        if (c.condition != nullptr)
            op->addSrsDataStoreSelection(store, c.condition);
        op->setAngleField("ANG");
        op->setMinuend(c.minuend);
        op->setSubtractor(c.subtractor);
        op->setAddend(c.addend);
        op->setRadianAngleMode(c.mode);
        EXPECT_TRUE(op->process()) << c.what << ": " << LastError::text();
        DataAngleTransform::destroy(op);
        EXPECT_EQ(nullptr, op);
        const std::vector<double> got = angleNumbers(valuesOf(store, "ANG"));
        ASSERT_EQ(c.expected.size(), got.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            // NaN compares unequal to everything, itself included, so a missing value needs its
            // own test; EXPECT_NEAR would fail on it.
            if (std::isnan(c.expected[i]))
                EXPECT_TRUE(std::isnan(got[i])) << c.what << " #" << i;
            else
                EXPECT_NEAR(c.expected[i], got[i], 1e-6) << c.what << " #" << i;
        }
        // The next case creates "angles" again at the same path, so the handle is released first
        // and the file removed after it.
        releaseLayer(store);
        std::filesystem::remove(layerPath(FieldLayerKind::GeoPackage, "angles"));
    }
}

TEST_F(DataAngleTransformTest, AMissingFieldIsAddedAsAText)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    DataStore* store = fieldLayer(FieldLayerKind::Shapefile, "noangle", {{"KIND", DataType_String, 10, 0}},
        {{{"a"}}, {{"b"}}});
    ASSERT_NE(nullptr, store);
    // Adding a field can leave the operation with another store than the one passed in. The old
    // pointer is kept so that holdInstead can exchange it for the current one in the fixture.
    DataStore* held = store;
    DataAngleTransform op;
    op.addSrcDataStore(store);
    op.addSrsDataStoreSelection(store, "KIND = 'b'");
    op.setAngleField("ANGLE");
    op.setAddend(10);
    EXPECT_TRUE(op.process()) << LastError::text();
    store = op.getSrsDataStores()[0];
    holdInstead(held, store);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), valuesOf(store, "KIND"));
    // The layer is released before OGR reads the file, so the type and width checked below are
    // those on disk.
    releaseLayer(store);
    const OgrLayerRead read = readOgrLayer(layerPath(FieldLayerKind::Shapefile, "noangle"));
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(OFTString, read.types.at("ANGLE"));
    EXPECT_EQ(64, read.widths.at("ANGLE"));
}

TEST_F(DataAngleTransformTest, NoLayerIsRefused)
{
    DataAngleTransform op;
    op.setAngleField("ANG");
    LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_TRUE(LastError::has());
}
