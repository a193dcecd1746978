// The net-polygon filter on real polygon layers built into one topology and
// filtered against themselves, checked against GEOS: the Czech cadastral
// parcels (a mosaic: every face valid with its parcel's ids, gaps and holes
// only where GEOS finds holes in the union) and the Liechtenstein land use
// (overlapping and nested polygons: the intersect and contain faces cover
// exactly the union of the pairwise intersections).

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/arcedit/TopoPolygonFilter.h>

#include "arcedit/ArcEditTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace {

using namespace ArcEditTest;
using namespace Vel::KernelTest;
using Vel::Algorithm::NetPolygon;
using Vel::CartoKernel::TopoPolygonFilter;
using Vel::Geometries::Geometry;
using Vel::Geometries::MultiPolygon;
using Vel::Geometries::Polygon;
using Vel::GeosBridge::GeometryAlgo;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every fourth land-use polygon keeps the run short
// (the checks of overlaps hold for any subset). The parcels stay whole: a
// subset leaves faces enclosed by parcels that touch at points, which the
// union does not count as holes.
constexpr int kLandUseStride = 4;
#else
constexpr int kLandUseStride = 1;
#endif

constexpr int kLayer = 0;
constexpr double kRelativeArea = 1e-9;

// The records of a polygon layer, each with its record number, built into
// one topology with faces and filtered against themselves.
struct FilteredLayer {
    FilteredLayer(const char* folder, const char* name, int stride) : topology(Topology::createTopology())
    {
        ShapeLayerReader reader(sharedDataFolder(folder), name);
        EXPECT_TRUE(reader.isOpen());
        records = reader.count();
        for (int i = 0; i < records; i += stride) {
            OwnedGeometry polygon = reader.polygon(i);
            if (polygon == nullptr)
                continue;
            topology->addGeometry(polygon.get(), i, kLayer, 0, -1);
            sources.emplace_back(i, std::move(polygon));
        }
        topology->dealNodeArcTopology(kStepsWithFaces);
        for (const auto& source : sources)
            filter.addSourceGeometry(source.second.get(), source.first, kLayer);
        filter.setTopology(topology.get());
        filter.beginFilter();
    }

    std::size_t facesWithArea() const
    {
        std::size_t count = 0;
        for (const NetPolygon* face : topology->getNetPolygons())
            if (face != nullptr && face->getPolygonWithIsland()->getAera() > 0.0)
                ++count;
        return count;
    }

    // The sources as one multi-polygon (copies).
    OwnedGeometry collection() const
    {
        MultiPolygon* all = Vel::Geometries::GeometryFactory::createMultiPolygon();
        for (const auto& source : sources) {
            const Geometry* g = source.second.get();
            if (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
                all->addPolygon(static_cast<const Polygon*>(g)->clone(), true);
            } else {
                const auto* multi = static_cast<const MultiPolygon*>(g);
                for (std::uint64_t p = 0; p < multi->getCount(); ++p)
                    all->addPolygon(multi->getPolygon(p)->clone(), true);
            }
        }
        return OwnedGeometry(all);
    }

    int records = 0;
    std::vector<std::pair<int, OwnedGeometry> > sources;
    TopologyPtr topology;
    TopoPolygonFilter filter;
};

double areaOf(const TopoPolygonFilter::NetPolygonList& faces)
{
    double area = 0.0;
    for (const NetPolygon* face : faces)
        area += face->getPolygonWithIsland()->getAera();
    return area;
}

// The holes of a polygonal geometry: their number and total area.
void holesOf(const Geometry* g, std::size_t& count, double& area)
{
    if (g == nullptr)
        return;
    if (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
        const auto* polygon = static_cast<const Polygon*>(g);
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h) {
            ++count;
            area += polygon->getInteriorRing(h)->getAera();
        }
    } else if (g->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const MultiPolygon*>(g);
        for (std::uint64_t p = 0; p < multi->getCount(); ++p)
            holesOf(multi->getPolygon(p), count, area);
    }
}

class TopoPolygonFilterRealDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::is_directory(sharedDataFolder("liechtenstein")) ||
            !std::filesystem::is_directory(sharedDataFolder("cadastre-cz")))
            GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
    }
};

