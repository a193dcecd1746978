#include "RoadShapeTestSupport.h"

#include <RefineOps/RoadShape/RoadSmallShapeProcessory.h>
#include <RefineOps/RoadShape/StrokeSelectionOperator.h>

#include <StoreCore/LastError.h>

#include <functional>
#include <map>

// The roads of Liechtenstein, the primary and secondary roads as restrict
// layer and the rest as road layer, through missions 289, 215, 295 and 230
// (their defaults, the road names as name field), read from shapefiles and
// from a GeoPackage.

namespace {

using namespace RoadShapeTestSupport;
using Vel::RefineOps::FeatureStrokeSelector;
using Vel::RefineOps::RoadBackShapeProcessory;
using Vel::RefineOps::RoadMeshDensitySelector;
using Vel::RefineOps::RoadSmallShapeProcessory;

#if defined(__SANITIZE_ADDRESS__)
const char* const kShapeRealWindow = "540000 5218000 542000 5220500";
#else
const char* const kShapeRealWindow = "";
#endif
const char* const kShapeRealRestrict = "highway IN ('primary', 'secondary')";
// The build's snapping tolerance of the missions, and what a written road
// may lie off its source road by.
constexpr double kShapeRealFuzzy = 0.001;
constexpr double kShapeRealNear = 2 * kShapeRealFuzzy;
// The missions' build (63) makes no faces; the face passes need them.
constexpr int kShapeRealWithFaces = 63 | 0x100;

// The roads' GEOS checks.
struct ShapeRealGeos : TestGeos {
    // Whether the written line lies within the distance of the source line.
    bool near(const std::string& source, const std::string& written, double distance)
    {
        GEOSGeometry* s = read(source);
        GEOSGeometry* w = read(written);
        GEOSGeometry* zone = s != nullptr ? GEOSBuffer_r(context, s, distance, 4) : nullptr;
        const bool covered = zone != nullptr && w != nullptr && GEOSCovers_r(context, zone, w) == 1;
        GEOSGeom_destroy_r(context, zone);
        GEOSGeom_destroy_r(context, w);
        GEOSGeom_destroy_r(context, s);
        return covered;
    }
};

class RoadShapeRealDataTest : public RefineOpsFolderTest {
public:
    RoadShapeRealDataTest() : RefineOpsFolderTest("refineops-shapereal") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        if (!copySharedLayer("liechtenstein", "roads", kShapeRealWindow))
            GTEST_SKIP() << "the Liechtenstein roads are missing";
        const std::string roads = m_data + "/roads.shp";
        commandOutput("ogr2ogr -q -where \"" + std::string(kShapeRealRestrict) + "\" '" + m_data + "/restrict.shp' '"
                      + roads + "' 2>&1");
        commandOutput("ogr2ogr -q -where \"NOT (" + std::string(kShapeRealRestrict) + ")\" '" + m_data
                      + "/ordinary.shp' '" + roads + "' 2>&1");
        m_gpkg = m_data + "/liechtenstein.gpkg";
        ASSERT_TRUE(copyIntoGeoPackage(m_data + "/restrict.shp", m_gpkg, "restrict"));
        ASSERT_TRUE(copyIntoGeoPackage(m_data + "/ordinary.shp", m_gpkg, "ordinary"));
        m_restrictFiles = restrictBytes();
    }

    // The restrict layer's own files.
    std::map<std::string, std::string> restrictBytes()
    {
        std::map<std::string, std::string> bytes;
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            bytes[extension] = shapeFileBytes(m_data + "/restrict" + extension);
        bytes["gpkg"] = shapeFileBytes(m_gpkg);
        return bytes;
    }

    DataStore* shapeRealLayer(bool geoPackage, const std::string& name)
    {
        return geoPackage ? openDatabaseLayer(m_gpkg, name) : openShapefile(m_data + "/" + name + ".shp");
    }

