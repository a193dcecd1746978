// A 5 m closing of the Liechtenstein buildings, through GEOS buffers and
// through the polygon offset: neighbours merge, the closing matches GEOS's
// own (a buffer of each building, the union, its negative buffer), and with
// round joins every building stays covered.
//
// Mitre joins over-erode: the negative buffer mitres the concave corners
// where merged outlines meet, reaching up to the mitre limit times the
// distance into the polygon, so with a limit of 5 about a hundred buildings
// lose more than 1% of their area, in GEOS's own closing as in ours. The
// mitred areas agree with GEOS's closing to 0.1% only: its one negative
// buffer of the whole union lets a mitre that runs out of one outline cut
// into another one up to 25 m away, where ours shrinks each merged outline
// on its own and matches GEOS's negative buffer of each polygon of the
// union. With round joins (8 segments a quarter circle) no join runs out of
// its outline, both agree to 1e-6 and every building is covered.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <OrnamentKernel/polygon/GeometryExpandAndShrink.h>

#include <support/ShapeLayerReader.h>

#include <Algorithm/index/RTree.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

using namespace Vel;
using Vel::GeosBridge::GeometryAlgo;
using Vel::OrnamentKernel::GeometryExpandAndShrink;

namespace {

using Owned = Algorithm::OwnedGeometry<Geometries::Geometry>;

constexpr double kClosing = 5.0;
constexpr int kSquareCap = 3;
constexpr int kRoundJoin = 1;
constexpr int kMitreJoin = 2;
constexpr double kMitreLimit = 5.0;
// The share of a building's area a result may leave uncovered.
constexpr double kUncoveredShare = 0.01;

struct Style {
    int quadrantSegments;
    int joinStyle;
};
const Style kMitre = {2, kMitreJoin};
const Style kRound = {8, kRoundJoin};

// Under the sanitizers every eighth building is enough.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

class ExpandShrinkRealData : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
        if (!std::filesystem::exists(folder + "/buildings.shp"))
            GTEST_SKIP() << "no shared data";
        KernelTest::ShapeLayerReader reader(folder, "buildings");
        ASSERT_TRUE(reader.isOpen());
        m_polygons = reader.polygons();
        for (std::size_t i = 0; i < m_polygons.size(); i += kStride)
            m_buildings.push_back(m_polygons[i].second.get());
        ASSERT_GT(m_buildings.size(), 100u);
    }

    // A closing with merging in mode 3, its results owned by closing.
    GeometryExpandAndShrink::GeometryList close(GeometryExpandAndShrink& closing, const Style& style, bool offset)
    {
        closing.setBufferParameters(style.quadrantSegments, kSquareCap, style.joinStyle, kMitreLimit);
        closing.Initialize(kClosing, kClosing, GeometryExpandAndShrink::kEdgeOrOverlap, offset);
        for (const Geometries::Geometry* building : m_buildings)
            closing.addGeometry(building->clone());
        closing.dealExpandAndShrink(true);
        return closing.getResultGeometries();
    }

    // GEOS's closing: the buffer of each building, the union of them all and
    // its negative buffer, of the whole union or of each of its polygons.
    Owned geosClosing(const Style& style, bool eachPolygon = false) const
    {
        Geometries::GeoVectorT<Geometries::Polygon*> parts;
        for (const Geometries::Geometry* building : m_buildings)
            parts.push_back(static_cast<Geometries::Polygon*>(GeometryAlgo::buffer(
                building, kClosing, style.quadrantSegments, kSquareCap, style.joinStyle, kMitreLimit)));
        Owned all(Geometries::GeometryFactory::createMultiPolygon(parts, true));
        Owned merged(GeometryAlgo::unaryUnion(all.get()));
        if (!eachPolygon || merged == nullptr || merged->getGeometryType() != Geometries::GeometryType_MultiPolygon)
            return Owned(GeometryAlgo::buffer(merged.get(), -kClosing, style.quadrantSegments, kSquareCap,
                style.joinStyle, kMitreLimit));
        const auto* outlines = static_cast<const Geometries::MultiPolygon*>(merged.get());
        Geometries::GeoVectorT<Geometries::Polygon*> shrunk;
        for (std::uint64_t i = 0; i < outlines->getCount(); ++i) {
            Owned part(GeometryAlgo::buffer(outlines->getPolygon(i), -kClosing, style.quadrantSegments, kSquareCap,
                style.joinStyle, kMitreLimit));
            collectPolygons(part.get(), shrunk);
        }
        return Owned(Geometries::GeometryFactory::createMultiPolygon(shrunk, true));
    }

    // Moves clones of the polygons of geometry to out.
    static void collectPolygons(const Geometries::Geometry* geometry, Geometries::GeoVectorT<Geometries::Polygon*>& out)
    {
        if (geometry == nullptr)
            return;
        if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
            const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
            if (!polygon->isEmpty())
                out.push_back(polygon->clone());
        } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
            for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                collectPolygons(multi->getPolygon(i), out);
        }
    }

    // The buildings that the results do not cover up to the allowed share of
    // their area.
    std::size_t uncoveredBuildings(const GeometryExpandAndShrink::GeometryList& results) const
    {
        Algorithm::RTree<std::uint64_t> index;
        for (std::size_t i = 0; i < results.size(); ++i) {
            const Geometries::Envelope e = results[i]->getEnvelope();
            const double min[2] = {e.getMinX(), e.getMinY()}, max[2] = {e.getMaxX(), e.getMaxY()};
            index.insertRect(min, max, i);
        }
        std::size_t uncovered = 0;
        std::vector<std::uint64_t> found;
        for (const Geometries::Geometry* building : m_buildings) {
            const Geometries::Envelope e = building->getEnvelope();
            const double min[2] = {e.getMinX(), e.getMinY()}, max[2] = {e.getMaxX(), e.getMaxY()};
            found.clear();
            index.searchRect(min, max, found);
            const double area = GeometryAlgo::getArea(building);
            double covered = 0;
            for (std::uint64_t r : found) {
                const Owned common(GeometryAlgo::intersection(building, results[r]));
                covered += common ? GeometryAlgo::getArea(common.get()) : 0.0;
            }
            if (area - covered > kUncoveredShare * area)
                ++uncovered;
        }
        return uncovered;
    }

    static double totalArea(const GeometryExpandAndShrink::GeometryList& results)
    {
        double area = 0;
        for (const Geometries::Geometry* g : results)
            area += GeometryAlgo::getArea(g);
        return area;
    }

    std::vector<std::pair<int, KernelTest::OwnedPolygon> > m_polygons;
    std::vector<const Geometries::Geometry*> m_buildings;
};

} // namespace

