/*
 * Tests the correction of line corners that are almost right angles. Every operation comes from
 * makeOp(), with 90 degrees as the target and 10 degrees of tolerance, and the written corners are
 * checked by their cosine, which is 0 for a right angle. The tests cover how source layers are
 * matched with result layers, lines with several parts, a run without layers and a result layer
 * that cannot be written.
 */
#include "LineEditTestSupport.h"

#include <RefineOps/LineEdit/DataLineStringAngleRevise.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DataLineStringAngleRevise;
using Vel::StoreCore::LastError;

constexpr double kAngleReviseTestPi = 3.14159265358979323846;
// A corner of about 93 degrees at (10 0).
const char* const kAngleReviseNearRight = "LINESTRING (0 0, 10 0, 10.5 10)";

// The cosine of the corner at vertex k.
double angleReviseCornerCosine(const Vertices& v, std::size_t k)
{
    // Needs a vertex on both sides of k and neither of them equal to it, as the lengths are
    // divisors. For the near-right line at k = 1 the arms are (-10, 0) and (0.5, 10), which gives
    // -5 / (10 * 10.01), about -0.05 or 93 degrees.
    const double ax = v[k - 1].first - v[k].first, ay = v[k - 1].second - v[k].second;
    const double bx = v[k + 1].first - v[k].first, by = v[k + 1].second - v[k].second;
    return (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
}

class DataLineStringAngleReviseTest : public RefineOpsFolderTest {
public:
    DataLineStringAngleReviseTest() : RefineOpsFolderTest("refineops-anglerevise") {}

    DataLineStringAngleRevise* makeOp()
    {
        DataLineStringAngleRevise* op = DataLineStringAngleRevise::create();
        // Both angles are in radians. The corners used here are about 3 degrees off, well inside
        // the tolerance. The caller has to destroy the operation.
        op->setAngleReference(kAngleReviseTestPi / 2);
        op->setAngleEpsilon(10 * kAngleReviseTestPi / 180);
        return op;
    }
};

TEST_F(DataLineStringAngleReviseTest, ResultsPairWithSourcesUpToTheShorterListOrAllIntoOne)
{
    std::vector<DataStore*> sources;
    // The lines get the codes 0, 10 and 20, which show later from which source a written line
    // came.
    for (int k = 0; k < 3; ++k)
        sources.push_back(lineLayer("s" + std::to_string(k), {kAngleReviseNearRight}, 10 * k));
    struct Case {
        std::size_t results;
        std::vector<std::vector<int>> codes;
    };
    // With two results the first two sources are paired with them and the third is not written. A
    // single result takes the lines of all three.
    for (const Case& c : std::vector<Case>{{2, {{0}, {10}}}, {1, {{0, 10, 20}}}}) {
        SCOPED_TRACE(c.results);
        std::vector<DataStore*> results;
        std::vector<DataStore*> errors;
        DataLineStringAngleRevise* op = makeOp();
        for (DataStore* source : sources)
            op->addSourceLayer(source);
        for (std::size_t k = 0; k < c.results; ++k) {
            // Both cases write into the same folder, so the file names carry the case and the
            // position.
            const std::string tag = std::to_string(c.results) + "-" + std::to_string(k);
            results.push_back(emptyLike(sources[0], m_data + "/r" + tag + ".shp"));
            errors.push_back(emptyLike(sources[0], m_data + "/e" + tag + ".shp"));
            op->addDstLayer(results.back());
            op->addDstErrLayer(errors.back());
        }
        ASSERT_TRUE(op->process()) << LastError::text();
        DataLineStringAngleRevise::destroy(op);
        for (std::size_t k = 0; k < c.results; ++k) {
            std::vector<int> codes;
            for (const WrittenLine& line : writtenLines(results[k])) {
                codes.push_back(line.code);
                // Checked before the cosine, which reads the vertices 0 to 2.
                ASSERT_EQ(line.vertices.size(), 3u);
                EXPECT_NEAR(angleReviseCornerCosine(line.vertices, 1), 0, 1e-9);
            }
            std::sort(codes.begin(), codes.end());
            EXPECT_EQ(codes, c.codes[k]);
            // Every corner could be corrected, so nothing may end up in the error layers.
            EXPECT_TRUE(contentOf(errors[k]).geometries.empty());
            EXPECT_TRUE(results[k]->GetUpdateSpatialIndex());
            EXPECT_TRUE(errors[k]->GetUpdateSpatialIndex());
        }
    }
}

TEST_F(DataLineStringAngleReviseTest, EveryPartOfAMultiLineIsRevisedOnItsOwn)
{
    DataStore* source =
        lineLayer("multi", {"MULTILINESTRING ((0 0, 10 0, 10.5 10), (50 0, 60 0, 59.4 10))"});
    // No error layer is added in this test, so the run must also succeed without one.
    DataStore* result = emptyLike(source, m_data + "/r.shp");
    DataLineStringAngleRevise* op = makeOp();
    op->addSourceLayer(source);
    op->addDstLayer(result);
    ASSERT_TRUE(op->process()) << LastError::text();
    DataLineStringAngleRevise::destroy(op);
    const StoreContent content = contentOf(result);
    // The two parts must stay together in one feature and not be written as two lines.
    ASSERT_EQ(content.geometries.size(), 1u);
    GeometryPtr written = wkt(content.geometries.begin()->second);
    const std::vector<const Vel::Geometries::LineString*> parts = linePartsOf(written.get());
    ASSERT_EQ(parts.size(), 2u);
    // The corners start on opposite sides of the target, about 93 degrees in the first part and
    // about 87 in the second, so the correction has to work in both directions.
    for (const Vel::Geometries::LineString* part : parts) {
        const Vertices v = verticesOf(part);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_NEAR(angleReviseCornerCosine(v, 1), 0, 1e-9);
    }
}

TEST_F(DataLineStringAngleReviseTest, ARefusedLineFailsTheRunAndEmptyListsDoNothing)
{
    DataStore* source = lineLayer("s", {kAngleReviseNearRight});
    // Created writable first, since the file must exist before it can be opened for reading only.
    // releaseAll() then closes the layers, which is why source is opened again and its old pointer
    // is not used any more.
    DataStore* made = emptyLike(source, m_data + "/readonly.shp");
    ASSERT_NE(made, nullptr);
    releaseAll();
    source = openShapefile(m_data + "/s.shp");
    DataStore* readOnly = openShapefile(m_data + "/readonly.shp", false);
    ASSERT_NE(readOnly, nullptr);
    DataLineStringAngleRevise* op = makeOp();
    // Without any layers there is nothing to do, which counts as success.
    EXPECT_TRUE(op->process());
    op->addSourceLayer(source);
    op->addDstLayer(readOnly);
    EXPECT_FALSE(op->process());
    // The message must contain the name of the layer that refused the line.
    EXPECT_NE(LastError::text().find("readonly"), std::string::npos) << LastError::text();
    DataLineStringAngleRevise::destroy(op);
}

} // namespace
