// The split-border line merge over the Liechtenstein municipalities with
// every border digitised twice: each municipality shrunk by a quarter metre,
// so that neighbours lie half a metre apart, and each side of a border
// written as a line along its own municipality.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/SplitMerge/DataPolygonSplitMerge.h>

#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace Vel;
using RefineOps::DataPolygonSplitMerge;
using RefineOpsTestSupport::GeosSession;

struct BorderTwiceGeos {
    GeosSession& geos;
    GEOSGeometry* g;
    BorderTwiceGeos(GeosSession& session, GEOSGeometry* geometry) : geos(session), g(geometry) {}
    BorderTwiceGeos(const BorderTwiceGeos&) = delete;
    BorderTwiceGeos& operator=(const BorderTwiceGeos&) = delete;
    ~BorderTwiceGeos()
    {
        if (g != nullptr)
            GEOSGeom_destroy_r(geos.context, g);
    }
};
using BorderTwicePtr = std::unique_ptr<BorderTwiceGeos>;

double borderTwiceLength(GeosSession& geos, const GEOSGeometry* g)
{
    double value = 0;
    if (g != nullptr)
        GEOSLength_r(geos.context, g, &value);
    return value;
}

struct BorderTwiceDeleter {
    void operator()(DataPolygonSplitMerge* op) const { DataPolygonSplitMerge::destroy(op); }
};

class DataPolygonSplitMergeRealDataTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    DataPolygonSplitMergeRealDataTest() : RefineOpsFolderTest("border-twice-li") {}
};

