// The Liechtenstein water: the 20 "natural = water" land-use polygons as
// lakes and river polygons, the canals, ditches and drains cut against
// them, the waterways' codes revised in them, and the water polygons
// segmented with 10 m buffers of the streams as narrow surfaces.

#include "RiverOpsTestSupport.h"
#include "../../src/support/StoreHelpers.h"

#include <CartoOps/river/BranchRiverSegment.h>
#include <CartoOps/river/DeleteChannel.h>
#include <CartoOps/river/RiverAttributeRevise.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::BranchRiverSegment;
using Vel::CartoKernel::DeleteChannel;
using Vel::CartoKernel::RiverAttributeRevise;

#ifdef VEL_TEST_HAVE_GEOS
// Sets up the two layers the tests share: the waterways as delivered, and the water polygons
// picked out of the land use. The tests compute reference lengths and areas with GEOS and hold the
// operators' output against them, so the class is compiled only where GEOS is available.
class WaterSurfaceRealDataTest : public RiverOpsTest {
protected:
    void SetUp() override
    {
        RiverOpsTest::SetUp();
        // A fatal failure inside the base SetUp returns only from that function; without this test
        // the set-up would go on with a half-prepared fixture.
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_waterways = realLayer("liechtenstein", "waterways");
        DataStore* landuse = realLayer("liechtenstein", "landuse");
        if (m_waterways == nullptr || landuse == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
        m_lakes = waterCopy(landuse, "lakes", "natural", {"water"});
        ASSERT_NE(m_lakes, nullptr);
        // Pins the data set: with another number of water polygons the tests would be measuring
        // different ground.
        ASSERT_EQ(featureCountOf(m_lakes), 20u);
    }

    // Gives a field's value as text, and an empty text when the schema, the field or the value is
    // missing. The order of the tests matters: at() is reached only for a key that find() has
    // confirmed.
    static std::string waterText(Feature* feature, const char* field)
    {
        const int key = feature->GetFeatureSchema() != nullptr ? feature->GetFeatureSchema()->GetFieldIndex(field) : -1;
        const AttributeMap& values = feature->Attributemap();
        return key >= 0 && values.find(key) ? Vel::CartoKernel::variantToText(values.at(key)) : std::string();
    }

    // A shapefile after the source's schema.
    DataStore* waterResult(DataStore* source, const std::string& name)
    {
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            source, (m_folder + "/" + name + ".shp").c_str(), name.c_str(), DatastoreType_SHP, true, false, nullptr);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The source's features whose field holds one of the values.
    DataStore* waterCopy(DataStore* source, const std::string& name, const char* field, std::set<std::string> values)
    {
        // Values are compared as whole text, case included, so "water" does not pick up
        // "waterway". The predicate refers to the local set and therefore must not be used after
        // this call.
        return copyFeaturesWhere(
            source, waterResult(source, name),
            [&](Feature* feature) { return values.count(waterText(feature, field)) != 0; }, true);
    }

    void expectOpensWithOgrinfoAt(const std::string& name)
    {
        // command -v exits with 0 only if the tool is installed. Elsewhere the check is passed
        // over without failing the test.
        if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0)
            return;
        // Opens the file read-only and asks for the summary of its layers; error output is merged
        // in, so a failure message shows what ogrinfo said.
        const std::string info = commandOutput("ogrinfo -ro -so -al '" + m_folder + "/" + name + ".shp' 2>&1");
        EXPECT_NE(info.find("Feature Count"), std::string::npos) << info;
    }

    DataStore* m_waterways = nullptr;
    DataStore* m_lakes = nullptr;
};

