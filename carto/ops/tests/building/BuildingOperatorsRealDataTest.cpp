// The Liechtenstein buildings and roads (copied to a private folder)
// through the building operators, checked against GEOS: the merge writes
// one feature per neighbourhood of the selected buildings covering their
// union, the blocks are faces of the noded roads none narrower than the
// defaults allow, the neck cut and its necks add up to each building, and
// the rectangle filter keeps what GEOS's minimum rectangles pass, and the
// pre-processing leaves valid outlines of four ring points or more; the
// facade's merge by neighbourhood writes one feature per cluster of
// buildings sharing edges or overlapping, covering each of them, and its
// aggregation by building type gives every building a group. Every
// output is GEOS-valid where its input is and opens in ogrinfo. Under the
// sanitizers one square kilometre of Balzers is taken.

#include "BuildingLayerSupport.h"

#ifdef VEL_TEST_HAVE_GEOS

#include <CartoOps/building/BlockBuilder.h>
#include <CartoOps/building/BuildingNeckProcessor.h>
#include <CartoOps/building/BuildingPreProcessor.h>
#include <CartoOps/building/BuildingProcessor.h>
#include <CartoOps/building/BuildingSelectAndMerge.h>
#include <CartoOps/building/PolygonRecFilter.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <geos_c.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>

