// The Liechtenstein building centroids as label candidates in the land use:
// no two kept points closer than the minimum distance.

#include "../OperatorTestSupport.h"

#include <CartoOps/point/LabelPtSelect.h>

#include <Geometries/Point.h>

#include <cmath>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::LabelPtSelect;

#ifdef VEL_TEST_HAVE_GEOS
// Built with GEOS only, because the test computes the building centroids with it.
class LabelPtSelectRealDataTest : public TopoOpsTest {};

TEST_F(LabelPtSelectRealDataTest, BuildingCentroidsKeptApartInTheLandUse)
{
    // A missing provider or missing data skips the test instead of failing it, so it can run where
    // the real data are not installed.
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (landuse == nullptr || buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    TopoOpsGeos geos;
    std::vector<std::string> centroids;
    for (GEOSGeometry* building : geos.read(buildings)) {
        GEOSGeometry* centroid = geos.keep(GEOSGetCentroid_r(geos.handle, building));
        char* text = GEOSGeomToWKT_r(geos.handle, centroid);
        centroids.push_back(text);
        // GEOS allocated the text, so GEOS has to free it; push_back has already copied it into a
        // std::string.
        GEOSFree_r(geos.handle, text);
    }
    DataStore* candidates = layerOf("lprCandidates", Geometries::GeometryType_Point, centroids);
    ASSERT_NE(candidates, nullptr);
    const double minDistance = 50.0;
    LabelPtSelect* op = LabelPtSelect::create();
    // Every polygon's choice is kept however deep inside; the grid is
    // derived from the polygons.
    op->Initialize(landuse, candidates, 0.0, -1e9, minDistance, 0.0, Vel::CartoKernel::LabelPtSelectMethod_Centroid);
    op->dealSelect();
    const std::vector<int> kept(op->getResultSelect().begin(), op->getResultSelect().end());
    // Without this check an empty selection would pass the distance test below, as there would be
    // no pair to compare.
    ASSERT_FALSE(kept.empty());
    std::vector<std::pair<double, double> > points;
    // The selection holds feature ids of the candidate layer, so the coordinates are fetched from
    // there.
    for (int fid : kept) {
        Feature* feature = candidates->GetFeature(fid);
        ASSERT_NE(feature, nullptr);
        const auto* point = dynamic_cast<const Geometries::Point*>(feature->GetGeometry());
        ASSERT_NE(point, nullptr);
        points.emplace_back(point->getX(), point->getY());
        // The geometry belongs to the feature, so its coordinates are copied out before the
        // feature is destroyed.
        Feature::DestroyFeature(feature);
    }
    int close = 0;
    // Compares each pair once, starting j after i. The comparison is strict, so two points exactly
    // 50 apart are allowed.
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j)
            if (std::hypot(points[i].first - points[j].first, points[i].second - points[j].second) < minDistance)
                ++close;
    EXPECT_EQ(close, 0);
    const std::string path = m_folder + "/labels.shp";
    EXPECT_TRUE(op->exportSelectResult(path.c_str()));
    // The export has to write as many features as were selected, counted from the file itself.
    EXPECT_EQ(ogrFeatureCount(path), static_cast<long long>(kept.size()));
    // Puts both counts into the test report, where a change in how many candidates survive can be
    // seen without failing the test.
    RecordProperty("candidates", static_cast<int>(centroids.size()));
    RecordProperty("kept", static_cast<int>(kept.size()));
    LabelPtSelect::destroy(op);
}
#endif

} // namespace
} // namespace CartoOperatorTests
