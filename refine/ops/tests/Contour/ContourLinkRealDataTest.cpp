/*
 * Command-line GDAL tools turn two elevation grids into one merged contour layer, in which the
 * contours of both tiles stop at the shared edge. The link operation reads that layer together
 * with a slanted band along the edge and writes a second layer. One measuring lambda then runs
 * over the input and the output, so the checks compare figures obtained in the same way instead of
 * fixed numbers. The band drives both the linking and the measuring, so its geometry must outlive
 * both measurements.
 */
#include <RefineOps/Contour/DataCrackContourLink.h>

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>

// The 20 m contours of SRTM tiles 1 and 2, warped to UTM 32N and traced
// tile by tile, break where the tiles meet (lon 12 E); a partition polygon
// along that edge lets the linker join them across it. Afterwards fewer
// lines of one elevation end near each other inside the partition, no
// line crosses another that did not cross before, and the output opens
// with ogrinfo.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataCrackContourLink;

#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
// Gives a window 3 km wide instead of 8 km, about 33 cells of 90 m per side instead of 89, which
// leaves far fewer lines for the pairwise loops below.
constexpr double kLinkRealHalf = 1500;
#else
constexpr double kLinkRealHalf = 4000;
#endif
// The meridian 12 E at two latitudes, in UTM 32N.
constexpr double kLinkEdgeX0 = 745720.49753638, kLinkEdgeY0 = 4731865.83618229;
constexpr double kLinkEdgeX1 = 745325.421475377, kLinkEdgeY1 = 4742971.3935826;
// With the larger half size the window runs from 4733500 to 4741500, inside the two edge latitudes
// above, so edgeX interpolates and never extrapolates.
constexpr double kLinkCentreY = 4737500;
// The band is 400 m wide, a little over four 90 m cells, so contour ends on both sides of the edge
// fall inside it.
constexpr double kLinkPartitionHalf = 200;
// Serves both as the operation's setting and as the near-end threshold in the measurement;
// changing it moves both.
constexpr double kLinkPartitionBuffer = 50;

class ContourLinkRealDataTest : public RefineOpsFolderTest {
public:
    ContourLinkRealDataTest() : RefineOpsFolderTest("vel-linkreal") {}

    // The edge slants in UTM, so its x depends on y. At y = 4737500 the fraction is about 0.507 of
    // -395 m, which gives x of about 745520.
    static double edgeX(double y)
    {
        return kLinkEdgeX0 + (kLinkEdgeX1 - kLinkEdgeX0) * (y - kLinkEdgeY0) / (kLinkEdgeY1 - kLinkEdgeY0);
    }
};