// Cuts the same channels twice, once keeping what lies outside the lakes and once what lies
// inside, and compares both with an intersection computed by GEOS.
TEST_F(WaterSurfaceRealDataTest, ChannelsCutOutsideAndInsideTheLakes)
{
    DataStore* channels = waterCopy(m_waterways, "channels", "waterway", {"canal", "ditch", "drain"});
    ASSERT_NE(channels, nullptr);
    // With no channels the inside pass would only compare zero with zero.
    ASSERT_GT(featureCountOf(channels), 0u);
    TopoOpsGeos geos;
    // The lakes are dissolved into one area first, so a stretch of channel in two touching or
    // overlapping polygons is not treated twice.
    GEOSGeometry* lakes = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(m_lakes))));
    GEOSGeometry* input = geos.collect(geos.read(channels));
    const double total = geos.length(input);
    const double inside = geos.length(geos.keep(GEOSIntersection_r(geos.handle, input, lakes)));
    for (bool outside : {true, false}) {
        SCOPED_TRACE(outside ? "outside" : "inside");
        const std::string name = outside ? "outsideParts" : "insideParts";
        DataStore* result = waterResult(channels, name);
        ASSERT_NE(result, nullptr);
        DeleteChannel* op = DeleteChannel::create();
        op->addSourceChannelDataStore(channels);
        op->addSourceLakeDataStore(m_lakes);
        op->addDstChannelDataStore(result);
        op->setOutsideLineString(outside);
        // EXPECT and not ASSERT, so that a failure still reaches destroy() below.
        EXPECT_TRUE(op->selectLineString());
        DeleteChannel::destroy(op);
        GEOSGeometry* kept = geos.collect(geos.read(result));
        const double keptLength = geos.length(kept);
        const double keptInside = geos.length(geos.keep(GEOSIntersection_r(geos.handle, kept, lakes)));
        if (outside) {
            // Example: of 1000 m of channel 200 m lie in lakes. The outside pass must keep 800 m
            // with next to nothing in the lakes, the inside pass 200 m, all of it in them; the
            // tolerance is 1 mm.
            EXPECT_NEAR(keptLength, total - inside, 1e-6 * total);
            EXPECT_LT(keptInside, 1e-6 * total);
        } else {
            EXPECT_NEAR(keptLength, inside, 1e-6 * total);
            // The right length alone could come from the wrong pieces, so the kept lines are also
            // intersected with the lakes.
            EXPECT_NEAR(keptInside, inside, 1e-6 * total);
        }
        expectOpensWithOgrinfoAt(name);
    }
}

