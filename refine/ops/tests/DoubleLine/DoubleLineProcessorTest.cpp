/*
 * Runs the processor on pairs of straight banks whose samples, rungs, centre lines and parallels
 * can be worked out by hand. The fixture owns one processor per test and sets a sample spacing of
 * 10. Each test builds a bank layer, attaches output layers, picks the work through style flags
 * and reads the written lines back. The settings stay in the processor between runs, which one
 * test uses on purpose and the case loops clear with reset().
 */
#include <RefineOps/DoubleLine/DoubleLineProcessor.h>

#include "../LineEdit/LineEditTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DoubleLineProcessor;

class DoubleLineProcessorTest : public RefineOpsFolderTest {
public:
    DoubleLineProcessorTest() : RefineOpsFolderTest("double-line-processor") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        m_processor = DoubleLineProcessor::create();
        // A bank 90 long then has samples at 0, 10 and so on to 90, ten in all; one 50 long has
        // six.
        m_processor->setUnitLength(10);
    }
    void TearDown() override
    {
        // The processor holds pointers to the layers, so it goes before the base fixture is torn
        // down.
        DoubleLineProcessor::destroy(m_processor);
        RefineOpsFolderTest::TearDown();
    }

    // One feature per text, its members being the two banks. The layer name is fixed, so a test
    // that builds a second bank layer has to empty the data folder first, as the case loops do.
    DataStore* banks(const std::vector<std::string>& wkts)
    {
        std::vector<TextRow> rows;
        for (const std::string& text : wkts)
            rows.push_back({text, {}});
        return textLayer("banks", Vel::Geometries::GeometryType_MultiLineString, {}, rows);
    }
    DataStore* emptyLayer(const std::string& name, Vel::Geometries::GeometryType type)
    {
        return textLayer(name, type, {}, {});
    }

    DoubleLineProcessor* m_processor = nullptr;
};

// The two-point lines of a layer as (x at its down end, x at its up end).
std::vector<std::pair<double, double>> rungsOf(DataStore* store)
{
    // Only the x at both ends is kept, and sorting makes the result independent of the order of
    // writing. Any line of two vertices counts as a rung, so this suits runs that draw nothing
    // else.
    std::vector<std::pair<double, double>> rungs;
    for (const WrittenLine& line : writtenLines(store))
        if (line.vertices.size() == 2)
            rungs.emplace_back(line.vertices[0].first, line.vertices[1].first);
    std::sort(rungs.begin(), rungs.end());
    return rungs;
}

struct RungCase {
    const char* name;
    std::string banks;
    // In ascending order, to match the sorted list from rungsOf().
    std::vector<double> rungXs;
};

TEST_F(DoubleLineProcessorTest, RungsAtTheFrontAndBackSamples)
{
    // No sample count is set, so three samples at each end apply. Of ten samples those are 0 to 20
    // and 70 to 90; of six, the two groups meet and cover each sample once, without doubles.
    const RungCase cases[] = {
        {"ten samples: three at each end", "MULTILINESTRING((0 0,90 0),(0 10,90 10))", {0, 10, 20, 70, 80, 90}},
        {"six samples: every one", "MULTILINESTRING((0 0,50 0),(0 10,50 10))", {0, 10, 20, 30, 40, 50}},
    };
    for (const RungCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The layers are closed before their files are removed. The processor still points to the
        // layers of the previous case until it is reset and given new ones, so it must not run in
        // between.
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
        // The unit length is not set again, so the expected spacing of 10 also rests on the length
        // in force after a reset.
        m_processor->reset();
        m_processor->setSourceDataStore(banks({c.banks}));
        DataStore* derived = emptyLayer("derived", Vel::Geometries::GeometryType_LineString);
        m_processor->setProcessLineDataStore(derived);
        m_processor->setProcessStyle(DoubleLineProcessor::kResample | DoubleLineProcessor::kRungs);
        ASSERT_TRUE(m_processor->process()) << Vel::StoreCore::LastError::text();
        const auto rungs = rungsOf(derived);
        ASSERT_EQ(rungs.size(), c.rungXs.size());
        for (std::size_t i = 0; i < rungs.size(); ++i) {
            EXPECT_NEAR(rungs[i].first, c.rungXs[i], 1e-9);
            EXPECT_NEAR(rungs[i].second, c.rungXs[i], 1e-9);
        }
    }
}

TEST_F(DoubleLineProcessorTest, CoincidentSamplesGiveNoRung)
{
    // The banks meet at their start: sample 0 is the same point on both.
    m_processor->setSourceDataStore(banks({"MULTILINESTRING((0 0,90 0),(0 0,90 10))"}));
    DataStore* derived = emptyLayer("derived", Vel::Geometries::GeometryType_LineString);
    m_processor->setProcessLineDataStore(derived);
    // Ten front samples cover the whole bank. With three at each end only five rungs would be left
    // after the coincident one is dropped.
    m_processor->setFrontSampleLineCount(10);
    m_processor->setProcessStyle(DoubleLineProcessor::kResample | DoubleLineProcessor::kRungs);
    ASSERT_TRUE(m_processor->process());
    const auto rungs = rungsOf(derived);
    ASSERT_EQ(rungs.size(), 9u);
    // The smallest x belongs to sample 1, near 10; a rung at the shared start would have given 0.
    EXPECT_GT(rungs.front().first, 1.0);
}