TEST_F(ContourLinkRealDataTest, ContoursBrokenAtTheTileEdgeAreLinkedAcrossIt)
{
    const std::string dem = std::string(VEL_SHARED_DATA_DIR) + "/dem/";
    if (!std::filesystem::exists(dem + "srtm1.tif") || !std::filesystem::exists(dem + "srtm2.tif"))
        GTEST_SKIP() << "the SRTM grids are not available";
    auto n = [](double v) { return std::to_string(v); };
    const double y0 = kLinkCentreY - kLinkRealHalf, y1 = kLinkCentreY + kLinkRealHalf;
    const double x0 = edgeX(kLinkCentreY) - kLinkRealHalf, x1 = edgeX(kLinkCentreY) + kLinkRealHalf;
    // Both tiles are warped to the same extent and cell size, so their grids line up. Cells a tile
    // does not cover become -32768, and gdal_contour skips that value; otherwise it would trace
    // false contours along the tile's border.
    for (const char* tile : {"srtm1", "srtm2"}) {
        std::filesystem::copy_file(dem + tile + ".tif", m_folder + "/" + tile + ".tif");
        commandOutput("gdalwarp -q -s_srs EPSG:4326 -t_srs EPSG:32632 -r bilinear -dstnodata -32768 -tr 90 90 -te "
                      + n(x0) + " " + n(y0) + " " + n(x1) + " " + n(y1) + " '" + m_folder + "/" + tile + ".tif' '"
                      + m_folder + "/" + tile + "-utm.tif' 2>&1");
        commandOutput("gdal_contour -q -a ELEV -i 20 -snodata -32768 '" + m_folder + "/" + tile + "-utm.tif' '"
                      + m_folder + "/" + tile + "-contours.shp' 2>&1");
    }
    // The first call creates the merged layer and the second appends to it, so their order
    // matters.
    commandOutput("ogr2ogr -q '" + m_data + "/contours.shp' '" + m_folder + "/srtm1-contours.shp' 2>&1");
    commandOutput("ogr2ogr -q -append '" + m_data + "/contours.shp' '" + m_folder + "/srtm2-contours.shp' 2>&1");
    DataStore* contours = openShapefile(m_data + "/contours.shp");
    ASSERT_NE(contours, nullptr);
    ASSERT_GT(contours->GetFeatureCount(true), 0);
    const std::string band = "POLYGON ((" + n(edgeX(y0) - kLinkPartitionHalf) + " " + n(y0) + ", "
                             + n(edgeX(y0) + kLinkPartitionHalf) + " " + n(y0) + ", "
                             + n(edgeX(y1) + kLinkPartitionHalf) + " " + n(y1) + ", "
                             + n(edgeX(y1) - kLinkPartitionHalf) + " " + n(y1) + ", "
                             + n(edgeX(y0) - kLinkPartitionHalf) + " " + n(y0) + "))";
    DataStore* partition = textLayer("partition", Geometries::GeometryType_Polygon, {"NAME"}, {{band, {"edge"}}});
    DataStore* out = emptyLike(contours, m_data + "/linked.shp");
    ASSERT_TRUE(partition && out);

    std::unique_ptr<DataCrackContourLink, void (*)(DataCrackContourLink*)> op(
        DataCrackContourLink::create(), [](DataCrackContourLink* o) { DataCrackContourLink::destroy(o); });
    op->addSourceDataStore(contours);
    op->addRestrictDataStore(partition);
    op->addOutputDataStore(out);
    op->setElevationField("ELEV");
    op->setProcessMode(4);
    // Must match the -i 20 given to gdal_contour above.
    op->setContourInterval(20);
    op->setBufferDistance(100);
    op->setPartitionBuffer(kLinkPartitionBuffer);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(ogrFeatureCount(m_data + "/linked.shp", "linked"), out->GetFeatureCount(true));

    GeosSession geos;
    GEOSContextHandle_t h = geos.context;
    GEOSGeometry* strip = geos.read(band);
    // Pairs of line ends of one elevation nearer than the partition buffer
    // inside the partition, and pairs of lines that cross.
    struct Figures {
        int lines = 0;
        int nearPairs = 0;
        int crossings = 0;
    };
    auto figuresOf = [&](DataStore* store) {
        Figures f;
        std::vector<std::pair<GEOSGeometry*, std::string>> lines;
        const int elev = store->GetFeatureSchema()->GetFieldIndex("ELEV");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const char* text =
                feature->Attributemap().find(elev) ? feature->Attributemap().at(elev).toString() : nullptr;
            // The value is copied into a std::string before the feature is destroyed, so nothing
            // kept in lines depends on the feature. A geometry that cannot be read enters none of
            // the figures.
            if (GEOSGeometry* g = geos.read(wktOf(feature->GetGeometry())))
                lines.emplace_back(g, text != nullptr ? text : "");
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        f.lines = static_cast<int>(lines.size());
        std::map<std::string, std::vector<std::pair<double, double>>> ends;
        for (const auto& line : lines) {
            // Start and end points exist only for a simple line string; other types still count as
            // lines and in the crossings.
            if (GEOSGeomTypeId_r(h, line.first) != GEOS_LINESTRING)
                continue;
            for (GEOSGeometry* end : {GEOSGeomGetStartPoint_r(h, line.first), GEOSGeomGetEndPoint_r(h, line.first)}) {
                double x = 0, y = 0;
                GEOSGeomGetX_r(h, end, &x);
                GEOSGeomGetY_r(h, end, &y);
                // GEOS returns 2 on an error, so only 1 counts as inside. Points on the band's
                // outline count too.
                if (GEOSIntersects_r(h, strip, end) == 1)
                    ends[line.second].emplace_back(x, y);
                GEOSGeom_destroy_r(h, end);
            }
        }
        // Each pair is counted once, within one elevation text: three ends less than 50 m from
        // each other give three pairs. A ring that closes inside the band adds one pair at
        // distance 0.
        for (const auto& entry : ends)
            for (std::size_t i = 0; i < entry.second.size(); ++i)
                for (std::size_t j = i + 1; j < entry.second.size(); ++j)
                    if (std::hypot(entry.second[i].first - entry.second[j].first,
                                   entry.second[i].second - entry.second[j].second)
                        < kLinkPartitionBuffer)
                        ++f.nearPairs;
        // Lines that merely meet at an end point do not cross in the GEOS sense, so a clean join
        // adds nothing here.
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = i + 1; j < lines.size(); ++j)
                if (GEOSCrosses_r(h, lines[i].first, lines[j].first) == 1)
                    ++f.crossings;
        for (auto& line : lines)
            GEOSGeom_destroy_r(h, line.first);
        return f;
    };
    const Figures before = figuresOf(contours);
    const Figures after = figuresOf(out);
    // Released only after both measurements, because the lambda tests ends against it, and before
    // the session that owns the context goes away.
    GEOSGeom_destroy_r(h, strip);
    // The tiles' contours already cross a few times where the two warps
    // overlap by a cell; linking adds no crossing and leaves fewer broken
    // ends, in fewer lines.
    EXPECT_LT(after.lines, before.lines);
    EXPECT_LE(after.nearPairs, before.nearPairs);
    EXPECT_LE(after.crossings, before.crossings);
    // The expectations above do not stop the test, so the figures reach the report even when one
    // fails.
    RecordProperty("linesBefore", before.lines);
    RecordProperty("linesAfter", after.lines);
    RecordProperty("nearEndPairsBefore", before.nearPairs);
    RecordProperty("nearEndPairsAfter", after.nearPairs);
}

} // namespace