TEST_F(TopoPolygonFilterRealDataTest, CadastreParcelsAreValidFacesAroundTheirGaps)
{
    FilteredLayer layer("cadastre-cz", "parcely", 1);
    ASSERT_EQ(layer.records, 644);
    TopoPolygonFilter& filter = layer.filter;

    EXPECT_TRUE(filter.getIntersectPolygons().empty());
    EXPECT_TRUE(filter.getContainPolygons().empty());
    const std::size_t listed = filter.getValidPolygons().size() + filter.getGapPolygons().size() +
                               filter.getHolePolygons().size();
    EXPECT_EQ(listed, layer.facesWithArea());

    // Each parcel is filled exactly by the valid faces carrying its ids.
    std::map<int, double> filled;
    for (std::size_t i = 0; i < filter.getValidPolygons().size(); ++i) {
        const TopoPolygonFilter::EntityInfo& info = filter.getEntityInfos()[i];
        EXPECT_EQ(info.first, kLayer);
        filled[info.second] += filter.getValidPolygons()[i]->getPolygonWithIsland()->getAera();
    }
    EXPECT_EQ(filled.size(), layer.sources.size());
    for (const auto& source : layer.sources) {
        const double area = GeometryAlgo::getArea(source.second.get());
        EXPECT_NEAR(filled[source.first], area, area * kRelativeArea) << "parcel " << source.first;
    }

    // Gaps and holes are exactly the holes of the parcels' union.
    const OwnedGeometry all = layer.collection();
    const OwnedGeometry merged(GeometryAlgo::unaryUnion(all.get()));
    ASSERT_NE(merged, nullptr);
    std::size_t holes = 0;
    double holeArea = 0.0;
    holesOf(merged.get(), holes, holeArea);
    EXPECT_EQ(filter.getGapPolygons().size() + filter.getHolePolygons().size(), holes);
    const double uncovered = areaOf(filter.getGapPolygons()) + areaOf(filter.getHolePolygons());
    EXPECT_NEAR(uncovered, holeArea, std::max(holeArea, 1.0) * kRelativeArea);
}

TEST_F(TopoPolygonFilterRealDataTest, LandUseOverlapsAreTheIntersectAndContainFaces)
{
    FilteredLayer layer("liechtenstein", "landuse", kLandUseStride);
    ASSERT_EQ(layer.records, 180);
    TopoPolygonFilter& filter = layer.filter;

    // GEOS: the pairs that overlap or lie one within the other, and the
    // union of all pairwise intersections with an area.
    std::size_t overlapping = 0;
    std::size_t within = 0;
    MultiPolygon* shared = Vel::Geometries::GeometryFactory::createMultiPolygon();
    const OwnedGeometry sharedOwner(shared);
    const auto& sources = layer.sources;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (std::size_t j = i + 1; j < sources.size(); ++j) {
            const Geometry* a = sources[i].second.get();
            const Geometry* b = sources[j].second.get();
            if (!a->getEnvelope().intersect(b->getEnvelope()))
                continue;
            overlapping += GeometryAlgo::overlaps(a, b) ? 1 : 0;
            within += GeometryAlgo::within(a, b) || GeometryAlgo::within(b, a) ? 1 : 0;
            const OwnedGeometry common(GeometryAlgo::intersection(a, b));
            if (common == nullptr || GeometryAlgo::getArea(common.get()) == 0.0)
                continue;
            if (common->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
                shared->addPolygon(static_cast<Polygon*>(common.get())->clone(), true);
            } else {
                // A collection of the intersection's pieces: keep the areal ones.
                const auto* pieces = static_cast<const Vel::Geometries::GeometryCollection*>(common.get());
                for (std::uint64_t p = 0; p < pieces->getCount(); ++p) {
                    const Geometry* piece = pieces->getGeometry(p);
                    if (piece->getGeometryType() == Vel::Geometries::GeometryType_Polygon)
                        shared->addPolygon(static_cast<const Polygon*>(piece)->clone(), true);
                    else if (piece->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon)
                        for (std::uint64_t q = 0; q < static_cast<const MultiPolygon*>(piece)->getCount(); ++q)
                            shared->addPolygon(static_cast<const MultiPolygon*>(piece)->getPolygon(q)->clone(), true);
                }
            }
        }
    }
    if (kLandUseStride == 1) {
        EXPECT_EQ(overlapping, 11u);
        EXPECT_EQ(within, 31u);
    }
    const OwnedGeometry sharedUnion(GeometryAlgo::unaryUnion(shared));
    const double sharedArea = sharedUnion == nullptr ? 0.0 : GeometryAlgo::getArea(sharedUnion.get());
    if (kLandUseStride == 1) {
        ASSERT_GT(sharedArea, 0.0);
    }

    const double covered = areaOf(filter.getIntersectPolygons()) + areaOf(filter.getContainPolygons());
    EXPECT_NEAR(covered, sharedArea, std::max(sharedArea, 1.0) * kRelativeArea);
    if (kLandUseStride == 1) {
        EXPECT_FALSE(filter.getIntersectPolygons().empty());
        EXPECT_FALSE(filter.getContainPolygons().empty());
    }
    const std::size_t listed = filter.getValidPolygons().size() + filter.getIntersectPolygons().size() +
                               filter.getContainPolygons().size() + filter.getGapPolygons().size() +
                               filter.getHolePolygons().size();
    EXPECT_EQ(listed, layer.facesWithArea());
}

} // namespace

#endif // VEL_TEST_HAVE_SHAPELIB