TEST_F(DoubleLineProcessorTest, OneMemberFeaturesAreSkipped)
{
    // A single member has no opposite bank, so none of the styles below has a pair to work on. The
    // run still succeeds, and not even sample points are written.
    m_processor->setSourceDataStore(banks({"MULTILINESTRING((0 0,90 0))"}));
    DataStore* points = emptyLayer("points", Vel::Geometries::GeometryType_Point);
    DataStore* derived = emptyLayer("derived", Vel::Geometries::GeometryType_LineString);
    m_processor->setSamplePointDataStore(points);
    m_processor->setProcessLineDataStore(derived);
    m_processor->setProcessStyle(DoubleLineProcessor::kResample | DoubleLineProcessor::kRungs
                                 | DoubleLineProcessor::kMidpointLink | DoubleLineProcessor::kCentreLine);
    ASSERT_TRUE(m_processor->process());
    EXPECT_TRUE(contentOf(points).geometries.empty());
    EXPECT_TRUE(contentOf(derived).geometries.empty());
}

TEST_F(DoubleLineProcessorTest, DerivedLinesNeedTheirOwnResampling)
{
    DataStore* source = banks({"MULTILINESTRING((0 0,90 0),(0 10,90 10))"});
    DataStore* points = emptyLayer("points", Vel::Geometries::GeometryType_Point);
    m_processor->setSourceDataStore(source);
    m_processor->setSamplePointDataStore(points);
    // Resampling alone without a process line layer: the sample points only.
    m_processor->setProcessStyle(DoubleLineProcessor::kResample | DoubleLineProcessor::kRungs);
    ASSERT_TRUE(m_processor->process());
    // Two banks with ten samples each.
    EXPECT_EQ(contentOf(points).geometries.size(), 20u);

    // Rungs and centre line without resampling draw nothing, even though the
    // kernel still holds the samples of the run before.
    DataStore* derived = emptyLayer("derived", Vel::Geometries::GeometryType_LineString);
    // The processor is deliberately not reset here, so the samples of the first run could leak
    // into this one.
    m_processor->setProcessLineDataStore(derived);
    m_processor->setProcessStyle(DoubleLineProcessor::kRungs | DoubleLineProcessor::kCentreLine);
    ASSERT_TRUE(m_processor->process());
    EXPECT_TRUE(contentOf(derived).geometries.empty());

    m_processor->setProcessStyle(DoubleLineProcessor::kResample | DoubleLineProcessor::kCentreLine
                                 | DoubleLineProcessor::kMidpointLink);
    ASSERT_TRUE(m_processor->process());
    std::multiset<std::string> lines;
    for (const WrittenLine& line : writtenLines(derived)) {
        // The middles of the banks are at x = 45, which a double holds exactly, so the vertices
        // can be compared without a tolerance.
        if (line.vertices == Vertices{{45, 0}, {45, 10}}) {
            lines.insert("midpoint link");
            continue;
        }
        lines.insert("centre line");
        // One vertex for each pair of samples, halfway between y = 0 and y = 10.
        ASSERT_EQ(line.vertices.size(), 10u);
        for (const auto& v : line.vertices)
            EXPECT_NEAR(v.second, 5.0, 1e-9);
    }
    // Exactly one line of each kind: a second centre line or link would fail too.
    EXPECT_EQ(lines, (std::multiset<std::string>{"centre line", "midpoint link"}));
}

struct ParallelCase {
    const char* name;
    unsigned char style;
    unsigned char upDown;
    double y;
};

TEST_F(DoubleLineProcessorTest, ParallelsAwayFromAndTowardsTheOtherBank)
{
    // The down bank lies at y = 0 and the up bank at y = 10. A distance of 0.5 away from the other
    // bank gives -0.5 and 10.5, towards it 0.5 and 9.5.
    const ParallelCase cases[] = {
        {"down bank, away", DoubleLineProcessor::kParallelAway, DoubleLineProcessor::kParallelOfDown, -0.5},
        {"down bank, towards", DoubleLineProcessor::kParallelTowards, DoubleLineProcessor::kParallelOfDown, 0.5},
        {"up bank, away", DoubleLineProcessor::kParallelAway, DoubleLineProcessor::kParallelOfUp, 10.5},
        {"up bank, towards", DoubleLineProcessor::kParallelTowards, DoubleLineProcessor::kParallelOfUp, 9.5},
    };
    for (const ParallelCase& c : cases) {
        SCOPED_TRACE(c.name);
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
        m_processor->reset();
        // The up bank runs against the down bank, as the banks of an outline do.
        m_processor->setSourceDataStore(banks({"MULTILINESTRING((0 0,40 0,90 0),(90 10,0 10))"}));
        DataStore* derived = emptyLayer("derived", Vel::Geometries::GeometryType_LineString);
        m_processor->setProcessLineDataStore(derived);
        // The style holds no kResample, so parallels are drawn from the banks themselves, unlike
        // rungs and centre lines.
        m_processor->setProcessStyle(c.style);
        m_processor->setParallelUpDown(c.upDown);
        m_processor->setParallelDistance(0.5);
        ASSERT_TRUE(m_processor->process());
        const std::vector<WrittenLine> lines = writtenLines(derived);
        ASSERT_EQ(lines.size(), 1u);
        // The down bank has an extra vertex at x = 40 on its straight run, which must not appear
        // in the parallel.
        ASSERT_EQ(lines[0].vertices.size(), 2u);
        for (const auto& v : lines[0].vertices)
            EXPECT_NEAR(v.second, c.y, 1e-9);
    }
}

TEST_F(DoubleLineProcessorTest, NothingToDoIsRefused)
{
    // First there is no source at all; then there is one, but still no style and no output layer.
    EXPECT_FALSE(m_processor->process());
    m_processor->setSourceDataStore(banks({"MULTILINESTRING((0 0,90 0),(0 10,90 10))"}));
    EXPECT_FALSE(m_processor->process());
}

} // namespace
