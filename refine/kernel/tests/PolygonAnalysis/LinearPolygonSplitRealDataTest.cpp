// Splitting real long narrow polygons: the Liechtenstein primary and
// secondary roads, buffered by 6 m and united per name, and the Rhine's
// riverbank outline as a polygon. Each source is split on its own and its
// pieces judged with GEOS: each valid, no two overlapping by more than a
// millionth of the source's area, and together covering the source's area.
// Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/PolygonAnalysis/LinearPolygonSplit.h>

#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using GeosBridge::GeometryAlgo;
using KernelTest::OwnedGeometry;

struct LpsRealSource {
    std::string name;
    OwnedGeometry geometry;
};

// The named primary and secondary roads, each name's lines united and
// buffered by 6 m, then the Rhine's riverbank rings as one polygonal
// geometry; empty when the data is absent. The unnamed roads are left out:
// they have no name to be united by.
std::vector<LpsRealSource> lpsRealSources()
{
    std::vector<LpsRealSource> out;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/roads.shp") || !std::filesystem::exists(folder + "/waterways.shp"))
        return out;

    KernelTest::ShapeLayerReader roads(folder, "roads");
    std::map<std::string, Geometries::GeoVectorT<Geometries::Geometry*> > byName;
    for (int i = 0; i < roads.count(); ++i) {
        const std::string kind = roads.text(i, "highway");
        const std::string name = roads.text(i, "name");
        if ((kind != "primary" && kind != "secondary") || name.empty())
            continue;
        for (OwnedGeometry& line : roads.linesOf(i))
            byName[name].push_back(line.release());
    }
    for (auto& entry : byName) {
        OwnedGeometry lines(Geometries::GeometryFactory::createGeometryCollection(entry.second, true));
        OwnedGeometry united(GeometryAlgo::unaryUnion(lines.get()));
        OwnedGeometry buffered(united ? GeometryAlgo::buffer(united.get(), 6.0, 8) : nullptr);
        if (buffered)
            out.push_back({entry.first, std::move(buffered)});
    }

    KernelTest::ShapeLayerReader waterways(folder, "waterways");
    Geometries::GeoVectorT<Geometries::Geometry*> banks;
    for (int i = 0; i < waterways.count(); ++i) {
        if (waterways.text(i, "waterway") != "riverbank" || waterways.text(i, "name") != "Rhein")
            continue;
        for (OwnedGeometry& line : waterways.linesOf(i)) {
            const auto& ring = static_cast<const Geometries::LineString&>(*line);
            banks.push_back(Geometries::GeometryFactory::createPolygon(
                Geometries::GeometryFactory::createLinearRing(ring.getPoints()), true));
        }
    }
    if (!banks.empty()) {
        OwnedGeometry parts(Geometries::GeometryFactory::createGeometryCollection(banks, true));
        OwnedGeometry outline(GeometryAlgo::unaryUnion(parts.get()));
        if (outline)
            out.push_back({"Rhein riverbank", std::move(outline)});
    }
    return out;
}

TEST(LinearPolygonSplitRealData, RoadAndRiverPiecesAreValidAndTileTheirSource)
{
    const std::vector<LpsRealSource> sources = lpsRealSources();
    if (sources.empty())
        GTEST_SKIP() << "the Liechtenstein data is missing";
    std::size_t splitSources = 0;
    for (const LpsRealSource& source : sources) {
        SCOPED_TRACE(source.name);
        LinearPolygonSplit splitter;
        splitter.addGeometry(source.geometry.get());
        splitter.dealLinearPolygonSplit();
        const Geometries::GeoVectorT<Geometries::Geometry*>& pieces = splitter.getResGeometries();
        ASSERT_FALSE(pieces.empty());
        if (pieces.size() > 1)
            ++splitSources;

        // The source as the splitter keeps it: its tiny holes removed.
        OwnedGeometry kept(source.geometry->clone());
        splitter.removeSmallInterRingInGeo(kept.get());
        const double area = GeometryAlgo::getArea(kept.get());
        ASSERT_GT(area, 0.0);

        double sum = 0.0;
        std::vector<Geometries::Envelope> boxes;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(GeometryAlgo::isValid(pieces[i]), 1) << "piece " << i;
            sum += GeometryAlgo::getArea(pieces[i]);
            boxes.push_back(pieces[i]->getEnvelope());
        }
        double overlap = 0.0;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                if (!boxes[i].intersect(boxes[j]))
                    continue;
                OwnedGeometry meet(GeometryAlgo::intersection(pieces[i], pieces[j]));
                if (meet)
                    overlap += GeometryAlgo::getArea(meet.get());
            }
        EXPECT_LT(overlap, 1e-6 * area) << pieces.size() << " pieces";

        Geometries::GeoVectorT<Geometries::Geometry*> copies;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            copies.push_back(pieces[i]->clone());
        OwnedGeometry all(Geometries::GeometryFactory::createGeometryCollection(copies, true));
        OwnedGeometry united(GeometryAlgo::unaryUnion(all.get()));
        ASSERT_TRUE(united);
        EXPECT_NEAR(GeometryAlgo::getArea(united.get()), area, 1e-6 * area);
        EXPECT_NEAR(sum, area, 1e-6 * area);
    }
    // The roads narrow and fork: the check is empty if nothing is cut.
    EXPECT_GT(splitSources, sources.size() / 2) << splitSources << " of " << sources.size() << " sources cut";
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
