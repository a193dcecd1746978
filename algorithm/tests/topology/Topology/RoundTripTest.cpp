// A real polygon layer goes into a topology as shared arcs and comes back
// out, feature by feature, through entity rebuilding.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <Algorithm/topology/PolygonCovertTopoArc.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/MultiPolygon.h>

#include "topology/TopologyShapesTestSupport.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LinearRing;
using Vel::Geometries::MultiPolygon;
using Vel::Geometries::Polygon;

namespace {

namespace fs = std::filesystem;

// A private copy of a layer's files: opening a layer may write beside it.
struct LayerCopy {
    explicit LayerCopy(const std::string& folder, const std::string& name)
    {
        // mkdtemp writes the directory's real name over the X's in place, so the pattern has to be
        // a writable array and not a string literal.
        char pattern[] = "/tmp/topology-roundtrip-XXXXXX";
        const char* made = mkdtemp(pattern);
        // On failure dir and path both stay empty: the destructor then removes nothing, and the
        // test stops at its check of path.
        if (made == nullptr)
            return;
        dir = made;
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
            const fs::path from = fs::path(folder) / (name + ext);
            // A part that does not exist is passed over without an error, so a missing .shp shows
            // only when SHPOpen returns null.
            if (fs::exists(from))
                fs::copy_file(from, fs::path(dir) / (name + ext));
        }
        // The path carries no extension, since SHPOpen finds the .shp and .shx from the base name.
        path = (fs::path(dir) / name).string();
    }
    ~LayerCopy()
    {
        // Without this guard a failed mkdtemp would have remove_all called on an empty path.
        if (!dir.empty())
            fs::remove_all(dir);
    }
    std::string dir;
    std::string path;
};

// One feature's polygons; shapefile outer rings run clockwise and holes
// counter-clockwise, each hole after the outer ring that holds it.
GeometryPtr readShape(const SHPObject* shape)
{
    std::vector<Polygon*> polygons;
    for (int part = 0; part < shape->nParts; ++part) {
        const int first = shape->panPartStart[part];
        // A part ends where the next one starts, and the last at the vertex count: starts 0 and 5
        // with 9 vertices give the ranges [0, 5) and [5, 9).
        const int last = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
        Coords xys;
        for (int v = first; v < last; ++v)
            xys.push_back({shape->padfX[v], shape->padfY[v]});
        LinearRing* ring = ringOf(xys);
        // The first ring opens a polygon whatever its direction, so polygons.back() exists for
        // each hole that follows.
        if (ring->isClockwise() || polygons.empty())
            polygons.push_back(GeometryFactory::createPolygon(ring, true));
        else
            polygons.back()->addInteriorRing(ring, true);
    }
    // One polygon is returned as it is, without a MultiPolygon around it. A shape with no parts
    // falls through and gives a MultiPolygon with nothing in it.
    if (polygons.size() == 1)
        return own(polygons.front());
    MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    for (Polygon* p : polygons)
        multi->addPolygon(p, true);
    return own(multi);
}

// What is compared before and after the round trip: totals over the whole feature, so the order of
// its polygons and the start vertex of a ring do not matter.
struct Measure {
    double area = 0.0;
    std::size_t holes = 0;
    std::size_t parts = 0;
};

// Null, or a geometry that is neither Polygon nor MultiPolygon, measures as all zeros, so the test
// may measure a rebuilt entity before it checks it for null.
Measure measure(const Geometry* g)
{
    Measure m;
    if (g == nullptr)
        return m;
    std::vector<const Polygon*> polygons;
    if (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
        polygons.push_back(static_cast<const Polygon*>(g));
    } else if (g->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon) {
        const MultiPolygon* multi = static_cast<const MultiPolygon*>(g);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            polygons.push_back(multi->getPolygon(i));
    }
    for (const Polygon* p : polygons) {
        m.area += p->getAera();
        m.holes += p->getInteriorRingsCount();
        ++m.parts;
    }
    return m;
}

} // namespace

// Each record is read into a geometry, all of them go into one topology, the arcs are grouped by
// the feature they stand for, and each feature is rebuilt from its group alone and measured
// against its source.
TEST(TopologyRoundTripTest, CadastralParcelsComeBackWithTheirAreasAndHoles)
{
    if (!std::filesystem::is_directory(VEL_SHARED_DATA_DIR))
        GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
    LayerCopy layer(std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz", "parcely");
    ASSERT_FALSE(layer.path.empty());
    SHPHandle shp = SHPOpen(layer.path.c_str(), "rb");
    ASSERT_NE(shp, nullptr);
    int count = 0;
    int type = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    ASSERT_EQ(type, SHPT_POLYGON);
    // The features own the geometries while shapes holds bare pointers to them, so features has to
    // outlive the topology's building and the final comparison.
    std::vector<GeometryPtr> features;
    std::vector<ShapeFeature> shapes;
    for (int i = 0; i < count; ++i) {
        SHPObject* shape = SHPReadObject(shp, i);
        ASSERT_NE(shape, nullptr);
        features.push_back(readShape(shape));
        SHPDestroyObject(shape);
        // The record index serves as the feature id; it comes back as key.second below and selects
        // the arcs of feature i.
        shapes.push_back({features.back().get(), i, 0, -1});
    }
    SHPClose(shp);
    ASSERT_GT(count, 600);

    std::unique_ptr<Topology> topology = topologyOfPolygons(shapes);
    // The arcs of each feature, by the entities each arc stands for.
    std::map<int, AlgorithmVectorT<TopoArc*> > arcsOf;
    std::size_t shared = 0;
    for (TopoArc* arc : topology->getTopoArcs()) {
        // An arc with common ids counts once, however many features share it.
        shared += arc->getCommonFIDs().empty() ? 0 : 1;
        // An arc between two parcels yields a key for each, so the same pointer lands in both
        // lists.
        for (const TopologyEntityBuild::EntityKey& key : TopologyEntityBuild::getTopoArcInfo(arc))
            arcsOf[key.second].push_back(arc);
    }
    EXPECT_GT(shared, static_cast<std::size_t>(count));

    std::size_t withHoles = 0;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("feature " + std::to_string(i));
        TopologyEntityBuild builder;
        // For a feature that no arc names, operator[] supplies an empty list.
        builder.setOriginTopoArcs(arcsOf[i]);
        builder.setPolyEntity(true);
        builder.buildEntity();
        const Measure source = measure(features[i].get());
        const Measure rebuilt = measure(builder.getEntity());
        ASSERT_NE(builder.getEntity(), nullptr);
        // The tolerance is relative: an area of 500 may differ by 5e-7.
        EXPECT_NEAR(rebuilt.area, source.area, 1e-9 * source.area);
        EXPECT_EQ(rebuilt.holes, source.holes);
        EXPECT_EQ(rebuilt.parts, source.parts);
        withHoles += source.holes > 0 ? 1 : 0;
    }
    // Some parcels have holes (filled by other parcels).
    EXPECT_GT(withHoles, 0u);
}

#endif
