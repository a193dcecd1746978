// The land-use processor on real data: the parcels of the Czech cadastre and
// the land-use polygons of Liechtenstein, run with mode 0. The neighbours
// are judged against GEOS (an STRtree and relate over the same polygons).

#include "LandUseProcessorProbe.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LinearRing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#if VEL_TEST_HAVE_SHAPELIB
#include "support/ShapeLayerReader.h"
#endif
#if VEL_TEST_HAVE_SHAPELIB && VEL_TEST_HAVE_GEOS
#include "../ArcSnap/ArcSnapGeos.h"
#endif

namespace {

using namespace Vel;
using LandUseTest::levelTreeFixture;
using LandUseTest::makeLandUse;
using RefineKernel::LandUseProcessor;
using RefineKernel::LandUseProcessorProbe;
// Feeds two real polygon layers to the land-use processor, runs merge(0) and checks the neighbour
// map it builds, here and below a map from land ID to the IDs it touches. The level tree must be
// read before the merge, and results are then read through the probe. The helpers check that map
// for symmetry and rebuild it independently from the same polygons. GEOS numbers lands by their
// position in a vector, so the comparison holds only while positions equal land IDs.
typedef std::map<std::uint64_t, std::set<std::uint64_t>> LandUseRealNeighbours;

#if VEL_TEST_HAVE_SHAPELIB

// at() throws if a listed neighbour has no entry of its own, so a dangling ID ends the test
// instead of passing unnoticed.
void landUseRealExpectSymmetric(const LandUseRealNeighbours& neighbours)
{
    for (const auto& land : neighbours) {
        EXPECT_EQ(land.second.count(land.first), 0u) << land.first;
        for (std::uint64_t other : land.second)
            EXPECT_EQ(neighbours.at(other).count(land.first), 1u) << land.first << " lists " << other;
    }
}

// Exact and order-dependent: the same ring started at another vertex or run the other way counts
// as different.
bool landUseRealSameRing(const Geometries::LinearRing* a, const Geometries::LinearRing* b)
{
    if (a->getPointsCount() != b->getPointsCount())
        return false;
    for (std::uint64_t i = 0; i < a->getPointsCount(); ++i)
        if (a->getPoint(i).getX() != b->getPoint(i).getX() || a->getPoint(i).getY() != b->getPoint(i).getY())
            return false;
    return true;
}

bool landUseRealSamePolygon(const Geometries::Polygon* a, const Geometries::Polygon* b)
{
    if (!landUseRealSameRing(a->getExteriorRing(), b->getExteriorRing()) ||
        a->getInteriorRingsCount() != b->getInteriorRingsCount())
        return false;
    for (std::uint64_t i = 0; i < a->getInteriorRingsCount(); ++i)
        if (!landUseRealSameRing(a->getInteriorRing(i), b->getInteriorRing(i)))
            return false;
    return true;
}

#if VEL_TEST_HAVE_GEOS
// Travels through GEOS as the void* of a tree query; the caller must empty hits before the next
// query.
struct LandUseRealQuery {
    GEOSContextHandle_t handle;
    std::vector<std::size_t> hits;
};

// The item is a polygon index stored in the pointer value, not an address, so it must not be
// dereferenced.
void landUseRealCollect(void* item, void* data)
{
    static_cast<LandUseRealQuery*>(data)->hits.push_back(reinterpret_cast<std::size_t>(item));
}

// The pairs GEOS finds sharing a boundary line or meeting in their
// interiors, found through an STRtree.
LandUseRealNeighbours landUseRealGeosNeighbours(const std::vector<const Geometries::Polygon*>& polygons,
                                                double& areaSum)
{
    RefineKernel::ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> made;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    areaSum = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        made.push_back(geos.polygon(polygons[i]));
        double area = 0;
        GEOSArea_r(h, made.back(), &area);
        areaSum += area;
        GEOSSTRtree_insert_r(h, tree, made.back(), reinterpret_cast<void*>(i));
    }
    LandUseRealNeighbours out;
    LandUseRealQuery query{h, {}};
    for (std::size_t i = 0; i < made.size(); ++i) {
        query.hits.clear();
        // The tree compares envelopes only, so the hits are mere candidates and include polygon i
        // itself.
        GEOSSTRtree_query_r(h, tree, made[i], landUseRealCollect, &query);
        // Indexing creates the entry even when nothing is found; an isolated polygon needs its
        // empty set for the maps to compare equal.
        std::set<std::uint64_t>& set = out[i];
        // The fifth place of the pattern is boundary against boundary: 1 asks for a common line,
        // so a corner touch (0) fails. The first place is interior against interior, which catches
        // a polygon lying inside another. GEOS returns 2 on an error, hence the test for exactly
        // 1.
        for (std::size_t j : query.hits)
            if (j != i && (GEOSRelatePattern_r(h, made[i], made[j], "****1****") == 1 ||
                           GEOSRelatePattern_r(h, made[i], made[j], "T********") == 1))
                set.insert(j);
    }
    // The tree goes before the geometries it was filled with, and both before the context they
    // were made in.
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* g : made)
        GEOSGeom_destroy_r(h, g);
    return out;
}
#endif