    // One mission run into a new shapefile: the operator given the restrict
    // and the road layer (run), then the checks. The bytes of the output.
    // (A run that may remove every road is told so.)
    std::string shapeRealRun(bool geoPackage, const std::string& name, const char* flagField, bool mayRemoveAll,
                             const std::function<bool(DataStore* restrict, DataStore* roads, DataStore* out)>& run)
    {
        DataStore* restrict = shapeRealLayer(geoPackage, "restrict");
        DataStore* roads = shapeRealLayer(geoPackage, "ordinary");
        EXPECT_TRUE(restrict != nullptr && roads != nullptr);
        if (restrict == nullptr || roads == nullptr)
            return "";
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* out = emptyLike(roads, path);
        LastError::clear();
        EXPECT_TRUE(run(restrict, roads, out)) << LastError::text();

        ShapeRealGeos geos;
        std::map<std::string, std::string> sources;
        double sourceLength = 0;
        for (const OsmFeature& f : osmFeatures(roads, nullptr)) {
            sources[f.osmId] = f.wkt;
            sourceLength += geos.length(f.wkt);
        }
        std::set<std::string> restrictIds;
        for (const OsmFeature& f : osmFeatures(restrict, nullptr))
            restrictIds.insert(f.osmId);
        const std::vector<OsmFeature> written = osmFeatures(out, flagField);
        if (!mayRemoveAll) {
            EXPECT_GT(written.size(), 0u);
        }
        std::size_t strangers = 0;
        std::size_t off = 0;
        std::set<std::string> flags;
        double writtenLength = 0;
        std::string example;
        for (const OsmFeature& f : written) {
            writtenLength += geos.length(f.wkt);
            flags.insert(f.field);
            const auto source = sources.find(f.osmId);
            if (source == sources.end() || restrictIds.count(f.osmId) != 0) {
                ++strangers;
                continue;
            }
            if (!geos.near(source->second, f.wkt, kShapeRealNear)) {
                ++off;
                if (example.empty())
                    example = f.osmId;
            }
        }
        EXPECT_EQ(strangers, 0u) << "written roads that are no road of the road layer";
        EXPECT_EQ(off, 0u) << "written roads off their source road, e.g. osm_id " << example;
        EXPECT_LE(writtenLength, sourceLength + kShapeRealNear * static_cast<double>(written.size()));
        if (flagField != nullptr) {
            for (const std::string& flag : flags)
                EXPECT_TRUE(flag == "1" || flag == "2" || flag == "4" || flag.empty()) << flag;
            if (!mayRemoveAll) {
                EXPECT_GT(flags.size(), 1u) << "one class for every road";
            }
        }
        EXPECT_EQ(firstInvalidGeometry(out), "");
        RecordProperty(name + "_features", static_cast<int>(written.size()));
        RecordProperty(name + "_length_ratio", std::to_string(writtenLength / sourceLength));
        releaseAll();
        EXPECT_EQ(restrictBytes(), m_restrictFiles) << "the restrict layer's files changed";
        EXPECT_EQ(ogrFeatureCount(path, name), static_cast<long>(written.size()));
        auto bytes = folderBytes(m_folder);
        return bytes[name + ".shp"] + bytes[name + ".dbf"];
    }

    // The settings every mission gives the reader, at the missions'
    // defaults.
    template <class Op>
    static void shapeRealReader(Op& op)
    {
        op.addNameFields("name");
        op.setFuzzyTolerance(kShapeRealFuzzy);
        op.setIntersectionEpsilon(0.00001);
        op.setRedundancyVertexTolerance(0.001);
        op.setMemeoryLinkFIDs(true);
        op.setLinkArcStyle(7);
        op.setTopoProcessType(63);
        op.setRestuctEntity(false);
    }

    // The back-shape frame's settings at missions 215's and 289's defaults.
    template <class Op>
    static void shapeRealBackFrame(Op& op)
    {
        op.setBackArcLength(0);
        op.setIArcLength(0);
        op.setFArcLength(0);
        op.setBackMode(1);
        op.setPreserveTopology(true);
        op.setbqStyle(1);
        op.setNetPolygonStyle(1);
        op.setIsProcessByStroke(false);
        op.setLinkArcLength(0);
        op.setLinkArcLength2(0);
        op.setLinkArcLength3(0);
        op.setRingArcLength(0);
        op.setEndStrokeCurvity(0.8);
        op.setEndStrokeLengthRatio(0.2);
        op.setEndStrokeControlType(1);
        op.setAngleEpsilon(0.74);
        op.setPolygonNarrowLength(-1);
        op.setPolygonAverageWidth(-1);
        op.setPolygonArea(-1);
        op.setPolygonLength(-1);
        op.setIsUnionPolygon(true);
        op.setPolygonMethod(0);
        op.setNarrowLengthReverse(true);
    }

    template <class Op>
    static bool shapeRealStrokeRun(DataStore* restrict, DataStore* roads, DataStore* out,
                                   const std::function<void(Op&)>& kernelSettings)
    {
        Op* op = Op::create();
        op->addResLineSourceLayer(restrict);
        op->addLineSourceLayer(roads);
        op->addOutputLayer(out);
        shapeRealReader(*op);
        kernelSettings(*op);
        const bool ok = op->process();
        Op::destroy(op);
        return ok;
    }

    // Mission 230's defaults; a removing run sets the face areas (and in the
    // classify mode the length of short roads of class 4) to size.
    static bool shapeRealSmallShapeRun(DataStore* restrict, DataStore* roads, DataStore* out, bool classify,
                                       double size)
    {
        RoadSmallShapeProcessory* op = RoadSmallShapeProcessory::create();
        op->addLineSourceLayer(roads);
        op->addLineSourceLayer(restrict);
        op->addOutputLayer(out);
        op->addRistrictLayer(restrict);
        shapeRealReader(*op);
        if (size > 0 && !classify)
            op->setTopoProcessType(kShapeRealWithFaces);
        op->setSmallNetPolygonArea(classify ? 0 : size);
        op->setSmallArcLength(0);
        op->setLinkArcLength(0);
        op->setLinkArcLength2(0);
        op->setShortStrokeLength(0);
        op->setLinkModeStyle(0);
        op->setBackShapeArea(classify ? 0 : size);
        op->setBackShapeLength(classify ? 0 : size / 20);
        op->setBackShapeBendRatio(classify ? 0 : 1.5);
        op->setNoRelateRistrictStrokeLength(classify ? size : 0);
        op->setClassifyStroke(classify);
        op->addFlagField(classify ? "CLASS" : "");
        const bool ok = op->process();
        RoadSmallShapeProcessory::destroy(op);
        return ok;
    }

