#include "LineEditTestSupport.h"

#include <RefineOps/LineEdit/BoundaryCrossClip.h>
#include <RefineOps/LineEdit/BoundaryDirChange.h>
#include <RefineOps/LineEdit/TopoLineRepair.h>

#include <StoreCore/LastError.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// The line-edit operators over Liechtenstein: the municipality boundaries
// given one direction, centre lines drawn where the roads stop at the land
// use, and the roads and waterways cut back by 1 mm at 1:10,000 where they
// cross.

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::BoundaryCrossClip;
using Vel::RefineOps::BoundaryDirChange;
using Vel::RefineOps::TopoLineRepair;
using Vel::StoreCore::LastError;

class LineEditRealDataTest : public RefineOpsFolderTest {
public:
    LineEditRealDataTest() : RefineOpsFolderTest("refineops-lineeditdata") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        for (const char* name : {"roads", "landuse", "waterways", "admin"})
            if (!copySharedLayer("liechtenstein", name, liechtensteinTestWindow()))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
    }

    // The output layers of a clip run in <data>/<run>/.
    struct ClipRun {
        std::vector<DataStore*> end, start, normal;
        std::vector<std::string> paths;
    };

    ClipRun clipRun(const std::string& name)
    {
        ClipRun run;
        const std::string folder = m_data + "/" + name;
        std::filesystem::create_directory(folder);
        BoundaryCrossClip* op = BoundaryCrossClip::create();
        for (const char* layer : {"roads", "waterways"}) {
            DataStore* source = openShapefile(m_data + "/" + layer + ".shp");
            op->addSourceLayer(source);
            for (const char* family : {"end", "start", "normal"}) {
                run.paths.push_back(folder + "/" + layer + "_" + family + ".shp");
                DataStore* out = emptyLike(source, run.paths.back());
                (std::string(family) == "end" ? run.end : std::string(family) == "start" ? run.start : run.normal)
                    .push_back(out);
            }
            op->addPartLineLayer(run.end.back());
            op->addPartLinePointLayer(run.start.back());
            op->addNormalLineLayer(run.normal.back());
            op->addEpsilon(1);
            op->addEpsilon(1);
        }
        op->setScale(10000);
        EXPECT_TRUE(op->process()) << LastError::text();
        BoundaryCrossClip::destroy(op);
        return run;
    }
};

TEST_F(LineEditRealDataTest, MunicipalityBoundariesFollowEachOtherHeadToTail)
{
    // The municipality boundaries as lines from junction to junction, as a
    // boundary layer holds them.
    commandOutput("ogr2ogr -q -dialect SQLite -sql \"SELECT ST_LineMerge(ST_Union(ST_Boundary(geometry))) AS geometry FROM admin "
                  "WHERE admin_leve = '8'\" -explodecollections -nlt LINESTRING -nln bounds '"
                  + m_data + "/bounds.shp' '" + m_data + "/admin.shp' 2>&1");
    DataStore* source = openShapefile(m_data + "/bounds.shp");
    ASSERT_NE(source, nullptr);
    const std::vector<WrittenLine> input = writtenLines(source);
    ASSERT_GT(input.size(), 10u);
    DataStore* result = emptyLike(source, m_data + "/bounds_out.shp");
    BoundaryDirChange* op = BoundaryDirChange::create();
    op->addSourceLayer(source);
    op->addResultLayer(result);
    ASSERT_TRUE(op->buildTopology());
    op->process();
    ASSERT_TRUE(op->exportResultData()) << LastError::text();
    BoundaryDirChange::destroy(op);

    // Every written line is an input line or its reverse, each once.
    std::multiset<Vertices> unmatched;
    for (const WrittenLine& line : input)
        unmatched.insert(line.vertices);
    const std::vector<WrittenLine> written = writtenLines(result);
    EXPECT_EQ(written.size(), input.size());
    std::size_t reversed = 0;
    std::map<std::pair<double, double>, std::pair<int, int>> endsAt;  // point -> (starts, ends)
    for (const WrittenLine& line : written) {
        auto same = unmatched.find(line.vertices);
        if (same == unmatched.end()) {
            Vertices back(line.vertices.rbegin(), line.vertices.rend());
            same = unmatched.find(back);
            reversed += same != unmatched.end() ? 1 : 0;
        }
        ASSERT_NE(same, unmatched.end());
        unmatched.erase(same);
        if (line.vertices.front() != line.vertices.back()) {
            ++endsAt[line.vertices.front()].first;
            ++endsAt[line.vertices.back()].second;
        }
    }
    EXPECT_GT(reversed, 0u);
    for (const auto& entry : endsAt) {
        if (entry.second.first + entry.second.second != 2)
            continue;
        EXPECT_EQ(entry.second.first, 1) << entry.first.first << " " << entry.first.second;
    }
    EXPECT_GT(ogrFeatureCount(m_data + "/bounds_out.shp", "bounds_out"), 0);
    EXPECT_EQ(firstInvalidGeometry(result), "");
}