TEST(LandUseProcessorRealDataTest, CadastreParcels)
{
    KernelTest::ShapeLayerReader parcels(KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
    ASSERT_TRUE(parcels.isOpen());
    ASSERT_EQ(parcels.count(), 644);
    auto processor = makeLandUse();
    ASSERT_TRUE(processor->setTreeFilePath(levelTreeFixture("cadastre-cz-parcely.xml").c_str(), false));
    LandUseProcessorProbe probe(*processor);
    std::vector<KernelTest::OwnedGeometry> inputs;
    std::vector<std::string> codes;
    for (int i = 0; i < parcels.count(); ++i) {
        inputs.push_back(parcels.polygon(i));
        // Rounding to an integer first gives a code like "2", where to_string on the double would
        // give "2.000000".
        codes.push_back(std::to_string(std::lround(parcels.number(i, "DruhPozemk"))));
        ASSERT_NE(inputs.back(), nullptr) << i;
        ASSERT_EQ(inputs.back()->getGeometryType(), Geometries::GeometryType_Polygon) << i;
        // The call returns the number of lands held, so i + 1 proves that this polygon became
        // exactly one land with ID i.
        ASSERT_EQ(processor->addLandInfo(inputs.back().get(), 1, 1000 + i, codes.back().c_str(), false),
                  static_cast<std::uint64_t>(i + 1));
    }
    processor->merge(0);

    const LandUseRealNeighbours neighbours(probe.neighbours().begin(), probe.neighbours().end());
    ASSERT_EQ(neighbours.size(), 644u);
    landUseRealExpectSymmetric(neighbours);
    double areaSum = 0;
    for (const auto& area : probe.areas())
        areaSum += area.second;
    EXPECT_NEAR(areaSum, 2015291.0, 0.5);

#if VEL_TEST_HAVE_GEOS
    std::vector<const Geometries::Polygon*> polygons;
    for (const auto& input : inputs)
        polygons.push_back(static_cast<const Geometries::Polygon*>(input.get()));
    double geosArea = 0;
    const LandUseRealNeighbours expected = landUseRealGeosNeighbours(polygons, geosArea);
    EXPECT_EQ(neighbours, expected);
    // Relative tolerance: about 0.002 on a total near two million.
    EXPECT_NEAR(areaSum, geosArea, 1e-9 * geosArea);
    std::size_t pairs = 0;
    // Each adjacency is counted from both sides, so the bound asks for more than one neighbour per
    // parcel on average.
    for (const auto& land : neighbours)
        pairs += land.second.size();
    EXPECT_GT(pairs, 644u); // the parcels form a tiling: most have several neighbours
#endif

    Geometries::GeoVectorT<Geometries::Geometry*> geometries;
    Algorithm::AlgorithmVectorT<int> layers, fids;
    Algorithm::AlgorithmVectorT<const char*> resultCodes;
    processor->getMergeResult(geometries, layers, fids, resultCodes);
    ASSERT_EQ(geometries.size(), 644u);
    // No land was merged, so result i is still input i; the 1000 offset keeps feature IDs distinct
    // from land IDs.
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        EXPECT_EQ(fids[i], static_cast<int>(1000 + i));
        EXPECT_EQ(resultCodes[i], codes[i]);
        EXPECT_TRUE(landUseRealSamePolygon(static_cast<const Geometries::Polygon*>(geometries[i]),
                                           static_cast<const Geometries::Polygon*>(inputs[i].get())))
            << i;
    }
}

TEST(LandUseProcessorRealDataTest, LiechtensteinLanduse)
{
    KernelTest::ShapeLayerReader landuse(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    ASSERT_TRUE(landuse.isOpen());
    ASSERT_EQ(landuse.count(), 180);
    auto processor = makeLandUse();
    ASSERT_TRUE(processor->setTreeFilePath(levelTreeFixture("liechtenstein-landuse.xml").c_str(), false));
    // Comes after the tree is read, because without a tree the level stays 0.
    processor->setCompressLevel(1);
    LandUseProcessorProbe probe(*processor);
    std::uint64_t lands = 0;
    std::vector<const Geometries::Polygon*> polygons;
    std::vector<KernelTest::OwnedGeometry> inputs;
    for (int i = 0; i < landuse.count(); ++i) {
        inputs.push_back(landuse.polygon(i));
        // A record without a polygon adds no land, so from here on land IDs may differ from record
        // numbers.
        if (inputs.back() == nullptr)
            continue;
        lands = processor->addLandInfo(inputs.back().get(), 2, i, landuse.text(i, "landuse").c_str(), false);
    }
    ASSERT_GE(lands, 180u);
    processor->merge(0);
    const LandUseRealNeighbours neighbours(probe.neighbours().begin(), probe.neighbours().end());
    ASSERT_EQ(neighbours.size(), lands);
    landUseRealExpectSymmetric(neighbours);
    // Compressed to the first level: every code is a first-level class or
    // empty (the polygons with only a `natural` value).
    for (const auto& code : probe.codes())
        EXPECT_TRUE(code.second.empty() || code.second == "built_up" || code.second == "agricultural" ||
                    code.second == "natural")
            << code.first << " " << code.second;

#if VEL_TEST_HAVE_GEOS
    // Takes the processor's lands instead of the inputs, since a multi-part record becomes several
    // lands; position in this vector must equal the land ID.
    for (const auto& land : probe.geometries())
        polygons.push_back(static_cast<const Geometries::Polygon*>(land.second));
    double geosArea = 0;
    EXPECT_EQ(neighbours, landUseRealGeosNeighbours(polygons, geosArea));
#endif
}

#endif

} // namespace
