// The branch split of the Liechtenstein waterways buffered by 10 m and
// united, at buffer distance 10 m, with a skeleton topology of the
// waterway lines named by their `name`: every piece is valid, the pieces
// of a polygon add up to its area and do not overlap (their union has the
// same area), and a polygon holding a skeleton branch node after the
// short-dangle removal comes out in two pieces or more.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include <CartoKernel/split/PolygonBranchSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoNode.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>

#include "split/BranchSplitData.h"

#include <gtest/gtest.h>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonBranchSplit;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the Rhine (over 5000 vertices, most of the run's
// triangles) is left out.
constexpr std::uint64_t kMaxVertices = 5000;
#else
constexpr std::uint64_t kMaxVertices = ~static_cast<std::uint64_t>(0);
#endif

constexpr double kRelativeTolerance = 1e-9;

TEST(BranchSplitRealDataTest, BufferedWaterways)
{
    if (!BranchSplitData::layerPresent("waterways"))
        GTEST_SKIP() << "no waterways layer";
    const BranchSplitData::NamedLines lines = BranchSplitData::namedLines("waterways");
    ASSERT_FALSE(lines.lines.empty());
    const auto polygons = BranchSplitData::bufferedUnion(lines, 10);
    ASSERT_FALSE(polygons.empty());

    PolygonBranchSplit split;
    split.setFuzzyTolerance(1e-6);
    split.setIntersectionEpsilon(1e-9);
    split.setRedundancyVertexTolerance(1e-6);
    split.setBufferDistance(10);
    std::size_t branched = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const Geometries::Polygon* source = polygons[i].get();
        if (source->getExteriorRing()->getPointsCount() >= kMaxVertices)
            continue;
        const double sourceArea = GeometryAlgorithm::cacGeometryArea(source);
        BranchSplitData::OwnedTopology topology(BranchSplitData::skeletonFor(lines, source));
        split.setSkeletonLineTopology(topology.get());
        split.setSourcePolygon(const_cast<Geometries::Polygon*>(source), false);
        split.split();

        // Branch nodes left inside the polygon after the dangle removal.
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(source);
        bool hasBranch = false;
        for (const Algorithm::TopoNode* node : topology->getTopoNodes()) {
            if (node->getArcSpokeSize() <= 2)
                continue;
            Geometries::Point* point = Geometries::GeometryFactory::createPoint(node->getPoint());
            hasBranch = hasBranch || GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared, point);
            Geometries::GeometryFactory::destoryGeometry(point);
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);

        PolygonBranchSplit::PolygonList& pieces = split.getSplitPolygons();
        ASSERT_FALSE(pieces.empty()) << "polygon " << i;
        double sum = 0;
        Geometries::GeoVectorT<Geometries::Polygon*> all;
        for (Geometries::Polygon* piece : pieces) {
            EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(piece), 1) << "polygon " << i;
            sum += GeometryAlgorithm::cacGeometryArea(piece);
            all.push_back(piece);
        }
        EXPECT_NEAR(sum, sourceArea, kRelativeTolerance * sourceArea) << "polygon " << i;
        KernelTest::OwnedGeometry members(Geometries::GeometryFactory::createMultiPolygon(all, true));
        pieces.clear();
        KernelTest::OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(members.get()));
        EXPECT_NEAR(GeometryAlgorithm::cacGeometryArea(united.get()), sourceArea, kRelativeTolerance * sourceArea)
            << "polygon " << i;
        if (hasBranch) {
            ++branched;
            EXPECT_GE(all.size(), 2u) << "polygon " << i;
        }
        split.setSkeletonLineTopology(nullptr);
        split.reset();
    }
    EXPECT_GT(branched, 0u);
}

} // namespace

#endif