TEST_F(LineEditRealDataTest, CentreLinesWhereRoadsStopAtTheLandUseLieInIt)
{
    const std::string gpkg = m_data + "/liechtenstein.gpkg";
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/landuse.shp", gpkg, "landuse"));
    DataStore* landuse = openDatabaseLayer(gpkg, "landuse");
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(landuse, nullptr);
    ASSERT_NE(roads, nullptr);
    DataStore* result = emptyLike(roads, m_data + "/centre.shp");
    const double fuzzy = 0.001;
    TopoLineRepair* op = TopoLineRepair::create();
    op->addOriginDataStore(landuse);
    op->addOriginDataStore(roads);
    op->setPolygonLayerID(0);
    op->setRepairLineLayerID(1);
    op->setFuzzyTolerance(fuzzy);
    op->setResultDataStore(result);
    ASSERT_TRUE(op->buildTopology());
    ASSERT_TRUE(op->dealRepairProcess());
    ASSERT_TRUE(op->exportResultData()) << LastError::text();
    TopoLineRepair::destroy(op);

    const std::vector<WrittenLine> centre = writtenLines(result);
    ASSERT_FALSE(centre.empty());
    // Every centre line lies in the land use.
    GeosSession geos;
    std::vector<GEOSGeometry*> parts;
    landuse->ResetReading();
    while (Feature* feature = landuse->GetNextFeature()) {
        if (GEOSGeometry* g = geos.read(wktOf(feature->GetGeometry())))
            parts.push_back(g);
        Feature::DestroyFeature(feature);
    }
    landuse->ResetReading();
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                    static_cast<unsigned>(parts.size()));
    GEOSGeometry* cover = GEOSBuffer_r(geos.context, all, fuzzy * 2, 8);
    GEOSGeom_destroy_r(geos.context, all);
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.context, cover);
    result->ResetReading();
    while (Feature* feature = result->GetNextFeature()) {
        const std::string text = wktOf(feature->GetGeometry());
        Feature::DestroyFeature(feature);
        GEOSGeometry* line = geos.read(text);
        EXPECT_EQ(GEOSPreparedCovers_r(geos.context, prepared, line), 1) << text.substr(0, 200);
        GEOSGeom_destroy_r(geos.context, line);
    }
    result->ResetReading();
    GEOSPreparedGeom_destroy_r(geos.context, prepared);
    GEOSGeom_destroy_r(geos.context, cover);
    EXPECT_EQ(ogrFeatureCount(m_data + "/centre.shp", "centre"), static_cast<long>(centre.size()));
    EXPECT_EQ(firstInvalidGeometry(result), "");
}

