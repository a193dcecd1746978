#include "../RefineOpsTestSupport.h"

#include <RefineOps/LineEdit/LineStringSmoothing.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/LineString.h>
#include <RefineKernel/LineShape/LineStringSmooth.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineKernel::LineStringSmooth;
using Vel::RefineOps::KernelPtr;
using Vel::RefineOps::LineStringSmoothing;

// The kernel's line for one line on its own, with the operator's settings.
std::string lineSmoothAlone(const std::string& line, double rate, Vel::RefineKernel::LineStringSmoothStyle style)
{
    KernelPtr<LineStringSmooth> kernel(LineStringSmooth::create());
    kernel->setSmoothStyle(style);
    kernel->setSmoothRate(rate);
    GeometryPtr geometry = wkt(line);
    kernel->setLineString(static_cast<Geometries::LineString*>(geometry.get()));
    kernel->process();
    return wktOf(kernel->getSmoothedLineString());
}

// A ring's WKT as a line's.
std::string lineSmoothAsLine(const std::string& text)
{
    return text.compare(0, 10, "LINEARRING") == 0 ? "LINESTRING" + text.substr(10) : text;
}

// Whether two lines run the same course, in either direction.
bool lineSmoothSameCourse(const std::string& a, const std::string& b)
{
    GeosSession geos;
    GEOSGeometry* ga = geos.read(a);
    GEOSGeometry* gb = geos.read(b);
    const bool same = ga != nullptr && gb != nullptr && GEOSEquals_r(geos.context, ga, gb) == 1;
    GEOSGeom_destroy_r(geos.context, ga);
    GEOSGeom_destroy_r(geos.context, gb);
    return same;
}

class LineStringSmoothingTest : public RefineOpsFolderTest {
public:
    LineStringSmoothingTest() : RefineOpsFolderTest("refineops-linesmooth") {}

    DataStore* layer(const std::string& name, Geometries::GeometryType type, const std::vector<std::string>& wkts)
    {
        std::vector<TextRow> rows;
        for (std::size_t i = 0; i < wkts.size(); ++i)
            rows.push_back({wkts[i], {name + std::to_string(i), "k" + std::to_string(i)}});
        return textLayer(name, type, {"NAME", "KIND"}, rows);
    }

    static KernelPtr<LineStringSmoothing> smoothing()
    {
        KernelPtr<LineStringSmoothing> op(LineStringSmoothing::create());
        op->setSmoothStyle(1);
        op->setSmoothRate(1);
        return op;
    }
};

// Three line layers and one result layer: every feature lands in it, each
// line smoothed as the kernel smooths it alone, NAME and KIND kept.
TEST_F(LineStringSmoothingTest, ThreeSourcesIntoOneResult)
{
    const std::vector<std::vector<std::string>> lines = {
        {"LINESTRING (0 0, 10 0, 10 10)", "LINESTRING (20 0, 30 5, 40 0)"},
        {"LINESTRING (0 20, 5 30, 10 20)"},
        {"LINESTRING (50 0, 60 10, 70 0, 80 10)"}};
    auto op = smoothing();
    std::vector<DataStore*> sources;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        sources.push_back(layer("l" + std::to_string(i), Geometries::GeometryType_LineString, lines[i]));
        op->addSourceLayer(sources.back());
    }
    DataStore* out = emptyLike(sources[0], m_folder + "/out.shp");
    op->addOutputLayer(out);
    ASSERT_TRUE(op->process()) << LastError::text();
    std::set<std::string> expected;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t k = 0; k < lines[i].size(); ++k)
            expected.insert("l" + std::to_string(i) + std::to_string(k) + " "
                            + lineSmoothAlone(lines[i][k], 1, Vel::RefineKernel::ErasedCape));
    std::set<std::string> written;
    const int name = out->GetFeatureSchema()->GetFieldIndex("NAME");
    out->ResetReading();
    while (Feature* feature = out->GetNextFeature()) {
        written.insert(std::string(feature->Attributemap().at(name).toString()) + " " + wktOf(feature->GetGeometry()));
        Feature::DestroyFeature(feature);
    }
    EXPECT_EQ(written, expected);
}