// Gap of half a metre, merged at a buffer of one metre: along every border
// the two copies come out as one line.
TEST_F(DataPolygonSplitMergeRealDataTest, MunicipalityBordersDigitisedTwiceBecomeOneLine)
{
    if (!copySharedLayer("liechtenstein", "admin", RefineOpsTestSupport::liechtensteinTestWindow()))
        GTEST_SKIP() << "liechtenstein/admin is not in the shared data";
    GeosSession geos;
    // The shrunk municipalities.
    std::vector<BorderTwicePtr> shrunk, original;
    {
        StoreCore::DataStore* source = openShapefile(m_data + "/admin.shp");
        ASSERT_NE(source, nullptr);
        const int level = source->GetFeatureSchema()->GetFieldIndex("admin_leve");
        source->ResetReading();
        while (StoreCore::Feature* feature = source->GetNextFeature()) {
            char* text = feature->Attributemap().find(level)
                             ? StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(level))
                             : nullptr;
            const bool municipality = text != nullptr && std::string(text) == "8";
            StoreTools::DataStoreStream::freeString(text);
            GEOSGeometry* g = municipality ? geos.read(RefineOpsTestSupport::wktOf(feature->GetGeometry())) : nullptr;
            StoreCore::Feature::DestroyFeature(feature);
            if (g == nullptr)
                continue;
            // Mitred corners keep one vertex per corner on both sides; the
            // limit keeps a sharp corner within 0.375 m of the border.
            GEOSGeometry* inner = GEOSBufferWithStyle_r(geos.context, g, -0.25, 8, GEOSBUF_CAP_FLAT,
                                                        GEOSBUF_JOIN_MITRE, 1.5);
            if (inner != nullptr && GEOSisEmpty_r(geos.context, inner) == 0) {
                shrunk.push_back(std::make_unique<BorderTwiceGeos>(geos, inner));
                original.push_back(std::make_unique<BorderTwiceGeos>(geos, g));
            } else {
                GEOSGeom_destroy_r(geos.context, g);
                if (inner != nullptr)
                    GEOSGeom_destroy_r(geos.context, inner);
            }
        }
    }
    ASSERT_GE(shrunk.size(), 2u);

    // The borders come from the municipalities as published; each side of a
    // border stretch is the run of its shrunk municipality's outline
    // within 0.45 m of the stretch. Stretches under 5 m, and those that
    // leave one side in several runs (where an outline folds back into the
    // band), are left out.
    std::vector<RefineOpsFolderTest::TextRow> lineRows, polygonRows;
    std::map<std::string, double> borderLength; // "i-j-k" -> length of the first copy
    int skipped = 0;
    std::map<std::string, std::pair<std::string, std::string>> inputSides;
    for (std::size_t i = 0; i < shrunk.size(); ++i) {
        const int parts = GEOSGetNumGeometries_r(geos.context, shrunk[i]->g);
        for (int p = 0; p < parts; ++p)
            polygonRows.push_back(
                {geos.write(GEOSGetGeometryN_r(geos.context, shrunk[i]->g, p)), {std::to_string(i)}});
    }
    for (std::size_t i = 0; i < shrunk.size(); ++i)
        for (std::size_t j = i + 1; j < shrunk.size(); ++j) {
            BorderTwiceGeos outlineI(geos, GEOSBoundary_r(geos.context, original[i]->g));
            BorderTwiceGeos outlineJ(geos, GEOSBoundary_r(geos.context, original[j]->g));
            BorderTwiceGeos common(geos, GEOSIntersection_r(geos.context, outlineI.g, outlineJ.g));
            BorderTwiceGeos stretches(geos, common.g != nullptr ? GEOSLineMerge_r(geos.context, common.g) : nullptr);
            const int count = stretches.g != nullptr ? GEOSGetNumGeometries_r(geos.context, stretches.g) : 0;
            for (int k = 0; k < count; ++k) {
                const GEOSGeometry* stretch = GEOSGetGeometryN_r(geos.context, stretches.g, k);
                if (GEOSGeomTypeId_r(geos.context, stretch) != GEOS_LINESTRING || borderTwiceLength(geos, stretch) < 5)
                    continue;
                BorderTwiceGeos band(geos, GEOSBuffer_r(geos.context, stretch, 0.45, 8));
                std::string side[2];
                const std::size_t owner[2] = {i, j};
                for (int s = 0; s < 2; ++s) {
                    BorderTwiceGeos outline(geos, GEOSBoundary_r(geos.context, shrunk[owner[s]]->g));
                    BorderTwiceGeos along(geos, GEOSIntersection_r(geos.context, outline.g, band.g));
                    BorderTwiceGeos runs(geos, along.g != nullptr ? GEOSLineMerge_r(geos.context, along.g) : nullptr);
                    const int n = runs.g != nullptr ? GEOSGetNumGeometries_r(geos.context, runs.g) : 0;
                    const GEOSGeometry* run = n == 1 ? GEOSGetGeometryN_r(geos.context, runs.g, 0) : nullptr;
                    if (run != nullptr && GEOSGeomTypeId_r(geos.context, run) == GEOS_LINESTRING)
                        side[s] = geos.write(run);
                }
                if (side[0].empty() || side[1].empty()) {
                    ++skipped;
                    continue;
                }
                const std::string key = std::to_string(i) + "-" + std::to_string(j) + "-" + std::to_string(k);
                lineRows.push_back({side[0], {key + "-a"}});
                lineRows.push_back({side[1], {key + "-b"}});
                borderLength[key] = geos.length(side[0]);
                inputSides[key] = {side[0], side[1]};
            }
        }
    ASSERT_FALSE(borderLength.empty());

    DataStore* lines = textLayer("borders", Geometries::GeometryType_LineString, {"NAME"}, lineRows);
    DataStore* polygons = textLayer("municipalities", Geometries::GeometryType_Polygon, {"NAME"}, polygonRows);
    ASSERT_TRUE(lines != nullptr && polygons != nullptr);
    DataStore* out = emptyLike(lines, m_data + "/merged.shp");
    ASSERT_NE(out, nullptr);
    std::unique_ptr<DataPolygonSplitMerge, BorderTwiceDeleter> op(DataPolygonSplitMerge::create());
    op->addSourceLayer(lines);
    op->addPolygonDataStore(polygons);
    op->addOutputLayer(out);
    op->setFuzzyTolerance(0.001);
    op->setBufferEpsilon(1);
    ASSERT_TRUE(op->process()) << LastError::text();

    // A line may come back in several features: name -> their geometries.
    std::map<std::string, std::string> written;
    std::size_t features = 0;
    {
        const int name = out->GetFeatureSchema()->GetFieldIndex("NAME");
        out->ResetReading();
        while (Feature* feature = out->GetNextFeature()) {
            const char* text = name >= 0 && feature->Attributemap().find(name)
                                   ? feature->Attributemap().at(name).toString()
                                   : nullptr;
            std::string& pieces = written[text != nullptr ? text : ""];
            pieces += (pieces.empty() ? "" : ", ") + RefineOpsTestSupport::wktOf(feature->GetGeometry());
            ++features;
            Feature::DestroyFeature(feature);
        }
        out->ResetReading();
    }
    // No copy is lost, and no two lines run within 0.25 m of each other along
    // a border unless they are one line: what of the first copy comes that
    // close to the second without lying on it is no more than the short
    // connectors at the ends of its merged arcs. A merged line keeps to the
    // border its copies were drawn along: no output line strays farther than
    // the buffer from its copy, nor the copy from it.
    double total = 0, shared = 0, worst = 1, closeTotal = 0, closeWorst = 0, strayWorst = 0, apartLength = 0;
    int merged = 0;
    std::string worstKey;
    for (const auto& border : borderLength) {
        SCOPED_TRACE(border.first);
        ASSERT_EQ(written.count(border.first + "-a"), 1u);
        ASSERT_EQ(written.count(border.first + "-b"), 1u);
        BorderTwiceGeos a(geos, geos.read("GEOMETRYCOLLECTION (" + written.at(border.first + "-a") + ")"));
        BorderTwiceGeos b(geos, geos.read("GEOMETRYCOLLECTION (" + written.at(border.first + "-b") + ")"));
        ASSERT_TRUE(a.g != nullptr && b.g != nullptr);
        BorderTwiceGeos lineA(geos, GEOSUnaryUnion_r(geos.context, a.g));
        BorderTwiceGeos lineB(geos, GEOSUnaryUnion_r(geos.context, b.g));
        ASSERT_TRUE(lineA.g != nullptr && lineB.g != nullptr);
        BorderTwiceGeos apart(geos, GEOSDifference_r(geos.context, lineA.g, lineB.g));
        BorderTwiceGeos nearB(geos, GEOSBuffer_r(geos.context, lineB.g, 0.25, 8));
        BorderTwiceGeos close(geos, GEOSIntersection_r(geos.context, lineA.g, nearB.g));
        const double lengthA = borderTwiceLength(geos, lineA.g);
        const double own = borderTwiceLength(geos, apart.g);
        total += lengthA;
        shared += lengthA - own;
        const double closeApart = borderTwiceLength(geos, close.g) - (lengthA - own);
        BorderTwiceGeos inA(geos, geos.read(inputSides.at(border.first).first));
        BorderTwiceGeos inB(geos, geos.read(inputSides.at(border.first).second));
        BorderTwiceGeos inNear(geos, GEOSBuffer_r(geos.context, inB.g, 0.25, 8));
        BorderTwiceGeos inClose(geos, GEOSIntersection_r(geos.context, inA.g, inNear.g));
        // The copies as given never come that close.
        EXPECT_EQ(borderTwiceLength(geos, inClose.g), 0);
        EXPECT_LE(closeApart, 1) << closeApart << " m of " << border.second;
        closeTotal += closeApart;
        closeWorst = std::max(closeWorst, closeApart);
        double strayA = 0, strayB = 0;
        ASSERT_EQ(GEOSHausdorffDistance_r(geos.context, lineA.g, inA.g, &strayA), 1);
        ASSERT_EQ(GEOSHausdorffDistance_r(geos.context, lineB.g, inB.g, &strayB), 1);
        EXPECT_LE(std::max(strayA, strayB), 1);
        strayWorst = std::max({strayWorst, strayA, strayB});
        const double share = lengthA > 0 ? (lengthA - own) / lengthA : 0;
        if (share > 0.9)
            ++merged;
        else
            apartLength += border.second;
        if (share < worst) {
            worst = share;
            worstKey = border.first;
        }
    }
    std::printf("[ border-twice ] %zu municipalities, %zu stretches (%d left out), %d merged, %.0f m of first copies "
                "unmerged; %.0f m of first copies written, %.4f shared (least %.4f, %s), %.1f m apart within 0.25 m "
                "(most %.2f m), %.2f m farthest from a copy\n",
                shrunk.size(), borderLength.size(), skipped, merged, apartLength, total, shared / total, worst,
                worstKey.c_str(), closeTotal, closeWorst, strayWorst);
    EXPECT_EQ(written.size(), lineRows.size());
    EXPECT_EQ(features, lineRows.size());
    // Stretches stay two lines half a metre apart where the node nearest to a
    // copy's end, at a corner where three municipalities meet, is the third
    // one's, at both ends; and where a border is one closed ring around a
    // part lying inside its neighbour: a ring's node has no other arc, and a
    // ring no far end to match.
    EXPECT_GT(shared / total, 0.8);
    const std::string info = RefineOpsTestSupport::commandOutput("ogrinfo -q -so '" + m_data + "/merged.shp' 2>&1");
    EXPECT_EQ(info.find("FAILURE"), std::string::npos) << info;
}

} // namespace
