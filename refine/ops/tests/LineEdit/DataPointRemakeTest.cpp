/*
 * Snaps points and multipoints onto a standard line and compares the written coordinates with
 * expected ones, once per process mode. The fixture's helper builds the layers, runs the operator
 * and collects both result layers into one map keyed by NAME, which the first test parses back
 * into coordinates. A second test sets up operators that must refuse to run and checks the reason
 * and the empty result.
 */
#include "LineEditTestSupport.h"

#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>

#include <RefineOps/LineEdit/DataPointRemake.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DataPointRemake;
using Vel::StoreCore::LastError;

class DataPointRemakeTest : public RefineOpsFolderTest {
public:
    DataPointRemakeTest() : RefineOpsFolderTest("refineops-point-remake") {}

    // The standard line runs from (0 0) to (100 0) with one inner vertex
    // at (48 0); the points of a point layer and of a multipoint layer are
    // remade against it and the written WKTs of both results returned by
    // NAME.
    std::map<std::string, std::string> remade(const std::vector<TextRow>& points,
                                              const std::vector<TextRow>& multipoints, double buffer, char mode,
                                              bool& ok)
    {
        DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 48 0, 100 0)"});
        // Operate and result layers are paired by position: results[i] receives what is remade
        // from operate[i].
        std::vector<DataStore*> operate = {
            textLayer("points", Vel::Geometries::GeometryType_Point, {"NAME"}, points),
            textLayer("multipoints", Vel::Geometries::GeometryType_MultiPoint, {"NAME"}, multipoints)};
        // A shapefile made like a multipoint layer would take points only.
        std::vector<DataStore*> results = {
            emptyLike(operate[0], m_data + "/result.shp"),
            textLayer("multiresult", Vel::Geometries::GeometryType_MultiPoint, {"NAME"}, {})};
        DataPointRemake* op = DataPointRemake::create();
        op->addStandardDataStore(roads);
        for (std::size_t i = 0; i < operate.size(); ++i) {
            op->addOperateDataStore(operate[i]);
            op->addResOperateDataStore(results[i]);
            // Reading starts at the layer's beginning whatever read it before.
            Feature::DestroyFeature(operate[i]->GetNextFeature());
        }
        op->setBufferDis(buffer);
        op->setProcessMode(mode);
        // The outcome goes back through ok because gtest's fatal assertions cannot be used in a
        // function that returns a value.
        ok = op->process();
        DataPointRemake::destroy(op);
        std::map<std::string, std::string> byName;
        // Both results go into one map, so a name used in both layers would overwrite the earlier
        // entry. Rows need distinct names.
        for (DataStore* result : results) {
            result->ResetReading();
            const int name = result->GetFeatureSchema()->GetFieldIndex("NAME");
            while (Feature* feature = result->GetNextFeature()) {
                // A feature without a NAME value is filed under the empty string instead of
                // passing a null pointer to std::string.
                const char* text = feature->Attributemap().find(name) ? feature->Attributemap().at(name).toString()
                                                                      : nullptr;
                byName[text != nullptr ? text : ""] = wktOf(feature->GetGeometry());
                // Name and WKT are already held as strings in the map, so the feature can go.
                Feature::DestroyFeature(feature);
            }
        }
        return byName;
    }
};

// The buffer measures the distance to the line, not to the vertex chosen. In mode 2 the point (20
// 1) is 1 away from the line and therefore in reach, yet it moves to (0 0), about 20 away. The
// point (45 2) goes to (45 0) in mode 1 and to (48 0) in mode 2. One point out of reach, such as
// (60 30), drops its whole multipoint.
TEST_F(DataPointRemakeTest, PointsInReachGoOntoTheLineAndTheOthersAreLeftOut)
{
    const std::vector<TextRow> points = {{"POINT (45 2)", {"near"}}, {"POINT (40 9)", {"far"}}};
    const std::vector<TextRow> multipoints = {{"MULTIPOINT ((20 1), (60 -1))", {"both"}},
                                              {"MULTIPOINT ((20 1), (60 30))", {"one unreachable"}}};
    struct Case {
        const char* name;
        char mode;
        std::map<std::string, Vertices> expected;
    };
    for (const Case& c : std::vector<Case>{
             {"nearest point", 1, {{"near", {{45, 0}}}, {"both", {{20, 0}, {60, 0}}}}},
                  {"nearest vertex", 2, {{"near", {{48, 0}}}, {"both", {{0, 0}, {48, 0}}}}}}) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        const std::map<std::string, std::string> written = remade(points, multipoints, 5, c.mode, ok);
        ASSERT_TRUE(ok) << LastError::text();
        // Coordinates are compared instead of text, so the way the WKT is formatted does not
        // matter. A geometry of another type leaves an empty list and fails the comparison.
        std::map<std::string, Vertices> got;
        for (const auto& entry : written) {
            GeometryPtr g = wkt(entry.second);
            Vertices v;
            if (auto* point = dynamic_cast<const Vel::Geometries::Point*>(g.get()))
                v.emplace_back(point->getX(), point->getY());
            else if (auto* multi = dynamic_cast<const Vel::Geometries::MultiPoint*>(g.get()))
                for (std::uint64_t k = 0; k < multi->getCount(); ++k)
                    v.emplace_back(multi->getPoint(k).getX(), multi->getPoint(k).getY());
            got[entry.first] = v;
        }
        // Comparing whole maps also proves that "far" and "one unreachable" are absent, since an
        // extra key would make them differ.
        EXPECT_EQ(got, c.expected);
        // The next pass creates layers under the same names, so the stores are released first and
        // the folder is then emptied.
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
    }
}

TEST_F(DataPointRemakeTest, RunsThatCouldWriteNothingRightAreRefused)
{
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 100 0)"});
    DataStore* operate = textLayer("points", Vel::Geometries::GeometryType_Point, {"NAME"}, {{"POINT (40 2)", {"a"}}});
    DataStore* other = textLayer("other", Vel::Geometries::GeometryType_Point, {"NAME"}, {{"POINT (50 2)", {"b"}}});
    DataStore* result = emptyLike(operate, m_data + "/result.shp");
    struct Case {
        const char* name;
        double buffer;
        bool secondOperate;
        const char* reason;
    };
    // The second case has a valid buffer, which leaves the missing second result layer as the
    // cause of the refusal.
    for (const Case& c : std::vector<Case>{{"buffer 0", 0, false, "buffer distance"},
                                           {"two operate layers, one result", 5, true, "result operate layers"}}) {
        SCOPED_TRACE(c.name);
        DataPointRemake* op = DataPointRemake::create();
        op->addStandardDataStore(roads);
        op->addOperateDataStore(operate);
        if (c.secondOperate)
            op->addOperateDataStore(other);
        op->addResOperateDataStore(result);
        op->setBufferDis(c.buffer);
        EXPECT_FALSE(op->process());
        // Matching the reason keeps a run that failed for some other cause from passing as the
        // expected refusal.
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
        DataPointRemake::destroy(op);
    }
    EXPECT_TRUE(contentOf(result).geometries.empty());
}

} // namespace