TEST_F(ExpandShrinkRealData, MitreClosingMergesNeighbours)
{
    const Owned reference = geosClosing(kMitre);
    ASSERT_TRUE(reference);
    const double referenceArea = GeometryAlgo::getArea(reference.get());
    const Owned eachOutline = geosClosing(kMitre, true);
    ASSERT_TRUE(eachOutline);
    const double eachOutlineArea = GeometryAlgo::getArea(eachOutline.get());
    std::size_t counts[2] = {0, 0};
    for (const bool offset : {false, true}) {
        SCOPED_TRACE(offset ? "offset" : "GEOS");
        GeometryExpandAndShrink closing;
        const GeometryExpandAndShrink::GeometryList results = close(closing, kMitre, offset);
        counts[offset] = results.size();
        EXPECT_GT(results.size(), 0u);
        EXPECT_LT(results.size(), m_buildings.size());
        // The offset mitres at its own limit (2), so it erodes a little less.
        EXPECT_NEAR(totalArea(results) / referenceArea, 1.0, offset ? 0.01 : 1e-3);
        // Through GEOS the merged outlines are the polygons of the union, each
        // shrunk as GEOS shrinks it alone.
        if (!offset) {
            EXPECT_NEAR(totalArea(results) / eachOutlineArea, 1.0, 1e-6);
        }
    }
    RecordProperty("buildings", static_cast<int>(m_buildings.size()));
    RecordProperty("geos_polygons", static_cast<int>(counts[0]));
    RecordProperty("offset_polygons", static_cast<int>(counts[1]));
}

TEST_F(ExpandShrinkRealData, RoundClosingMatchesGeosAndCoversEveryBuilding)
{
    const Owned reference = geosClosing(kRound);
    ASSERT_TRUE(reference);
    const double referenceArea = GeometryAlgo::getArea(reference.get());
    std::size_t counts[2] = {0, 0};
    for (const bool offset : {false, true}) {
        SCOPED_TRACE(offset ? "offset" : "GEOS");
        GeometryExpandAndShrink closing;
        const GeometryExpandAndShrink::GeometryList results = close(closing, kRound, offset);
        counts[offset] = results.size();
        EXPECT_LT(results.size(), m_buildings.size());
        EXPECT_EQ(uncoveredBuildings(results), 0u);
        // The offset approximates its arcs by its own tolerance.
        EXPECT_NEAR(totalArea(results) / referenceArea, 1.0, offset ? 0.01 : 1e-6);
    }
    RecordProperty("geos_polygons", static_cast<int>(counts[0]));
    RecordProperty("offset_polygons", static_cast<int>(counts[1]));
}

#endif // VEL_TEST_HAVE_SHAPELIB
