/*
 * Runs the line sampler on small layers and compares the points it writes with positions worked
 * out by hand. A test writes WKT lines into a layer, sets the operator's parameters, adds the line
 * and result layers, calls process() and reads the result layer back. The tests look at positions
 * under several modes, at an offset line around a bend, and at angles, selections and refusals.
 * When process() fails, the reason is taken from LastError, which is process-wide enough to need
 * clearing before a refusal is expected.
 */
#include "SymbolTestSupport.h"

#include <CartoOps/symbol/DataSamplePoint.h>

#include <StoreCore/Field.h>

#include <cmath>
#include <cstdlib>

namespace SymbolTests {
namespace {

using Vel::CartoKernel::DataSamplePoint;
typedef std::vector<std::pair<double, double>> SampleXY;

class DataSamplePointTest : public SymbolTest {
protected:
    // The coordinates of the rows stay 0 because the WKT text describes the line. Codes count up
    // from 1 in the order of the texts, which the selection by CODE further down relies on.
    DataStore* sampleLines(const std::string& name, const std::vector<std::string>& wkts)
    {
        std::vector<SettlementRow> rows;
        int code = 1;
        for (const std::string& text : wkts)
            rows.emplace_back(0, 0, code++, "n", text);
        return rowsLayer(name.c_str(), Geometries::GeometryType_LineString, rows);
    }

