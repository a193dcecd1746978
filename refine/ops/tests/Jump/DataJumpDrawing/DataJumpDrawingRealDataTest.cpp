#include <RefineOps/Jump/DataJumpDrawing/DataJumpDrawing.h>

#include "../../LineEdit/LineEditTestSupport.h"

#include <StoreCore/LastError.h>

#include <geos_c.h>

#include <algorithm>
#include <map>
#include <string>

// The Liechtenstein waterways drawn as jumps where they run along the roads
// (line-line) and beside the buildings (line-polygon) at 1:10,000: symbol
// pieces of 5 mm (50 m), a conflict distance of 1 mm (10 m).

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DataJumpDrawing;
using Vel::StoreCore::LastError;

constexpr double kJumpDataOffset = 10.0;

class DataJumpDrawingRealDataTest : public RefineOpsFolderTest {
public:
    DataJumpDrawingRealDataTest() : RefineOpsFolderTest("refineops-jumpdata") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        for (const char* name : {"roads", "waterways", "buildings"})
            if (!copySharedLayer("liechtenstein", name, liechtensteinTestWindow()))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
    }

    // Runs the drawing of the waterways against the restrict layer; the
    // result shapefile's path.
    std::string run(DataStore* restrict, const std::string& name)
    {
        DataStore* source = openShapefile(m_data + "/waterways.shp");
        const std::string path = m_data + "/" + name + ".shp";
        DataStore* out = emptyLike(source, path);
        DataJumpDrawing* drawing = DataJumpDrawing::create();
        drawing->addRestrictLayer(restrict);
        drawing->addSourceLayer(source);
        drawing->addResultLayer(out);
        drawing->setScale(10000);
        drawing->setSymbolLen(5);
        drawing->setTimes(1);
        drawing->setDistanceEpsilon(0.5);
        drawing->setSrsDistanceEpsilon(0.5);
        drawing->setResDistanceEpsilon(0.5);
        drawing->setFuzzyTolerance(1e-6);
        drawing->setIntersectionEpsilon(1e-8);
        drawing->setRedundancyVertexTolerance(1e-6);
        EXPECT_TRUE(drawing->process()) << LastError::text();
        EXPECT_NEAR(drawing->getOffsetDistance(), kJumpDataOffset, 1e-9);
        DataJumpDrawing::destroy(drawing);
        return path;
    }

    // Every written line lies within 1.01 D of the waterway whose osm_id it
    // carries; a line all of whose vertices lie on it is a piece of it. The
    // number of lines that leave their waterway.
    std::size_t checkAgainstSources(const std::string& path, const std::string& layer)
    {
        GeosSession geos;
        std::map<std::string, GEOSGeometry*> sources;
        DataStore* source = openShapefile(m_data + "/waterways.shp");
        for (const OsmFeature& f : osmFeatures(source, nullptr)) {
            GEOSGeometry* g = geos.read(f.wkt);
            if (g == nullptr)
                continue;
            auto at = sources.find(f.osmId);
            if (at == sources.end()) {
                sources[f.osmId] = g;
            } else {
                GEOSGeometry* both = GEOSUnion_r(geos.context, at->second, g);
                GEOSGeom_destroy_r(geos.context, at->second);
                GEOSGeom_destroy_r(geos.context, g);
                at->second = both;
            }
        }
        DataStore* out = openShapefile(path);
        std::size_t leaving = 0;
        std::size_t count = 0;
        for (const OsmFeature& f : osmFeatures(out, nullptr)) {
            ++count;
            auto own = sources.find(f.osmId);
            if (!knownSource(own != sources.end(), f.osmId))
                continue;
            GEOSGeometry* line = geos.read(f.wkt);
            // The farthest vertex from the waterway: the bisector moves a
            // vertex by D / sin(c / 2), capped at 5 D at sharp turns.
            double farthest = 0;
            GEOSGeometry* points = GEOSGeom_extractUniquePoints_r(geos.context, line);
            for (int k = 0; points != nullptr && k < GEOSGetNumGeometries_r(geos.context, points); ++k) {
                double d = 0;
                GEOSDistance_r(geos.context, GEOSGetGeometryN_r(geos.context, points, k), own->second, &d);
                farthest = std::max(farthest, d);
            }
            GEOSGeom_destroy_r(geos.context, points);
            EXPECT_LE(farthest, 5.0 * kJumpDataOffset * 1.01) << f.osmId << " " << f.wkt.substr(0, 200);
            if (farthest > kJumpDataOffset * 1.01)
                ++m_beyondOffset;
            GEOSGeometry* on = GEOSBuffer_r(geos.context, own->second, 1e-6, 8);
            if (GEOSCovers_r(geos.context, on, line) != 1)
                ++leaving;
            GEOSGeom_destroy_r(geos.context, on);
            GEOSGeom_destroy_r(geos.context, line);
        }
        for (auto& entry : sources)
            GEOSGeom_destroy_r(geos.context, entry.second);
        m_written = count;
        EXPECT_GT(count, 0u);
        EXPECT_EQ(ogrFeatureCount(path, layer), static_cast<long>(count));
        return leaving;
    }

    std::size_t m_beyondOffset = 0;
    std::size_t m_written = 0;

    static bool knownSource(bool found, const std::string& id)
    {
        EXPECT_TRUE(found) << "a written line carries osm_id " << id << ", no waterway's";
        return found;
    }
};

TEST_F(DataJumpDrawingRealDataTest, WaterwaysJumpBesideTheRoads)
{
    const std::string path = run(openShapefile(m_data + "/roads.shp"), "water_jumps");
    // Lines that leave their course are the offset pieces.
    EXPECT_GT(checkAgainstSources(path, "water_jumps"), 0u);
    // Only lines round sharp or short-stepped bends reach past 1.01 D (13
    // of 231 over the whole country).
    EXPECT_LT(m_beyondOffset * 10, m_written);
    RecordProperty("linesWritten", static_cast<int>(m_written));
    RecordProperty("linesBeyondOffset", static_cast<int>(m_beyondOffset));
}

TEST_F(DataJumpDrawingRealDataTest, WaterwaysBreakBesideTheBuildings)
{
    const std::string gpkg = m_data + "/buildings.gpkg";
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/buildings.shp", gpkg, "buildings"));
    DataStore* buildings = openDatabaseLayer(gpkg, "buildings");
    ASSERT_NE(buildings, nullptr);
    const std::string path = run(buildings, "water_breaks");
    // Along-line pieces never leave their waterway.
    EXPECT_EQ(checkAgainstSources(path, "water_breaks"), 0u);
    EXPECT_EQ(m_beyondOffset, 0u);
}

} // namespace