    std::string m_gpkg;
    std::map<std::string, std::string> m_restrictFiles;
};

// Each mission at its defaults from both sources (the kernels find little
// to remove there: no faces are built, lengths are 0), then each with
// settings that make it remove roads, run twice.
TEST_F(RoadShapeRealDataTest, RoadShapeMissionsOnTheRoadsOfLiechtenstein)
{
    using Run = std::function<bool(DataStore*, DataStore*, DataStore*)>;
    struct Row {
        const char* name;
        const char* flagField;
        bool defaults;
        Run run;
    };
    const auto mesh = [](double density, int processType) {
        return [density, processType](DataStore* r, DataStore* o, DataStore* out) {
            return shapeRealStrokeRun<RoadMeshDensitySelector>(r, o, out, [=](RoadMeshDensitySelector& op) {
                op.setTopoProcessType(processType);
                op.setPreserveTopology(true);
                op.setIsProcessByStroke(false);
                op.setLinkArcLength(0);
                op.setLinkArcLength2(0);
                op.setStrokeLength(0);
                op.setEndStrokeCurvity(0.8);
                op.setEndStrokeLengthRatio(0.2);
                op.setEndStrokeControlType(1);
                op.setEndStrokeSortType(0);
                op.setAngleEpsilon(0.74);
                op.setMeshDensity(density);
                op.setDealMeshStyle(0);
            });
        };
    };
    const std::vector<Row> rows = {
        {"strokes", nullptr, true,
         [](DataStore* r, DataStore* o, DataStore* out) {
             return shapeRealStrokeRun<FeatureStrokeSelector>(
                 r, o, out, [](FeatureStrokeSelector& op) { shapeRealBackFrame(op); });
         }},
        {"backshape", nullptr, true,
         [](DataStore* r, DataStore* o, DataStore* out) {
             return shapeRealStrokeRun<RoadBackShapeProcessory>(
                 r, o, out, [](RoadBackShapeProcessory& op) { shapeRealBackFrame(op); });
         }},
        {"mesh", nullptr, true, mesh(0.25, 63)},
        {"small", nullptr, true,
         [](DataStore* r, DataStore* o, DataStore* out) { return shapeRealSmallShapeRun(r, o, out, false, 0); }},
        {"classes", "CLASS", true,
         [](DataStore* r, DataStore* o, DataStore* out) { return shapeRealSmallShapeRun(r, o, out, true, 0); }},
        {"shortstrokes", nullptr, false,
         [](DataStore* r, DataStore* o, DataStore* out) {
             return shapeRealStrokeRun<FeatureStrokeSelector>(r, o, out, [](FeatureStrokeSelector& op) {
                 shapeRealBackFrame(op);
                 op.setLinkArcLength(150);
             });
         }},
        {"restrictpass", nullptr, false,
         [](DataStore* r, DataStore* o, DataStore* out) {
             return shapeRealStrokeRun<RoadBackShapeProcessory>(r, o, out, [](RoadBackShapeProcessory& op) {
                 shapeRealBackFrame(op);
                 op.setBackMode(0x80 | 0x01);
                 op.setBackArcLength(50);
             });
         }},
        {"densemesh", nullptr, false, mesh(0.02, kShapeRealWithFaces)},
        {"smallfaces", nullptr, false,
         [](DataStore* r, DataStore* o, DataStore* out) { return shapeRealSmallShapeRun(r, o, out, false, 5000); }},
        {"shortclasses", "CLASS", false,
         [](DataStore* r, DataStore* o, DataStore* out) { return shapeRealSmallShapeRun(r, o, out, true, 200); }},
    };
    for (const Row& row : rows) {
        for (bool geoPackage : {false, true}) {
            if (geoPackage && !row.defaults)
                continue;
            SCOPED_TRACE(std::string(row.name) + (geoPackage ? " from the GeoPackage" : " from shapefiles"));
            const std::string base = std::string(geoPackage ? "gpkg_" : "shp_") + row.name;
            const std::string first = shapeRealRun(geoPackage, base + "1", row.flagField, !row.defaults, row.run);
            EXPECT_FALSE(first.empty());
#if !defined(__SANITIZE_ADDRESS__)
            if (!row.defaults) {
                EXPECT_EQ(shapeRealRun(geoPackage, base + "2", row.flagField, !row.defaults, row.run), first) << "two runs differ";
            }
#endif
        }
    }
}

} // namespace