// Every ring of a polygon and every part of a multi-line is smoothed on
// its own; a multipoint passes unchanged and takes an id of the result
// layer.
TEST_F(LineStringSmoothingTest, PartsAndRingsOnTheirOwnPointsUnchanged)
{
    struct Case {
        const char* name;
        Geometries::GeometryType type;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"polygon with a hole", Geometries::GeometryType_Polygon,
         "POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (5 5, 5 15, 15 15, 15 5, 5 5))"},
        {"multi-line", Geometries::GeometryType_MultiLineString,
         "MULTILINESTRING ((0 0, 10 0, 10 10), (20 0, 30 10, 40 0))"},
    };
    std::vector<DataStore*> sources;
    auto op = smoothing();
    std::vector<DataStore*> outs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        DataStore* source = layer("s" + std::to_string(i), cases[i].type, {cases[i].input});
        sources.push_back(source);
        op->addSourceLayer(source);
        outs.push_back(emptyLike(source, m_folder + "/out" + std::to_string(i) + ".shp"));
        op->addOutputLayer(outs.back());
    }
    // The first feature has no geometry and is dropped: the multipoint's
    // copy takes id 0 of the result layer, not its own id 1.
    DataStore* points = layer("points", Geometries::GeometryType_MultiPoint, {"", "MULTIPOINT ((1 1), (2 5), (7 3))"});
    op->addSourceLayer(points);
    DataStore* pointsOut = textLayer("points_out", Geometries::GeometryType_MultiPoint, {"NAME", "KIND"}, {});
    op->addOutputLayer(pointsOut);
    ASSERT_TRUE(op->process()) << LastError::text();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const StoreContent content = contentOf(outs[i]);
        ASSERT_EQ(content.geometries.size(), 1u);
        GeometryPtr written = wkt(content.geometries.begin()->second);
        Geometries::GeoVectorT<const Geometries::LineString*> parts;
        Vel::Algorithm::GeometryUtil::getLineString(written.get(), parts);
        // The parts as the source layer gives them (rings in its
        // orientation), each smoothed alone.
        GeometryPtr read = wkt(contentOf(sources[i]).geometries.begin()->second);
        Geometries::GeoVectorT<const Geometries::LineString*> inputs;
        Vel::Algorithm::GeometryUtil::getLineString(read.get(), inputs);
        ASSERT_EQ(parts.size(), 2u);
        ASSERT_EQ(inputs.size(), 2u);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const std::string got = lineSmoothAsLine(wktOf(parts[k]));
            const std::string input = lineSmoothAsLine(wktOf(inputs[k]));
            EXPECT_TRUE(lineSmoothSameCourse(got, lineSmoothAlone(input, 1, Vel::RefineKernel::ErasedCape)))
                << "part " << k << ": " << got;
            EXPECT_FALSE(lineSmoothSameCourse(got, input)) << "part " << k << " not smoothed";
        }
    }
    const StoreContent content = contentOf(pointsOut);
    ASSERT_EQ(content.geometries.size(), 1u);
    EXPECT_EQ(content.geometries.begin()->first, 0);
    EXPECT_EQ(content.geometries.begin()->second, wktOf(wkt("MULTIPOINT ((1 1), (2 5), (7 3))").get()));
    EXPECT_EQ(featureKeysOf(pointsOut, {"NAME"}), (std::multiset<std::string>{"|points1"}));
}

// A result layer whose fields stand in another order than the source's
// gets every value in its own field.
TEST_F(LineStringSmoothingTest, ValuesTravelByFieldName)
{
    DataStore* source = layer("named", Geometries::GeometryType_LineString, {"LINESTRING (0 0, 10 0, 10 10)"});
    DataStore* out = textLayer("swapped", Geometries::GeometryType_LineString, {"KIND", "EXTRA", "NAME"}, {});
    auto op = smoothing();
    op->addSourceLayer(source);
    op->addOutputLayer(out);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(featureKeysOf(out, {"NAME", "KIND", "EXTRA"}), (std::multiset<std::string>{"|named0|k0|"}));
}

TEST_F(LineStringSmoothingTest, StyleOutsideTheTableIsIgnored)
{
    auto op = smoothing();
    op->setSmoothStyle(9);
    op->setSmoothStyle(11);
    EXPECT_EQ(op->getKernel()->getSmoothStyle(), Vel::RefineKernel::ErasedCapeTension);
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("source layer"), std::string::npos);
}

// A result layer that refuses features: process fails with the reason and
// the staged output is abandoned untouched.
TEST_F(LineStringSmoothingTest, RefusedOutputFailsTheRun)
{
    DataStore* source = layer("lines", Geometries::GeometryType_LineString, {"LINESTRING (0 0, 10 0, 10 10)"});
    RefusedRun run;
    stageRefusedRun(source, "lines", "smoothed", run);
    {
        auto op = smoothing();
        op->addSourceLayer(source);
        op->addOutputLayer(run.refusing);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("line smoothing"), std::string::npos) << LastError::text();
    }
    abandonRefusedRun(run);
}

} // namespace