    // A point's envelope has no extent, so its minimum corner is the point itself. The order of
    // geometriesOf is kept, as expectSamples compares entry by entry.
    static SampleXY samplesOf(DataStore* store)
    {
        SampleXY xy;
        for (const SymbolWritten& entry : geometriesOf(store))
            xy.emplace_back(entry.envelope.getMinX(), entry.envelope.getMinY());
        return xy;
    }
};

// The size check is fatal and leaves this function at once, so the loop cannot index past the end
// of want. It does not end the calling test, which goes on to its next case.
void expectSamples(const SampleXY& got, const SampleXY& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << what << " " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << what << " " << i;
    }
}

// Where samples fall: symbol width 5 unless the defaults are used.
TEST_F(DataSamplePointTest, SamplePositions)
{
    struct Case {
        const char* what;
        std::vector<std::string> wkts;
        int mode;
        double epsilon;
        double spacing;
        double offset;
        SampleXY samples;
    };
    const double third = 30.0 / 3;
    // In the first row 2 * 5 + 10 = 20 is exactly the length of the line, which leaves the one
    // sample at 10. By distance, a line of 40 is sampled from 5 to 35, keeping 5 clear at both
    // ends. In the defaults row the bent line is about 10.8 long, yet gets nothing because its
    // ends are only 4 apart. The right side of an eastward line is south, hence y = -2 for offset
    // 2.
    const Case cases[] = {
        {"a line of 2e + s: one sample at its middle", {"LINESTRING(0 0,20 0)"}, 1, 5, 10, 0, {{10, 0}}},
        {"defaults: a third and two thirds; too short, ends too close", 
         {"LINESTRING(0 0,30 0)", "LINESTRING(0 0,7 0)", "LINESTRING(0 0,2 5,4 0)"}, 2, 0, 0, 0,
         {{third, 0}, {2 * third, 0}}},
        {"mode 3 by distance", {"LINESTRING(0 0,40 0)"}, 3, 5, 10, 0, {{5, 0}, {15, 0}, {25, 0}, {35, 0}}},
        {"mode 6 by count", {"LINESTRING(0 0,30 0)"}, 6, 5, 10, 0, {{third, 0}, {2 * third, 0}}},
        {"a closed ring gets none", {"LINESTRING(0 0,30 0,30 30,0 30,0 0)"}, 1, 5, 10, 0, {}},
        {"no mode bit: none", {"LINESTRING(0 0,30 0)"}, 8, 5, 10, 0, {}},
        {"offset 2 to the right of an east line", {"LINESTRING(0 0,40 0)"}, 1, 5, 10, 2,
         {{5, -2}, {15, -2}, {25, -2}, {35, -2}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The running number gives the layers of each case names of their own.
        const std::string suffix = std::to_string(index++);
        DataStore* lines = sampleLines("samplelines" + suffix, c.wkts);
        DataStore* result = pointResult(("samples" + suffix).c_str());
        DataSamplePoint op;
        op.setSampleMode(c.mode);
        op.setDistanceEpsilon(c.epsilon);
        op.setSampleDistance(c.spacing);
        op.setOffsetDistance(c.offset);
        op.addLineLayer(lines);
        op.addResultLayer(result);
        ASSERT_TRUE(op.process()) << c.what << ": " << LastError::text();
        expectSamples(samplesOf(result), c.samples, c.what);
    }
}

// Samples on an offset line of a bent line stay the offset away from its
// straight stretches, on their right.
TEST_F(DataSamplePointTest, OffsetLineFollowsTheBisectors)
{
    // The line goes east and then north, so its right side is first south and then east. An offset
    // of 2 therefore gives a line from (0, -2) over (52, -2) to (52, 50).
    DataStore* lines = sampleLines("bent", {"LINESTRING(0 0,50 0,50 50)"});
    DataStore* result = pointResult("bentsamples");
    DataSamplePoint op;
    op.setSampleMode(DataSamplePoint::kModeDistance);
    op.setDistanceEpsilon(5);
    op.setSampleDistance(10);
    op.setOffsetDistance(2);
    op.addLineLayer(lines);
    op.addResultLayer(result);
    ASSERT_TRUE(op.process()) << LastError::text();
    const SampleXY samples = samplesOf(result);
    // The offset line is 52 + 52 = 104 long. Keeping 5 clear at both ends leaves 94, which has
    // room for ten samples at spacing 10.
    ASSERT_EQ(samples.size(), 10u);
    for (const auto& at : samples) {
        // A sample must lie on one of the two offset stretches. The corner (52, -2) satisfies both
        // conditions, while a point on a shortcut across the corner satisfies neither.
        const bool south = std::fabs(at.second + 2) < 1e-9 && at.first <= 52 + 1e-9;
        const bool east = std::fabs(at.first - 52) < 1e-9 && at.second >= -2 - 1e-9;
        EXPECT_TRUE(south || east) << at.first << " " << at.second;
    }
    // Geometries go back through the factory instead of delete. The same deleter serves the parsed
    // line and the one offsetLine returns, since the caller owns both.
    const auto release = [](Geometries::Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); };
    std::shared_ptr<Geometries::Geometry> bent(GeosBridge::GeometryAlgo::geometryFromWKT("LINESTRING(0 0,50 0,50 50)"),
                                               release);
    std::shared_ptr<Geometries::Geometry> made(
        op.offsetLine(static_cast<const Geometries::LineString*>(bent.get()), 2), release);
    const auto* offset = static_cast<const Geometries::LineString*>(made.get());
    ASSERT_NE(offset, nullptr);
    // The bend yields one corner point, not two stretch ends or an arc. It lies on the bisector, 2
    // away from both stretches and so about 2.83 from the original corner (50, 0).
    ASSERT_EQ(offset->getPointsCount(), 3u);
    EXPECT_NEAR(offset->getPoint(1).getX(), 52, 1e-9);
    EXPECT_NEAR(offset->getPoint(1).getY(), -2, 1e-9);
}

// Directions in the angle field, which is added as text of 32 when
// missing; a selection limits the features; refusals.
TEST_F(DataSamplePointTest, AnglesSelectionsAndRefusals)
{
    struct Case {
        const char* what;
        const char* wkt;
        bool clockwise;
        double degrees;
    };
    // Clockwise values are 360 minus the direction: north is 90 and gives 270, and east is 0 and
    // gives 360, which is not folded back to 0.
    const Case cases[] = {
        {"east, clockwise: 360", "LINESTRING(0 0,30 0)", true, 360},
        {"east, counter-clockwise: 0", "LINESTRING(0 0,30 0)", false, 0},
        {"north, clockwise: 270", "LINESTRING(0 0,0 30)", true, 270},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(index++);
        DataStore* lines = sampleLines("angled" + suffix, {c.wkt});
        DataStore* result = pointResult(("angles" + suffix).c_str());
        DataSamplePoint op;
        op.setIsCalculateDirection(true);
        op.setAngleField("ANGLE");
        op.setIsClock(c.clockwise);
        op.addLineLayer(lines);
        op.addResultLayer(result);
        ASSERT_TRUE(op.process()) << c.what << ": " << LastError::text();
        // The layer is fetched from the operator again, so that the checks read the one it holds
        // after adding the field, whether or not that is the layer passed in.
        result = op.getResultLayer()[0];
        const int field = result->GetFeatureSchema()->GetFieldIndex("ANGLE");
        // This has to come before the cast below, which would turn a negative index into a huge
        // unsigned one.
        ASSERT_GE(field, 0) << c.what;
        const StoreCore::Field* added = result->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(field));
        EXPECT_EQ(added->Datatype(), StoreCore::DataType_String) << c.what;
        EXPECT_EQ(added->Length(), 32) << c.what;
        const std::vector<SymbolWritten> written = geometriesOf(result, "ANGLE");
        // No mode or spacing is set here, and the defaults put two samples on a line of length 30.
        ASSERT_EQ(written.size(), 2u) << c.what;
        for (const SymbolWritten& entry : written) {
            // atof turns an empty text into 0, so without this check a missing angle would pass as
            // the counter-clockwise east case.
            ASSERT_FALSE(entry.extra.empty()) << c.what;
            EXPECT_NEAR(std::atof(entry.extra.c_str()), c.degrees, 1e-6) << c.what << ": " << entry.extra;
        }
    }

    {
        // A symbol of width 0 clips no piece of the line around a sample:
        // its direction is not found and the sample has no angle.
        DataStore* lines = sampleLines("unclipped", {"LINESTRING(0 0,30 0)"});
        DataStore* result = pointResult("unangled");
        DataSamplePoint op;
        op.setSymbolWidth(0);
        op.setIsCalculateDirection(true);
        op.setAngleField("ANGLE");
        op.addLineLayer(lines);
        op.addResultLayer(result);
        ASSERT_TRUE(op.process()) << LastError::text();
        const std::vector<SymbolWritten> written = geometriesOf(op.getResultLayer()[0], "ANGLE");
        ASSERT_EQ(written.size(), 2u);
        for (const SymbolWritten& entry : written)
            EXPECT_EQ(entry.extra, "") << "no direction, no angle";
    }
    // The two lines lie 100 apart in y, so the y of a sample tells which line it came from. Their
    // codes are 1 and 2.
    DataStore* lines = sampleLines("chosen", {"LINESTRING(0 0,30 0)", "LINESTRING(0 100,30 100)"});
    {
        DataStore* result = pointResult("chosenSamples");
        DataSamplePoint op;
        StoreCore::StoreCoreVectorT<int> second;
        // The id is read from the layer, not assumed to follow from the insertion order.
        second.push_back(featureIdsOf(lines)[1]);
        op.addDataStoreSelection(lines, second);
        op.addLineLayer(lines);
        op.addResultLayer(result);
        ASSERT_TRUE(op.process()) << LastError::text();
        expectSamples(samplesOf(result), {{10, 100}, {20, 100}}, "a list selects the second line");
    }
    {
        DataStore* result = pointResult("noneChosen");
        DataSamplePoint op;
        op.addDataStoreSelection(lines, "CODE = 99");
        op.addLineLayer(lines);
        op.addResultLayer(result);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_TRUE(samplesOf(result).empty()) << "a condition matching nothing selects nothing";
    }
    struct Refused {
        const char* what;
        int mode;
        bool pointResult;
    };
    // The first row leaves the spacing unset, which mode 1 does not accept. The second uses mode
    // 2, which SamplePositions shows working with spacing 0, so that only the type of the result
    // layer can cause the refusal.
    const Refused refused[] = {
        {"mode 1 with spacing 0", 1, true},
        {"a line result layer", 2, false},
    };
    for (const Refused& r : refused) {
        DataStore* result = r.pointResult ? pointResult("refusedSamples")
                                          : rowsLayer("lineResult", Geometries::GeometryType_LineString, {});
        DataSamplePoint op;
        op.setSampleMode(r.mode);
        op.addLineLayer(lines);
        op.addResultLayer(result);
        // An error left from an earlier call would otherwise satisfy the has() check below.
        LastError::clear();
        EXPECT_FALSE(op.process()) << r.what;
        EXPECT_TRUE(LastError::has()) << r.what;
        EXPECT_TRUE(samplesOf(result).empty()) << r.what;
    }
}

} // namespace
} // namespace SymbolTests