// The waterways' codes revised in the water, beside the same run with a
// polygon code that matches nothing: the topology's own rebuild of the
// lines. Every line is covered by its revised features as by its rebuilt
// ones, and its rebuilt features cover all of its ground. A line running
// back over its own segment (the 22.4 m spur of osm_id 2552) keeps that
// segment once: coincident arcs are one arc, whoever owns them. So the
// rebuilt length of a line is the length of its own union.
TEST_F(WaterSurfaceRealDataTest, StreamCodesRevisedInTheWaterKeepEveryLine)
{
    TopoOpsGeos geos;
    // Groups a store's geometries by osm_id, since one source line may come back as several
    // features.
    auto byOsmId = [&](DataStore* store) {
        std::map<std::string, std::vector<GEOSGeometry*> > into;
        std::vector<GEOSGeometry*> geometries = geos.read(store);
        // Counts geometries, not features: it moves on only for a feature that has one. This
        // relies on geos.read() returning them in store order without the empty features: for A,
        // none, C it gives two, and C takes index 1.
        std::size_t i = 0;
        // The geometries were read from the same store just before, so the position goes back to
        // the start for this second reading, and again afterwards for whoever reads next.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr && i < geometries.size())
                into[waterText(feature, "osm_id")].push_back(geometries[i++]);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return into;
    };
    std::map<std::string, std::vector<GEOSGeometry*> > runs[2];
    std::size_t revised = 0;
    for (int run = 0; run < 2; ++run) {
        const std::string name = run == 0 ? "revised" : "rebuilt";
        DataStore* result = waterResult(m_waterways, name);
        ASSERT_NE(result, nullptr);
        RiverAttributeRevise* op = RiverAttributeRevise::create();
        op->setRiverLineLayer(m_waterways);
        op->setRiverPolygonLayer(m_lakes);
        op->setRevisedRiverLineLayer(result);
        op->setRivLineCodeFieldName("waterway");
        op->setRivPolygonCodeFieldName("natural");
        op->setRivLineCodeRevisedValue("stream");
        op->addRiverPolygonCodeValues(run == 0 ? "water" : "none", false);
        op->setRiverLineBuffer(5.0);
        // The arcs are revised first and written out by outPutResult() afterwards; the revised
        // arcs are counted while the operator still exists.
        op->reviseProcess();
        EXPECT_TRUE(op->outPutResult());
        if (run == 0)
            revised = op->getRevisedArcs().size();
        RiverAttributeRevise::destroy(op);
        runs[run] = byOsmId(result);
        expectOpensWithOgrinfoAt(name);
    }
    // Without a single revised arc both runs would do the same work, and their agreement below
    // would say nothing about the revision.
    EXPECT_GT(revised, 0u) << "some stream arcs lie in the water";
    std::map<std::string, std::vector<GEOSGeometry*> > sources = byOsmId(m_waterways);
    double sourceTotal = 0.0;
    double totals[2] = {0.0, 0.0};
    for (const auto& entry : sources) {
        GEOSGeometry* sourceLines = geos.collect(entry.second);
        sourceTotal += geos.length(sourceLines);
        // These checks also protect the lookups below: operator[] would quietly add an empty entry
        // for an id that a run had lost.
        ASSERT_EQ(runs[0].count(entry.first), 1u) << entry.first;
        ASSERT_EQ(runs[1].count(entry.first), 1u) << entry.first;
        GEOSGeometry* revisedLines = geos.collect(runs[0][entry.first]);
        GEOSGeometry* rebuiltLines = geos.collect(runs[1][entry.first]);
        const double rebuilt = geos.length(rebuiltLines);
        totals[0] += geos.length(revisedLines);
        totals[1] += rebuilt;
        EXPECT_NEAR(geos.length(revisedLines), rebuilt, 1e-6 * rebuilt) << entry.first;
        // Equal lengths do not prove equal position. What remains of the rebuilt lines outside a
        // thin buffer of the revised ones is the part the revision dropped; the buffer of 1e-3
        // absorbs rounding at the cut points, where an exact difference would leave slivers.
        GEOSGeometry* missing = geos.keep(
            GEOSDifference_r(geos.handle, rebuiltLines, geos.keep(GEOSBuffer_r(geos.handle, revisedLines, 1e-3, 4))));
        // The added 1e-6 keeps the limit above zero for very short lines. A line of 500 m may miss
        // about half a millimetre.
        EXPECT_LT(geos.length(missing), 1e-6 * rebuilt + 1e-6) << entry.first;
        // The same test one step earlier, source against rebuilt. Together the two show that the
        // ground of the source is still covered after the revision.
        GEOSGeometry* lost = geos.keep(
            GEOSDifference_r(geos.handle, sourceLines, geos.keep(GEOSBuffer_r(geos.handle, rebuiltLines, 1e-3, 4))));
        EXPECT_LT(geos.length(lost), 1e-6 * rebuilt + 1e-6) << entry.first;
        // The union merges stretches drawn twice. A line of 100 m that runs back over its last
        // 22.4 m has a length of 122.4 but a union of 100, and 100 is what the rebuilt line must
        // measure.
        const double ground = geos.length(geos.keep(GEOSUnaryUnion_r(geos.handle, sourceLines)));
        EXPECT_NEAR(rebuilt, ground, 1e-6 * ground) << entry.first;
    }
    EXPECT_NEAR(totals[0], totals[1], 1e-6 * totals[1]);
    // Looser than the checks above because the source total counts retraced stretches twice and
    // the result does not; one part in a thousand leaves room for them.
    EXPECT_NEAR(totals[0], sourceTotal, 1e-3 * sourceTotal);
    RecordProperty("source_length", std::to_string(sourceTotal));
    RecordProperty("revised_length", std::to_string(totals[0]));
}

