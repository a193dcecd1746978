// Self positions of the Liechtenstein land-use outlines snapped away at
// 0.5 m: nothing is left for a fresh detection, the topology is consistent,
// and every face keeps its area within 0.1 %, except slivers narrower than
// epsilon, which the snap closes and leaves to the face around them.

#include <RefineKernel/ArcSnap/TopoArcSelfProcessor.h>

#include "ArcSnapTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "ArcSnapGeos.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

const double kLandUseEpsilon = 0.5;

TopologyPtr landUseTopology()
{
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    if (!reader.isOpen())
        return nullptr;
    TopologyPtr topology(Algorithm::Topology::createTopology());
    for (const auto& polygon : reader.polygons())
        topology->addGeometry(polygon.second.get(), polygon.first, 0, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return topology;
}

struct LandUseFace {
    double area = 0.0;
    double perimeter = 0.0;
    // A point inside the face.
    double x = 0.0, y = 0.0;
};

std::vector<LandUseFace> landUseFaces(Algorithm::Topology& topology, const GeosContext& geos)
{
    std::vector<LandUseFace> faces;
    for (Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        GEOSGeometry* shape = geos.polygon(face->getPolygonWithIsland());
        LandUseFace f;
        GEOSArea_r(geos.handle(), shape, &f.area);
        GEOSLength_r(geos.handle(), shape, &f.perimeter);
        GEOSGeometry* inside = GEOSPointOnSurface_r(geos.handle(), shape);
        GEOSGeomGetX_r(geos.handle(), inside, &f.x);
        GEOSGeomGetY_r(geos.handle(), inside, &f.y);
        GEOSGeom_destroy_r(geos.handle(), inside);
        GEOSGeom_destroy_r(geos.handle(), shape);
        faces.push_back(f);
    }
    return faces;
}

// Which face of `after` holds the point; -1 for none.
int landUseFaceAt(Algorithm::Topology& after, const GeosContext& geos, double x, double y)
{
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.handle(), x, y);
    int found = -1;
    const auto& faces = after.getNetPolygons();
    for (std::size_t i = 0; i < faces.size() && found < 0; ++i) {
        GEOSGeometry* shape = geos.polygon(faces[i]->getPolygonWithIsland());
        if (GEOSContains_r(geos.handle(), shape, point) == 1)
            found = static_cast<int>(i);
        GEOSGeom_destroy_r(geos.handle(), shape);
    }
    GEOSGeom_destroy_r(geos.handle(), point);
    return found;
}

TEST(TopoArcSelfProcessorRealData, LiechtensteinLandUseKeepsItsFaces)
{
    TopologyPtr topology = landUseTopology();
    if (!topology)
        GTEST_SKIP() << "the Liechtenstein land use is not available";
    const GeosContext geos;
    const std::vector<LandUseFace> before = landUseFaces(*topology, geos);
    ASSERT_GT(before.size(), 100u);

    TopoArcSelfProcessor processor;
    processor.setTopology(topology.get());
    processor.setDistanceEpsilon(kLandUseEpsilon);
    processor.processDoubtablePos();
    // Real near misses of outlines with themselves, not a few made up.
    const std::size_t positions = processor.getIntersectionInfos().size();
    EXPECT_GE(positions, 3u);
    ASSERT_TRUE(processor.dealProcessUnits()) << processor.getErrorMessage();

    TopoArcSelfProcessor fresh;
    fresh.setTopology(topology.get());
    fresh.setDistanceEpsilon(kLandUseEpsilon);
    fresh.processDoubtablePos();
    EXPECT_EQ(fresh.getIntersectionInfos().size(), 0u);
    EXPECT_TRUE(consistentTopology(*topology));

    // The clean-up dropped the faces: built again, they are judged face by
    // face against those before, each found by a point inside it.
    topology->dealNodeArcTopology(Algorithm::kStepFaces);
    EXPECT_TRUE(consistentTopology(*topology));
    std::vector<LandUseFace> after = landUseFaces(*topology, geos);
    std::size_t changed = 0;
    for (const LandUseFace& face : before) {
        const int at = landUseFaceAt(*topology, geos, face.x, face.y);
        ASSERT_GE(at, 0) << "no face at (" << face.x << ", " << face.y << ")";
        const double change = std::fabs(after[at].area - face.area);
        if (change <= 0.001 * face.area)
            continue;
        ++changed;
        // Otherwise a sliver (mean width below epsilon) gone into the face
        // around it, or a face beside a snapped place, which moved its
        // outline by epsilon at most.
        const bool sliver = 2.0 * face.area / face.perimeter <= kLandUseEpsilon;
        EXPECT_TRUE(sliver || change <= kLandUseEpsilon * face.perimeter)
            << "a face of " << face.area << " m2 at (" << face.x << ", " << face.y << ") changed to "
            << after[at].area << " m2";
    }
    // Only round the places snapped: a moved vertex lies between two faces,
    // and a position moves two vertices.
    EXPECT_LE(changed, 4 * positions);
    EXPECT_LT(after.size(), before.size());
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel

#endif