TEST_F(LineEditRealDataTest, RoadsAndWaterwaysCutBackAtTheirCrossings)
{
    const ClipRun first = clipRun("first");
    const ClipRun second = clipRun("second");
    for (std::size_t i = 0; i < 2; ++i) {
        const char* layer = i == 0 ? "roads" : "waterways";
        const char* field = i == 0 ? "highway" : "waterway";
        SCOPED_TRACE(layer);
        DataStore* source = openShapefile(m_data + "/" + std::string(layer) + ".shp");
        // Lengths and attributes of the source features by osm_id.
        std::map<std::string, double> sourceLength;
        std::map<std::string, std::string> sourceAttribute;
        GeosSession geos;
        for (const OsmFeature& f : osmFeatures(source, field)) {
            // A line that runs back over itself (a stream's spike) is one
            // arc there: its length is that of its noded union.
            GEOSGeometry* line = geos.read(f.wkt);
            GEOSGeometry* noded = GEOSUnaryUnion_r(geos.context, line);
            double length = 0;
            GEOSLength_r(geos.context, noded, &length);
            GEOSGeom_destroy_r(geos.context, noded);
            GEOSGeom_destroy_r(geos.context, line);
            sourceLength[f.osmId] += length;
            sourceAttribute[f.osmId] = f.field;
        }
        std::map<std::string, double> writtenLength;
        std::size_t crossingPieces = 0;
        for (DataStore* store : {first.end[i], first.start[i], first.normal[i]}) {
            const bool atCrossing = store != first.normal[i];
            for (const OsmFeature& f : osmFeatures(store, field)) {
                ASSERT_EQ(sourceAttribute.count(f.osmId), 1u) << f.osmId;
                EXPECT_EQ(f.field, sourceAttribute[f.osmId]) << f.osmId;
                const double length = geos.length(f.wkt);
                writtenLength[f.osmId] += length;
                if (atCrossing) {
                    ++crossingPieces;
                    EXPECT_NEAR(length, 10.0, 1e-6) << f.wkt.substr(0, 200);
                }
            }
            EXPECT_EQ(firstInvalidGeometry(store), "");
        }
        EXPECT_GT(crossingPieces, 0u);
        double total = 0;
        double writtenTotal = 0;
        for (const auto& entry : sourceLength) {
            total += entry.second;
            writtenTotal += writtenLength[entry.first];
            EXPECT_NEAR(writtenLength[entry.first], entry.second, 1e-9 * entry.second + 1e-9) << entry.first;
        }
        EXPECT_NEAR(writtenTotal, total, 1e-9 * total);
        // The pieces of each feature together cover it.
        std::map<std::string, std::vector<std::string>> piecesOf;
        for (DataStore* store : {first.end[i], first.start[i], first.normal[i]})
            for (const OsmFeature& f : osmFeatures(store, nullptr))
                piecesOf[f.osmId].push_back(f.wkt);
        std::size_t uncovered = 0;
        for (const OsmFeature& f : osmFeatures(source, nullptr)) {
            std::vector<GEOSGeometry*> parts;
            for (const std::string& text : piecesOf[f.osmId])
                parts.push_back(geos.read(text));
            GEOSGeometry* all = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                            static_cast<unsigned>(parts.size()));
            GEOSGeometry* line = geos.read(f.wkt);
            // Both ways within a micrometre, densified so that a gap
            // between vertices counts.
            double distance = 1;
            GEOSHausdorffDistanceDensify_r(geos.context, line, all, 0.1, &distance);
            uncovered += distance <= 1e-6 ? 0 : 1;
            GEOSGeom_destroy_r(geos.context, line);
            GEOSGeom_destroy_r(geos.context, all);
        }
        EXPECT_EQ(uncovered, 0u);
        // Two runs write the same layers.
        for (std::size_t k = 0; k < 3; ++k) {
            DataStore* a = k == 0 ? first.end[i] : k == 1 ? first.start[i] : first.normal[i];
            DataStore* b = k == 0 ? second.end[i] : k == 1 ? second.start[i] : second.normal[i];
            const std::vector<OsmFeature> fa = osmFeatures(a, field);
            const std::vector<OsmFeature> fb = osmFeatures(b, field);
            ASSERT_EQ(fa.size(), fb.size());
            for (std::size_t n = 0; n < fa.size(); ++n)
                EXPECT_TRUE(fa[n].wkt == fb[n].wkt && fa[n].osmId == fb[n].osmId) << n;
        }
    }
    releaseAll();
    for (const std::string& path : first.paths)
        EXPECT_GE(ogrFeatureCount(path, std::filesystem::path(path).stem().string()), 0) << path;
}

} // namespace