TEST_F(WaterSurfaceRealDataTest, WaterAndStreamBuffersSegmentWithoutOverlap)
{
    DataStore* streams = waterCopy(m_waterways, "streams", "waterway", {"stream"});
    ASSERT_NE(streams, nullptr);
    TopoOpsGeos geos;
    std::vector<std::string> buffers;
    for (GEOSGeometry* line : geos.read(streams)) {
        // Four segments to a quarter circle: the round ends and bends are coarse, but the operator
        // and the reference area use the same polygons.
        GEOSGeometry* buffer = geos.keep(GEOSBuffer_r(geos.handle, line, 10.0, 4));
        char* text = GEOSGeomToWKT_r(geos.handle, buffer);
        buffers.push_back(text);
        // push_back has copied the text into a string by now, so the buffer that GEOS allocated
        // can go back to GEOS.
        GEOSFree_r(geos.handle, text);
    }
    DataStore* narrow = layerOf("narrowSurfaces", Geometries::GeometryType_Polygon, buffers);
    // Stream buffers and lakes together form the reference water. The operator does not get this
    // layer; it receives the two kinds separately.
    std::vector<std::string> water = buffers;
    m_lakes->ResetReading();
    while (Feature* feature = m_lakes->GetNextFeature()) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
        water.push_back(text != nullptr ? text : "");
        GeosBridge::GeometryAlgo::freeBuffer(text);
        Feature::DestroyFeature(feature);
    }
    // Puts the lakes back to the start after the loop has read them to the end, before the
    // operator takes them as its wide surfaces.
    m_lakes->ResetReading();
    DataStore* allWater = layerOf("allWater", Geometries::GeometryType_Polygon, water);
    DataStore* segments = waterResult(m_lakes, "segments");
    ASSERT_TRUE(narrow != nullptr && segments != nullptr);
    BranchRiverSegment* op = BranchRiverSegment::create();
    op->setDataStoreNarrow(narrow);
    op->setDataStoreWide(m_lakes);
    op->setDataStoreLine(m_waterways);
    op->setDstDataStore(segments);
    op->setLength(100.0);
    EXPECT_TRUE(op->segmentRiver());
    BranchRiverSegment::destroy(op);
    std::vector<GEOSGeometry*> written = geos.read(segments);
    // An empty result would pass the overlap check below as zero against zero.
    ASSERT_FALSE(written.empty());
    EXPECT_TRUE(geos.allValid(written));
    double sum = 0.0;
    for (GEOSGeometry* polygon : written) {
        double area = 0.0;
        GEOSArea_r(geos.handle, polygon, &area);
        sum += area;
    }
    // Segments that overlap would cover less than their summed area.
    double segmentUnion = 0.0;
    // Example: two segments of 100 square metres sharing 10 have a sum of 200 but a union of 190,
    // and the check fails.
    GEOSArea_r(geos.handle, geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(written))), &segmentUnion);
    EXPECT_NEAR(segmentUnion, sum, 1e-6 * sum);
    std::vector<GEOSGeometry*> all = geos.read(allWater);
    // Taken by reference so that a repaired polygon replaces the old one in the vector.
    // GEOSisValid_r gives 1 only for valid; 0 for invalid and 2 for an error both lead to the
    // repair, since a union may fail on invalid input.
    for (GEOSGeometry*& polygon : all)
        if (GEOSisValid_r(geos.handle, polygon) != 1)
            polygon = geos.keep(GEOSMakeValid_r(geos.handle, polygon));
    GEOSGeometry* waterUnion = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(all)));
    double unionArea = 0.0;
    GEOSArea_r(geos.handle, waterUnion, &unionArea);
    // Land enclosed by water is a face of the overlay too, written though
    // no river polygon holds it: the segments cover the water with its
    // enclosed holes, never less and never more.
    double filled = 0.0;
    // Also right when the union is a single polygon, for which GEOS reports one part, the polygon
    // itself.
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, waterUnion); ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(geos.handle, waterUnion, i);
        // The exterior ring belongs to its part, while createPolygon takes ownership of the ring
        // it is given, hence the clone. Without inner rings the new polygon fills the holes: water
        // of 100 by 100 m around an island of 20 by 20 m has 9600 square metres, its shell 10000.
        GEOSGeometry* shell = geos.keep(GEOSGeom_createPolygon_r(
            geos.handle, GEOSGeom_clone_r(geos.handle, GEOSGetExteriorRing_r(geos.handle, part)), nullptr, 0));
        double area = 0.0;
        GEOSArea_r(geos.handle, shell, &area);
        filled += area;
    }
    EXPECT_GE(sum, unionArea * (1 - 1e-6));
    EXPECT_LE(sum, filled * (1 + 1e-6));
    // The bounds on the area do not say where the segments lie. Subtracting them from the water
    // shows whether any of it was left out.
    GEOSGeometry* uncovered = geos.keep(GEOSDifference_r(
        geos.handle, waterUnion, geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(written)))));
    double uncoveredArea = 0.0;
    GEOSArea_r(geos.handle, uncovered, &uncoveredArea);
    EXPECT_LT(uncoveredArea, 1e-6 * unionArea);
    RecordProperty("segments", static_cast<int>(written.size()));
    RecordProperty("segment_area", std::to_string(sum));
    RecordProperty("water_union_area", std::to_string(unionArea));
    // A wide ceiling against runaway splitting, not an exact count: with 20 lakes and, say, 300
    // stream buffers the result must stay below 1320 segments.
    EXPECT_LT(written.size(), featureCountOf(m_lakes) + featureCountOf(narrow) + 1000u);
    expectOpensWithOgrinfoAt("segments");
}
#endif

} // namespace
} // namespace CartoOperatorTests