namespace CartoOpsTests {
namespace {

using namespace Vel::CartoKernel;

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// Clang answers through __has_feature. The question is nested in its own #if because a
// preprocessor without that macro could not parse the call.
#define VEL_BUILDING_OPS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro. If both branches apply, defining the name
// twice with the same value is allowed.
#define VEL_BUILDING_OPS_SANITIZED 1
#endif

#ifdef VEL_BUILDING_OPS_SANITIZED
// Minimum x, minimum y, maximum x and maximum y in the units of the layers; each side is 1000
// long.
constexpr double kBuildingWindow[4] = {538000, 5212000, 539000, 5213000};
#else
// Bounds so wide that the window test lets the whole country through.
constexpr double kBuildingWindow[4] = {-1e12, -1e12, 1e12, 1e12};
#endif

// The whole envelope must lie inside. A feature that crosses the border is left out, not clipped,
// so inputs stay unchanged shapes. The geometry must not be null.
bool buildingRealInWindow(const Geometries::Geometry* geometry)
{
    const Geometries::Envelope box = geometry->getEnvelope();
    return box.getMinX() >= kBuildingWindow[0] && box.getMinY() >= kBuildingWindow[1]
        && box.getMaxX() <= kBuildingWindow[2] && box.getMaxY() <= kBuildingWindow[3];
}

// The quotes keep a path with spaces in one piece. Only the exit status counts, so a missing
// ogrinfo also gives false.
bool buildingRealOpensInOgrinfo(const std::string& path)
{
    const std::string command = "ogrinfo -ro -so '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A feature of a layer read back into GEOS: its "code" and geometry.
struct BuildingRealFeature {
    // The link between an output feature and its input building, since outputs are written with
    // the attributes of their source. It stays 0 where the field is missing.
    double code = 0.0;
    double area = 0.0;  // the "area" field, where there is one
    GEOSGeometry* shape = nullptr;
};

// Reads a whole file through OGR, not through the library under test, and holds its shapes until
// destruction. Features without a geometry, or whose geometry GEOS cannot read, are skipped, so an
// index is a position in the vector and not an FID. The GEOS context must outlive the object.
class BuildingRealLayer {
public:
    BuildingRealLayer(GEOSContextHandle_t geos, const std::string& path) : m_geos(geos)
    {
        GDALAllRegister();
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        EXPECT_NE(dataset, nullptr) << path;
        // Leaves the layer empty after the failed expectation, so the test goes on to its count
        // checks without touching a null dataset.
        if (dataset == nullptr)
            return;
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        OGRFeatureH feature;
        while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            if (geometry != nullptr) {
                BuildingRealFeature read;
                const int code = OGR_F_GetFieldIndex(feature, "code");
                const int area = OGR_F_GetFieldIndex(feature, "area");
                read.code = code >= 0 ? OGR_F_GetFieldAsDouble(feature, code) : 0.0;
                read.area = area >= 0 ? OGR_F_GetFieldAsDouble(feature, area) : 0.0;
                std::vector<unsigned char> wkb(static_cast<size_t>(OGR_G_WkbSize(geometry)));
                // Well-known binary carries the shape from OGR to GEOS. The copy is needed because
                // the OGR geometry belongs to the feature and goes with it at the end of the loop
                // body.
                OGR_G_ExportToWkb(geometry, wkbNDR, wkb.data());
                read.shape = GEOSGeomFromWKB_buf_r(m_geos, wkb.data(), wkb.size());
                if (read.shape != nullptr)
                    features.push_back(read);
            }
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
    }
    ~BuildingRealLayer()
    {
        for (BuildingRealFeature& feature : features)
            GEOSGeom_destroy_r(m_geos, feature.shape);
    }
    // A copy would hold the same GEOS pointers, and both destructors would free them.
    BuildingRealLayer(const BuildingRealLayer&) = delete;
    BuildingRealLayer& operator=(const BuildingRealLayer&) = delete;

    double area(size_t i) const
    {
        double value = 0.0;
        GEOSArea_r(m_geos, features[i].shape, &value);
        return value;
    }
    int invalid() const
    {
        int count = 0;
        // Only the answer 1 means valid. GEOS returns 2 when the check itself fails, and that is
        // counted as invalid too.
        for (const BuildingRealFeature& feature : features)
            count += GEOSisValid_r(m_geos, feature.shape) == 1 ? 0 : 1;
        return count;
    }

    std::vector<BuildingRealFeature> features;

private:
    GEOSContextHandle_t m_geos;
};

// Disjoint sets over building indices: two buildings are in one cluster when their roots are
// equal. The parent list must start with each index as its own parent, or the loop in root would
// not end.
struct BuildingRealFinder {
    int root(int i)
    {
        // Halves the path while climbing. With parents 3 to 2, 2 to 1 and 1 to itself, root(3)
        // points 3 straight at 1, steps there and stops.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    std::vector<int> parent;
};

struct BuildingRealQuery {
    std::vector<int> hits;
};

// The tree stores indices dressed up as pointers, so the item is converted back and never
// followed. Index 0 arrives as a null pointer and is a valid hit. Hits come from envelopes alone,
// so callers still have to test the shapes.
void buildingRealCollect(void* item, void* data)
{
    static_cast<BuildingRealQuery*>(data)->hits.push_back(static_cast<int>(reinterpret_cast<intptr_t>(item)));
}

// The sides of the minimum-area rectangle of the geometry's GEOS convex
// hull, by rotating calipers over the hull's edges.
void buildingRealMinAreaSides(GEOSContextHandle_t geos, const GEOSGeometry* geometry, double& width, double& length)
{
    // The hull of a point or a straight line is not a polygon. There is then no ring, the loop
    // below does not run, and width and length keep the values the caller gave them.
    GEOSGeometry* hull = GEOSConvexHull_r(geos, geometry);
    const GEOSGeometry* ring = hull != nullptr && GEOSGeomTypeId_r(geos, hull) == GEOS_POLYGON
        ? GEOSGetExteriorRing_r(geos, hull)
        : nullptr;
    const GEOSCoordSequence* sequence = ring != nullptr ? GEOSGeom_getCoordSeq_r(geos, ring) : nullptr;
    unsigned size = 0;
    if (sequence != nullptr)
        GEOSCoordSeq_getSize_r(geos, sequence, &size);
    std::vector<std::pair<double, double>> points(size);
    for (unsigned k = 0; k < size; ++k)
        GEOSCoordSeq_getXY_r(geos, sequence, k, &points[k].first, &points[k].second);
    double best = -1.0;
    // The ring repeats its first point at the end, so stopping one short still visits each edge
    // once. An empty ring is skipped because k + 1 is already beyond its size.
    for (unsigned k = 0; k + 1 < size; ++k) {
        const double dx = points[k + 1].first - points[k].first;
        const double dy = points[k + 1].second - points[k].second;
        const double norm = std::hypot(dx, dy);
        // An edge without length has no direction and would divide by zero below.
        if (norm == 0)
            continue;
        double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
        for (const auto& point : points) {
            // Coordinates of the point along the edge and across it. For the edge (3, 4), of
            // length 5, the point (3, 4) gives u = 5 and v = 0.
            const double u = (point.first * dx + point.second * dy) / norm;
            const double v = (-point.first * dy + point.second * dx) / norm;
            minU = std::min(minU, u);
            maxU = std::max(maxU, u);
            minV = std::min(minV, v);
            maxV = std::max(maxV, v);
        }
        const double area = (maxU - minU) * (maxV - minV);
        // One side of a minimum-area rectangle lies on a hull edge, so trying each edge is enough.
        // The shorter side is reported as the width whichever way the edge runs.
        if (best < 0 || area < best) {
            best = area;
            width = std::min(maxU - minU, maxV - minV);
            length = std::max(maxU - minU, maxV - minV);
        }
    }
    // The ring and its coordinates belong to the hull, so it is freed only after their last use.
    GEOSGeom_destroy_r(geos, hull);
}

// The fewest points of a ring of the geometry (polygon or multipolygon).
unsigned buildingRealFewestRingPoints(GEOSContextHandle_t geos, const GEOSGeometry* geometry)
{
    // Starts at the largest unsigned value, so the first ring replaces it. A geometry without
    // members returns it unchanged.
    unsigned fewest = ~0u;
    const int members = GEOSGetNumGeometries_r(geos, geometry);
    for (int m = 0; m < members; ++m) {
        const GEOSGeometry* polygon = GEOSGetGeometryN_r(geos, geometry, m);
        const int holes = GEOSGetNumInteriorRings_r(geos, polygon);
        // Index -1 stands for the outer ring and 0 upwards for the holes, so one loop body serves
        // both.
        for (int r = -1; r < holes; ++r) {
            const GEOSGeometry* ring = r < 0 ? GEOSGetExteriorRing_r(geos, polygon)
                                             : GEOSGetInteriorRingN_r(geos, polygon, r);
            fewest = std::min(fewest, static_cast<unsigned>(GEOSGetNumCoordinates_r(geos, ring)));
        }
    }
    return fewest;
}

// Prepares for each test a private copy of the shared data and, from it, the layers "buildings"
// and "roads" limited to the window. Tests read these through the library and check the outputs
// through GEOS.
class BuildingOperatorsRealDataTest : public BuildingLayerTest {
protected:
    void SetUp() override
    {
        BuildingLayerTest::SetUp();
        const std::string shared = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
        for (const char* name : {"buildings", "roads"}) {
            for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                const std::string source = shared + "/" + name + extension;
                // A skip here still leads to TearDown, at a moment when the GEOS context has not
                // been created. That is why TearDown tests it for null.
                if (!std::filesystem::exists(source))
                    GTEST_SKIP() << "the Liechtenstein data are missing";
                // The prefix keeps the copies apart from the layers "buildings" and "roads"
                // written below into the same folder.
                std::filesystem::copy_file(source, path(std::string("osm_") + name + extension));
            }
        }
        m_geos = GEOS_init_r();
        // The buildings with an area field written here, and the roads, of
        // the window.
        StorePtr source(OverlayOps::DataStoreImport::importDataStore(path("osm_buildings.shp").c_str(), nullptr,
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false));
        ASSERT_NE(source, nullptr) << StoreCore::LastError::text();
        {
            SchemaPtr schema = doubleSchema({"code", "area", "floors"}, Geometries::GeometryType_Polygon);
            // The store lives only to the end of this block, so its file is complete before a test
            // opens it by name.
            StorePtr target = createLayer("buildings", schema.get());
            int code = 0;
            for (StoreCore::Feature* feature; (feature = source->GetNextFeature()) != nullptr;) {
                Geometries::Geometry* shape = feature->GetGeometry();
                // The code is raised only for buildings that are taken, so codes run from 0
                // without gaps. The shape belongs to the feature destroyed below, hence the clone.
                if (shape != nullptr && buildingRealInWindow(shape))
                    addFeature(target.get(),
                        {double(code++), Algorithm::GeometryAlgorithm::cacGeometryArea(shape), 0}, shape->clone());
                StoreCore::Feature::DestroyFeature(feature);
            }
        }
        StorePtr osmRoads(OverlayOps::DataStoreImport::importDataStore(path("osm_roads.shp").c_str(), nullptr,
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false));
        ASSERT_NE(osmRoads, nullptr) << StoreCore::LastError::text();
        {
            // The roads go through the same window. One that leaves the window is dropped whole,
            // so blocks form only from roads entirely inside it.
            StorePtr target = layer("roads", Geometries::GeometryType_LineString);
            int code = 0;
            for (StoreCore::Feature* feature; (feature = osmRoads->GetNextFeature()) != nullptr;) {
                Geometries::Geometry* shape = feature->GetGeometry();
                if (shape != nullptr && buildingRealInWindow(shape))
                    addFeature(target.get(), {double(code++)}, shape->clone());
                StoreCore::Feature::DestroyFeature(feature);
            }
        }
    }
    void TearDown() override
    {
        if (m_geos != nullptr)
            GEOS_finish_r(m_geos);
        BuildingLayerTest::TearDown();
    }

    // The last argument false opens the layer read-only; the aggregation test passes true because
    // it writes into its input.
    StorePtr open(const std::string& name)
    {
        StorePtr store(OverlayOps::DataStoreImport::importDataStore(path(name + ".shp").c_str(), nullptr,
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false));
        EXPECT_NE(store, nullptr) << StoreCore::LastError::text();
        return store;
    }

    // Releases the output and checks that ogrinfo opens it.
    void close(StorePtr& store, const std::string& name)
    {
        // The output has to be released before another reader sees the complete file. The caller's
        // pointer is null afterwards.
        store.reset();
        EXPECT_TRUE(buildingRealOpensInOgrinfo(path(name + ".shp"))) << name;
    }

    GEOSContextHandle_t m_geos = nullptr;
};

// Rebuilds the expected clusters with GEOS alone: select by area, join neighbours, count the sets.
// It then compares that number and the area of the union with what the operator wrote.
TEST_F(BuildingOperatorsRealDataTest, MergeWritesOneFeaturePerNeighbourhood)
{
    StorePtr input = open("buildings");
    StorePtr output = resultLike(input.get(), "merged");
    BuildingSelectAndMerge merge;
    merge.setOriginDataStore(input.get());
    merge.setMergeResultDataStore(output.get());
    merge.setAreaField("area");
    merge.setMinAreaTolerance(50);
    // The selection comes first because the merge works on the buildings it selects.
    ASSERT_TRUE(merge.selectWithAreaAndFloor());
    ASSERT_TRUE(merge.mergeTopoClose()) << StoreCore::LastError::text();
    close(output, "merged");

    const BuildingRealLayer buildings(m_geos, path("buildings.shp"));
    std::vector<int> selected;
    // Uses the area field read back from the file and the same limit of 50 as the operator, so
    // both sides select from the same stored numbers.
    for (size_t i = 0; i < buildings.features.size(); ++i)
        if (buildings.features[i].area >= 50)
            selected.push_back(static_cast<int>(i));
    // Makes sure the comparison rests on a good number of buildings, also in the small window.
    ASSERT_GT(selected.size(), 100u);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(m_geos, 10);
    for (int i : selected)
        GEOSSTRtree_insert_r(m_geos, tree, buildings.features[i].shape, reinterpret_cast<void*>(intptr_t(i)));
    BuildingRealFinder components;
    // Sized for every building although only the selected ones are joined, so tree hits can be
    // used as indices directly.
    components.parent.resize(buildings.features.size());
    std::iota(components.parent.begin(), components.parent.end(), 0);
    int cornerOnly = 0;
    for (int i : selected) {
        BuildingRealQuery query;
        GEOSSTRtree_query_r(m_geos, tree, buildings.features[i].shape, buildingRealCollect, &query);
        for (int j : query.hits) {
            // Skips the building itself and looks at each pair once, from its lower index.
            if (j <= i)
                continue;
            const GEOSGeometry* a = buildings.features[i].shape;
            const GEOSGeometry* b = buildings.features[j].shape;
            // The patterns list how interior, boundary and exterior of a meet those of b. A 1 in
            // the middle asks for boundaries that share a line, and the other three ask for an
            // interior that meets the other's interior or boundary. Two buildings touching at a
            // corner share only a point, of dimension 0, and match none of them.
            const bool neighbours = GEOSRelatePattern_r(m_geos, a, b, "****1****") == 1
                || GEOSRelatePattern_r(m_geos, a, b, "T********") == 1
                || GEOSRelatePattern_r(m_geos, a, b, "*T*******") == 1
                || GEOSRelatePattern_r(m_geos, a, b, "***T*****") == 1;
            // The roots are linked, not the buildings, so whole clusters join. Pairs that touch
            // only in points are counted and shown with a failing cluster count.
            if (neighbours)
                components.parent[components.root(i)] = components.root(j);
            else if (GEOSIntersects_r(m_geos, a, b) == 1)
                ++cornerOnly;
        }
    }
    std::set<int> roots;
    std::vector<const GEOSGeometry*> parts;
    for (int i : selected) {
        // Clusters share a root, so the size of the set is the number of features expected. A
        // building without neighbours is its own root and counts as one.
        roots.insert(components.root(i));
        parts.push_back(buildings.features[i].shape);
    }
    GEOSSTRtree_destroy_r(m_geos, tree);

    const BuildingRealLayer merged(m_geos, path("merged.shp"));
    EXPECT_EQ(merged.features.size(), roots.size()) << cornerOnly << " pairs meet only in points";
    std::vector<GEOSGeometry*> clones;
    // The collection takes over its members, so it gets clones; the originals are still freed by
    // the layer that read them.
    for (const GEOSGeometry* part : parts)
        clones.push_back(GEOSGeom_clone_r(m_geos, part));
    GEOSGeometry* collection = GEOSGeom_createCollection_r(m_geos, GEOS_GEOMETRYCOLLECTION, clones.data(),
        static_cast<unsigned>(clones.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(m_geos, collection);
    double unionArea = 0.0;
    GEOSArea_r(m_geos, united, &unionArea);
    GEOSGeom_destroy_r(m_geos, united);
    GEOSGeom_destroy_r(m_geos, collection);
    double written = 0.0;
    for (size_t i = 0; i < merged.features.size(); ++i)
        written += merged.area(i);
    // The sum matches the union only if the written features leave no gap and do not overlap each
    // other. The tolerance is relative because the total is large.
    EXPECT_NEAR(written, unionArea, 1e-9 * unionArea);
    // Real input may already hold invalid outlines, so the merge is only required not to add to
    // them.
    EXPECT_LE(merged.invalid(), buildings.invalid());
    std::printf("merge: %zu buildings, %zu selected, %zu written, %d corner-only pairs, %d invalid inputs\n",
        buildings.features.size(), selected.size(), merged.features.size(), cornerOnly, buildings.invalid());
}

TEST_F(BuildingOperatorsRealDataTest, BlocksAreFacesOfTheNodedRoads)
{
    StorePtr roadLayer = open("roads");
    StorePtr output = layer("blocks", Geometries::GeometryType_Polygon);
    BlockBuilder builder;
    builder.addRoadLayer(roadLayer.get());
    builder.setResultLayer(output.get());
    // No filter is configured, so the run shows the default limits, which the narrowness check
    // below repeats.
    builder.dealFilter();
    builder.exportResultPolygon();
    close(output, "blocks");

    const BuildingRealLayer roadLines(m_geos, path("roads.shp"));
    std::vector<GEOSGeometry*> lines;
    for (const BuildingRealFeature& road : roadLines.features)
        lines.push_back(GEOSGeom_clone_r(m_geos, road.shape));
    GEOSGeometry* all = GEOSGeom_createCollection_r(m_geos, GEOS_GEOMETRYCOLLECTION, lines.data(),
        static_cast<unsigned>(lines.size()));
    // Polygonizing needs lines that meet only at their ends, so the roads are first split at their
    // crossings.
    GEOSGeometry* noded = GEOSNode_r(m_geos, all);
    const GEOSGeometry* nodedList[] = {noded};
    GEOSGeometry* faces = GEOSPolygonize_r(m_geos, nodedList, 1);
    // A block is a face's outline: faces around islands are also taken
    // without their holes.
    std::multimap<double, GEOSGeometry*> faceByArea;
    for (int i = 0; i < GEOSGetNumGeometries_r(m_geos, faces); ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(m_geos, faces, i);
        // The new polygon takes over the ring it is given, while this ring belongs to the face, so
        // a clone goes in. Both forms are owned by the map from here on.
        GEOSGeometry* shell = GEOSGeom_createPolygon_r(m_geos,
            GEOSGeom_clone_r(m_geos, GEOSGetExteriorRing_r(m_geos, face)), nullptr, 0);
        for (GEOSGeometry* form : {GEOSGeom_clone_r(m_geos, face), shell}) {
            double area = 0.0;
            GEOSArea_r(m_geos, form, &area);
            // Keyed by area so that a block is compared with a few candidates and not with each
            // face. Equal keys must be possible, because a face without holes enters twice with
            // the same area.
            faceByArea.emplace(area, form);
        }
    }
    const size_t faceCount = static_cast<size_t>(GEOSGetNumGeometries_r(m_geos, faces));

    const BuildingRealLayer blocks(m_geos, path("blocks.shp"));
    ASSERT_GT(blocks.features.size(), 0u);
    int unmatched = 0;
    int tooNarrow = 0;
    for (size_t i = 0; i < blocks.features.size(); ++i) {
        const double area = blocks.area(i);
        bool matched = false;
        // Looks only at faces whose area differs by at most one part in a billion: for 10000 that
        // is 0.00001 on either side. This leaves room for rounding in the two area sums.
        for (auto it = faceByArea.lower_bound(area * (1 - 1e-9)); it != faceByArea.end() && it->first <= area * (1 + 1e-9);
             ++it)
            matched = matched || GEOSEquals_r(m_geos, it->second, blocks.features[i].shape) == 1;
        unmatched += matched ? 0 : 1;
        double perimeter = 0.0;
        GEOSLength_r(m_geos, blocks.features[i].shape, &perimeter);
        // The square of a quarter of the perimeter over the area is 1 for a square and grows as
        // the block narrows. A 200 x 5 strip gives about 10.5 and would be counted. The small
        // addition keeps a block exactly at 8 from failing through rounding.
        tooNarrow += (perimeter / 4) * (perimeter / 4) / area > 8 + 1e-9 ? 1 : 0;
    }
    for (auto& entry : faceByArea)
        GEOSGeom_destroy_r(m_geos, entry.second);
    GEOSGeom_destroy_r(m_geos, faces);
    GEOSGeom_destroy_r(m_geos, noded);
    GEOSGeom_destroy_r(m_geos, all);
    EXPECT_EQ(unmatched, 0);
    EXPECT_EQ(tooNarrow, 0);
    EXPECT_EQ(blocks.invalid(), 0);
    std::printf("blocks: %zu roads, %zu GEOS faces, %zu blocks written\n", roadLines.features.size(), faceCount,
        blocks.features.size());
}

// Matches the two outputs by code and checks that, for each building, the cut shape and its necks
// together have the area of the input.
TEST_F(BuildingOperatorsRealDataTest, NecksAndTheirCutAddUpToEachBuilding)
{
    StorePtr input = open("buildings");
    StorePtr result = resultLike(input.get(), "cut");
    StorePtr necks = resultLike(input.get(), "necks");
    BuildingNeckProcessor processor;
    processor.setOriginDataStore(input.get());
    processor.setResultDataStore(result.get());
    processor.setNeckDataStore(necks.get());
    // The same thresholds as in the tests on drawn shapes, set before the export starts.
    processor.setDensityScal(-1);
    processor.setDensityThreshold(1);
    processor.setAverageLengthThreshold(3);
    processor.setSingleHeightThreshold(3);
    processor.exportResultData();
    close(result, "cut");
    close(necks, "necks");

    const BuildingRealLayer buildings(m_geos, path("buildings.shp"));
    const BuildingRealLayer cut(m_geos, path("cut.shp"));
    const BuildingRealLayer neckLayer(m_geos, path("necks.shp"));
    // A building keeps exactly one feature in the result, whether or not it was cut.
    EXPECT_EQ(cut.features.size(), buildings.features.size());
    std::map<double, double> inputArea;
    std::map<double, double> neckArea;
    // Codes are whole numbers counted up in SetUp, so they can serve as exact keys although they
    // are stored as doubles.
    for (size_t i = 0; i < buildings.features.size(); ++i)
        inputArea[buildings.features[i].code] = buildings.area(i);
    for (size_t i = 0; i < neckLayer.features.size(); ++i)
        neckArea[neckLayer.features[i].code] += neckLayer.area(i);
    int mismatched = 0;
    for (size_t i = 0; i < cut.features.size(); ++i) {
        const double code = cut.features[i].code;
        const auto necked = neckArea.find(code);
        // A building that was not cut has no entry, and its output must then equal the input by
        // itself.
        const double total = cut.area(i) + (necked != neckArea.end() ? necked->second : 0.0);
        mismatched += std::fabs(total - inputArea[code]) <= 1e-6 * inputArea[code] ? 0 : 1;
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_LE(cut.invalid(), buildings.invalid());
    // Stricter than for the cut shapes: a neck must be valid even if it comes from an invalid
    // building.
    EXPECT_EQ(neckLayer.invalid(), 0);
#ifndef VEL_BUILDING_OPS_SANITIZED
    // The country has a few necked buildings; the sanitizers' square none.
    EXPECT_GT(neckLayer.features.size(), 0u);
#endif
    std::printf("necks: %zu buildings, %zu necks of %zu buildings\n", buildings.features.size(),
        neckLayer.features.size(), neckArea.size());
}

// Counts with GEOS the parts whose smallest rectangle is at least 5 wide and less than 40 long,
// and expects the filter to write as many features.
TEST_F(BuildingOperatorsRealDataTest, RectangleFilterAgreesWithGeosRectangles)
{
    StorePtr input = open("buildings");
    StorePtr output = resultLike(input.get(), "boxes");
    PolygonRecFilter filter;
    filter.setSrcDataStore(input.get());
    filter.setDstDataStore(output.get());
    // The two sides are limited in opposite directions: a width of exactly 5 passes, a length of
    // exactly 40 does not.
    filter.setWidthFilterMethod(PolygonRecFilter::FilterMethod_GreaterEqual);
    filter.setWidthFilterValue(5);
    filter.setLengthFilterMethod(PolygonRecFilter::FilterMethod_Less);
    filter.setLengthFilterValue(40);
    filter.select();
    close(output, "boxes");

    const BuildingRealLayer buildings(m_geos, path("buildings.shp"));
    size_t expected = 0;
    for (const BuildingRealFeature& building : buildings.features) {
        // Each part of a multipolygon is measured by itself, so one building can add more than one
        // to the expected count.
        for (int part = 0; part < GEOSGetNumGeometries_r(m_geos, building.shape); ++part) {
            // Zero stays in place when the hull is not a polygon, and such a part then fails the
            // width limit.
            double width = 0.0;
            double length = 0.0;
            buildingRealMinAreaSides(m_geos, GEOSGetGeometryN_r(m_geos, building.shape, part), width, length);
            expected += width >= 5 && length < 40 ? 1 : 0;
        }
    }
    const BuildingRealLayer boxes(m_geos, path("boxes.shp"));
    EXPECT_EQ(boxes.features.size(), expected);
    EXPECT_LE(boxes.invalid(), buildings.invalid());
    std::printf("rectangles: %zu buildings, %zu kept\n", buildings.features.size(), boxes.features.size());
}

TEST_F(BuildingOperatorsRealDataTest, NeighbourhoodMergeCoversEveryBuildingOncePerCluster)
{
    StorePtr input = open("buildings");
    StorePtr output = resultLike(input.get(), "neighbours");
    StoreCore::DataStore* written = output.get();
    // The facade gets no area limit, so unlike the merge test above, the clusters are computed
    // from all buildings.
    ASSERT_TRUE(BuildingProcessor::processBuildingMerge(input.get(), written, "IDS"))
        << StoreCore::LastError::text();
    close(output, "neighbours");

    const BuildingRealLayer buildings(m_geos, path("buildings.shp"));
    const size_t count = buildings.features.size();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(m_geos, 10);
    for (size_t i = 0; i < count; ++i)
        GEOSSTRtree_insert_r(m_geos, tree, buildings.features[i].shape, reinterpret_cast<void*>(intptr_t(i)));
    BuildingRealFinder components;
    components.parent.resize(count);
    std::iota(components.parent.begin(), components.parent.end(), 0);
    for (size_t i = 0; i < count; ++i) {
        BuildingRealQuery query;
        GEOSSTRtree_query_r(m_geos, tree, buildings.features[i].shape, buildingRealCollect, &query);
        for (int j : query.hits) {
            if (j <= static_cast<int>(i))
                continue;
            // Neighbours share an edge or overlap; a point contact is none.
            const GEOSGeometry* a = buildings.features[i].shape;
            const GEOSGeometry* b = buildings.features[j].shape;
            // A shared stretch of boundary or any meeting of interiors joins the two clusters.
            if (GEOSRelatePattern_r(m_geos, a, b, "****1****") == 1
                || GEOSRelatePattern_r(m_geos, a, b, "T********") == 1
                || GEOSRelatePattern_r(m_geos, a, b, "*T*******") == 1
                || GEOSRelatePattern_r(m_geos, a, b, "***T*****") == 1)
                components.parent[components.root(static_cast<int>(i))] = components.root(j);
        }
    }
    GEOSSTRtree_destroy_r(m_geos, tree);
    std::set<int> roots;
    for (size_t i = 0; i < count; ++i)
        roots.insert(components.root(static_cast<int>(i)));

    const BuildingRealLayer merged(m_geos, path("neighbours.shp"));
    // One feature for each cluster. This alone would not show that a feature covers its members,
    // which the second tree checks.
    EXPECT_EQ(merged.features.size(), roots.size());
    // Every building lies inside a written outline (up to the rounding of
    // the union).
    GEOSSTRtree* outlines = GEOSSTRtree_create_r(m_geos, 10);
    for (size_t k = 0; k < merged.features.size(); ++k)
        GEOSSTRtree_insert_r(m_geos, outlines, merged.features[k].shape, reinterpret_cast<void*>(intptr_t(k)));
    int uncovered = 0;
    for (size_t i = 0; i < count; ++i) {
        BuildingRealQuery query;
        GEOSSTRtree_query_r(m_geos, outlines, buildings.features[i].shape, buildingRealCollect, &query);
        // Starts as the full area, so a building that no outline comes near counts as uncovered.
        double outside = buildings.area(i);
        for (int k : query.hits) {
            GEOSGeometry* rest = GEOSDifference_r(m_geos, buildings.features[i].shape, merged.features[k].shape);
            double area = outside;
            // Takes the smallest remainder over the outlines found, so the building must lie
            // inside a single one. If the difference or its area cannot be computed, the earlier
            // value stands.
            if (rest != nullptr && GEOSArea_r(m_geos, rest, &area) == 1)
                outside = std::min(outside, area);
            GEOSGeom_destroy_r(m_geos, rest);
        }
        // The allowed remainder is a millionth of the area: 0.0001 for a building of 100. Below an
        // area of 1 the limit stays at 0.000001, so tiny buildings do not fail through rounding.
        uncovered += outside <= 1e-6 * std::max(1.0, buildings.area(i)) ? 0 : 1;
    }
    GEOSSTRtree_destroy_r(m_geos, outlines);
    EXPECT_EQ(uncovered, 0);
    std::printf("neighbourhood merge: %zu buildings, %zu clusters, %zu written\n", count, roots.size(),
        merged.features.size());
}

// Works directly on the copied source file, which is opened for writing because the group names go
// into its own field "GRP". The result is read back with plain OGR.
TEST_F(BuildingOperatorsRealDataTest, AggregationByBuildingTypeGroupsEveryBuilding)
{
    StorePtr store(OverlayOps::DataStoreImport::importDataStore(path("osm_buildings.shp").c_str(), nullptr,
        StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, true));
    ASSERT_NE(store, nullptr) << StoreCore::LastError::text();
    StoreCore::DataStore* grouped = store.get();
#ifdef VEL_BUILDING_OPS_SANITIZED
    // The window's buildings only, as one class.
    StoreCore::StoreCoreVectorT<int> fids;
    for (StoreCore::Feature* feature; (feature = grouped->GetNextFeature()) != nullptr;) {
        // The geometry is tested for null first, since the window test reads its envelope.
        if (feature->GetGeometry() != nullptr && buildingRealInWindow(feature->GetGeometry()))
            fids.push_back(feature->FID());
        StoreCore::Feature::DestroyFeature(feature);
    }
    // The loop has run the layer to its end, so reading is set back before the operator starts.
    grouped->ResetReading();
    ASSERT_TRUE(BuildingProcessor::processBuildingAggregate(grouped, fids, "GRP", 1, 3, "w"))
        << StoreCore::LastError::text();
#else
    ASSERT_TRUE(BuildingProcessor::processBuildingAggregate(grouped, "building", "GRP", 1, 3))
        << StoreCore::LastError::text();
#endif
    // Gives up ownership before the next call releases the store together with its connection;
    // otherwise it would be released twice.
    store.release();
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(grouped, true);
    EXPECT_TRUE(buildingRealOpensInOgrinfo(path("osm_buildings.shp")));

    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path("osm_buildings.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
        nullptr, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    int buildings = 0;
    int ungrouped = 0;
    std::set<std::string> groups;
    // The feature is destroyed in the loop header, so it is freed on the continue paths too.
    for (OGRFeatureH feature; (feature = OGR_L_GetNextFeature(layer)) != nullptr; OGR_F_Destroy(feature)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry == nullptr)
            continue;
#ifdef VEL_BUILDING_OPS_SANITIZED
        OGREnvelope box;
        OGR_G_GetEnvelope(geometry, &box);
        // The same rule as in buildingRealInWindow, so only buildings that were handed to the
        // operator are expected to have a group.
        if (box.MinX < kBuildingWindow[0] || box.MinY < kBuildingWindow[1] || box.MaxX > kBuildingWindow[2]
            || box.MaxY > kBuildingWindow[3])
            continue;
#endif
        ++buildings;
        const char* text = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "GRP"));
        // An unset field reads as empty text, so both cases count as ungrouped.
        if (text == nullptr || *text == '\0')
            ++ungrouped;
        else
            groups.insert(text);
    }
    GDALClose(dataset);
    EXPECT_GT(buildings, 0);
    EXPECT_EQ(ungrouped, 0);
    std::printf("aggregation: %d buildings, %zu groups\n", buildings, groups.size());
}

TEST_F(BuildingOperatorsRealDataTest, PreProcessingLeavesValidOutlines)
{
    StorePtr input = open("buildings");
    StorePtr result = resultLike(input.get(), "cleaned");
    BuildingPreProcessor processor;
    processor.setBuildingLayer(input.get());
    processor.setResultLayer(result.get());
    processor.setLengthTolerance(0.5);
    processor.setAreaTolerance(1.0);
    processor.setAngleTolerance(0.1);
    // Earlier notes would be added to the deletions counted below, and an earlier error would fail
    // the check after the export.
    StoreCore::Notes::clear();
    StoreCore::LastError::clear();
    processor.exportResultPolygon();
    EXPECT_FALSE(StoreCore::LastError::has()) << StoreCore::LastError::text();
    close(result, "cleaned");

    // The deletions the collinear pass notes: "... N buildings deleted ...".
    size_t deleted = 0;
    for (const std::string& line : StoreCore::Notes::lines()) {
        const size_t at = line.find(" buildings deleted");
        // Both the prefix at the start of the line and the phrase must be present, so other notes
        // that mention deletions are not counted.
        if (line.rfind("building pre-processing", 0) == 0 && at != std::string::npos) {
            // Steps back from the phrase to the space before the number. In "building
            // pre-processing: 12 buildings deleted" the position at is the space after 12, start
            // falls on the 1, and the cut text is "12".
            const size_t start = line.rfind(' ', at - 1) + 1;
            deleted += std::stoul(line.substr(start, at - start));
        }
    }
    const BuildingRealLayer buildings(m_geos, path("buildings.shp"));
    const BuildingRealLayer cleaned(m_geos, path("cleaned.shp"));
    // A building is either written or noted as deleted, so one that vanished without a note shows
    // up here.
    EXPECT_EQ(cleaned.features.size() + deleted, buildings.features.size());
    unsigned fewest = ~0u;
    size_t points = 0;
    for (const BuildingRealFeature& feature : cleaned.features) {
        fewest = std::min(fewest, buildingRealFewestRingPoints(m_geos, feature.shape));
        points += static_cast<size_t>(GEOSGetNumCoordinates_r(m_geos, feature.shape));
    }
    size_t inputPoints = 0;
    for (const BuildingRealFeature& feature : buildings.features)
        inputPoints += static_cast<size_t>(GEOSGetNumCoordinates_r(m_geos, feature.shape));
    // A closed ring repeats its first point, so 4 points are a triangle, the smallest outline that
    // encloses an area.
    EXPECT_GE(fewest, 4u);
    // Unlike the merge and the neck cut, the pre-processing may not pass on invalid outlines from
    // the input.
    EXPECT_EQ(cleaned.invalid(), 0);
    // Holds for the layer as a whole: the cleaning may move or drop vertices, but the total must
    // not grow.
    EXPECT_LE(points, inputPoints);
    std::printf("pre-processing: %zu buildings, %zu written, %zu deleted, %zu of %zu vertices kept, %d invalid "
                "before\n",
        buildings.features.size(), cleaned.features.size(), deleted, points, inputPoints, buildings.invalid());
}

} // namespace
} // namespace CartoOpsTests

#endif // VEL_TEST_HAVE_GEOS
