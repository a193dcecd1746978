// Writing the result of a topology operation that touched part of the data:
// the affected features found under overlay geometries or along match edges,
// the others copied unchanged, the affected ones rebuilt.

#include "../geometry/GeometryOutputTestSupport.h"

#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <cmath>
#include <set>

namespace GeometryOutputTests {
namespace {

using OverlayOps::TopologyPartBuilder;
typedef TopologyPartBuilder::IdList IdList;
typedef TopologyPartBuilder::IdLists IdLists;

IdList idList(std::initializer_list<int> ids)
{
    IdList list;
    for (int id : ids)
        list.push_back(id);
    return list;
}

// The elements are copied into a std::vector, so the expectations can compare whole lists with
// brace-initialised values.
std::vector<int> toVector(const IdList& list)
{
    return std::vector<int>(list.begin(), list.end());
}

std::vector<std::vector<int> > toVectors(const IdLists& lists)
{
    std::vector<std::vector<int> > out;
    for (const IdList& list : lists)
        out.push_back(toVector(list));
    return out;
}

// A null geometry counts as area 0, so a missing area shows up as a failed comparison and not as a
// crash.
double areaOf(const Geometries::Geometry* geometry)
{
    return geometry != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) : 0.0;
}

// Lets a unique_ptr free a topology from createTopology through its matching destroyTopology, also
// when an assertion leaves the test early.
struct TopologyDeleter {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};
using TopologyPtr = std::unique_ptr<Algorithm::Topology, TopologyDeleter>;

class TopologyPartBuilderTest : public GeometryLayerTest {
protected:
    // A polygon layer whose features have CODE = base + position.
    DataStore* polygons(const std::vector<std::string>& shapes, int base = 0)
    {
        // Codes start one above the base: two shapes with base 10 get 11 and 12. The feature ids
        // used in the tests start at 1 in each layer, so there code 12 belongs to id 2.
        std::vector<SourceFeature> features;
        for (size_t i = 0; i < shapes.size(); ++i)
            features.push_back({base + static_cast<int>(i) + 1, "p", shapes[i]});
        // The counter gives each layer of a test its own name. The temporary string lives until
        // the end of the full expression, so the c_str() pointer stays valid during the call.
        return layer(("layer" + std::to_string(m_count++)).c_str(), Geometries::GeometryType_Polygon, features);
    }
    DataStore* emptyResult() { return polygons({}); }

    // A multiset ignores the order of writing but keeps duplicates, so a feature copied twice is
    // noticed.
    static std::multiset<int> codes(DataStore* store)
    {
        std::multiset<int> out;
        for (const Written& w : readBack(store))
            out.insert(w.code);
        return out;
    }

    int m_count = 0;
};

// The usual query area, 100 in size. The shapes below are placed relative to it.
const std::string kSquare = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
const std::string kInside = "POLYGON((2 2,4 2,4 4,2 4,2 2))";
// 10 by 3, with x from 2 to 10 inside the square: 24 of its 30 area units, a share of 0.8.
const std::string kMostlyIn = "POLYGON((2 5,12 5,12 8,2 8,2 5))";
// 10 by 4, with only the strip x 9 to 10 inside the square: 4 of its 40 area units, a share of
// 0.1.
const std::string kMostlyOut = "POLYGON((9 0,19 0,19 4,9 4,9 0))";
const std::string kAway = "POLYGON((30 30,32 30,32 32,30 32,30 30))";

TEST_F(TopologyPartBuilderTest, WithoutGeometriesEveryLayerGetsAnEmptyListAndIsCopied)
{
    DataStore* a = polygons({kSquare, kAway});
    DataStore* b = polygons({kInside}, 10);
    DataStore* ra = emptyResult();
    DataStore* rb = emptyResult();
    TopologyPartBuilder builder;
    builder.setSourceLayers(storeList({a, b}));
    builder.setResultLayers(storeList({ra, rb}));
    builder.queryOverlays();
    // With nothing to query, there is still one list per source layer, and an empty list means
    // that no feature of the layer is affected.
    EXPECT_EQ(toVectors(builder.getOverlays()), (std::vector<std::vector<int> >{{}, {}}));
    builder.queryOverlays();
    // A query appends its lists and does not replace the earlier ones: two layers queried twice
    // give four. The first two are still empty, so the copy below takes all features.
    EXPECT_EQ(builder.getOverlays().size(), 4u);
    // No topology: both builders fail, but the copy is made before them.
    EXPECT_FALSE(builder.ouputResult());
    EXPECT_EQ(codes(ra), (std::multiset<int>{1, 2}));
    EXPECT_EQ(codes(rb), (std::multiset<int>{11}));
    for (const Written& w : readBack(ra))
        EXPECT_EQ(w.wkt, canonical(w.code == 1 ? kSquare : kAway));

    // With the copy switched off, a second output must add nothing. Had it copied again, the first
    // result layer would hold four features, not two.
    builder.setOutputUnOverlay(false);
    EXPECT_FALSE(builder.ouputResult());
    EXPECT_EQ(codes(ra).size(), 2u);
}

// Sources and results are paired by position, and a source beyond the last result layer goes to
// that last one. With two results, source 2 joins source 1 in the second; with one result, all
// three share it.
TEST_F(TopologyPartBuilderTest, UnaffectedFeaturesGoToThePairedResultLayer)
{
    struct Case {
        int results;
        std::vector<std::multiset<int> > expected;
    };
    // Source layer i holds codes 10*i+1 and 10*i+2; feature 2 of layer 1 is
    // affected.
    for (const Case& c : std::vector<Case>{{2, {{1, 2}, {11, 21, 22}}}, {1, {{1, 2, 11, 21, 22}}},
                                           {3, {{1, 2}, {11}, {21, 22}}}}) {
        TopologyPartBuilder builder;
        std::vector<DataStore*> sources;
        // Bases 0, 10 and 20 make the codes unique over all layers, so a code found in a result
        // tells which source it came from.
        for (int i = 0; i < 3; ++i)
            sources.push_back(polygons({kSquare, kAway}, 10 * i));
        for (DataStore* source : sources)
            builder.addSourceLayer(source);
        std::vector<DataStore*> results;
        for (int i = 0; i < c.results; ++i) {
            results.push_back(emptyResult());
            builder.addResultLayer(results.back());
        }
        // Id 2 in layer 1 carries code 12, which is therefore missing from each expected set. The
        // selection is given directly, without a call to queryOverlays.
        builder.addOverlaySels(sources[1], idList({2}));
        // The return value is not checked because no topology is set; this case is about the copy,
        // which is made before the builders run.
        builder.ouputResult();
        for (int i = 0; i < c.results; ++i)
            EXPECT_EQ(codes(results[i]), c.expected[i]) << c.results << " result layers, layer " << i;
    }
}

TEST_F(TopologyPartBuilderTest, SelectionListsFiltersAndLayerPairs)
{
    DataStore* a = polygons({kSquare});
    DataStore* b = polygons({kSquare});
    DataStore* stranger = polygons({kSquare});
    TopologyPartBuilder builder;
    builder.setSourceLayers(storeList({a, b}));
    // Ids for a layer that is not a source are dropped, yet the call still sets up one empty list
    // per source layer.
    builder.addOverlaySels(stranger, idList({5}));
    EXPECT_EQ(toVectors(builder.getOverlays()), (std::vector<std::vector<int> >{{}, {}}));
    builder.addOverlaySels(b, idList({3, 4}));
    // A second selection for the same layer replaces the first: 7 alone remains, not 3, 4, 7.
    builder.addOverlaySels(b, idList({7}));
    EXPECT_EQ(toVectors(builder.getOverlays()), (std::vector<std::vector<int> >{{}, {7}}));

    builder.addSourceLayerFilter(a, idList({1, 2}));
    // Filters behave differently from selections: ids are appended without removing duplicates, so
    // 2 appears twice in the expected list.
    builder.addSourceLayerFilter(a, idList({2, 9}));
    builder.addSourceLayerFilter(b, idList({4}));
    EXPECT_EQ(toVector(builder.getSourceLayerFilters().at(a)), (std::vector<int>{1, 2, 2, 9}));
    EXPECT_EQ(toVector(builder.getSourceLayerFilters().at(b)), (std::vector<int>{4}));

    // A pair with a negative id on either side is ignored, and the first entry for a key wins: (0,
    // 5) does not displace (0, 1).
    for (auto pair : std::vector<std::pair<int, int> >{{0, 1}, {-1, 2}, {2, -1}, {0, 5}, {3, 3}})
        builder.addTopoInOutLayerID(pair.first, pair.second);
    EXPECT_EQ(builder.getTopoInOutLayerIDs(), (std::map<int, int>{{0, 1}, {3, 3}}));
}

TEST_F(TopologyPartBuilderTest, OverlayStylesSelectAsTheStatisticsDo)
{
    DataStore* store = polygons({kInside, kMostlyIn, kMostlyOut, kAway, "POLYGON((-1 -1,11 -1,11 11,-1 11,-1 -1))"});
    struct Case {
        int style;
        std::vector<int> expected;
    };
    // Style 0 takes the features that contain the query (the last one).
    // Ratios 0.2: the mostly-out feature shares a tenth of its area and over
    // a third of its perimeter.
    for (const Case& c : std::vector<Case>{
             {0, {5}}, {1, {1, 2, 3, 5}}, {2, {1, 2, 5}}, {3, {1, 2, 5}}, {4, {1, 2, 3, 5}}, {7, {}}}) {
        TopologyPartBuilder builder;
        builder.addSourceLayer(store);
        // A null source layer is accepted and keeps its place, which is why an empty second list
        // is expected. Dropping it would shift the lists of the layers after it.
        builder.addSourceLayer(nullptr);
        builder.addOverlayGeometry(wkt(kSquare).release(), true);
        builder.setOverlayStyle(c.style);
        // The shared piece of the mostly-out feature is 1 by 4. Its area share of 0.1 is below
        // 0.2, so styles 2 and 3 leave feature 3 out; its perimeter of 10 against 28 gives about
        // 0.36, so style 4 keeps it. The last feature shares 100 of 144, about 0.69, and passes
        // both ratios. Style 7 selects nothing.
        builder.setAreaRatio(0.2);
        builder.setLengthRatio(0.2);
        builder.queryOverlays();
        EXPECT_EQ(toVectors(builder.getOverlays()), (std::vector<std::vector<int> >{c.expected, {}})) << c.style;
    }
}

TEST_F(TopologyPartBuilderTest, QueryAreaIsMadeFromOverlaysAndMatchEdges)
{
    DataStore* store = polygons({kInside, kMostlyOut});
    const std::string other = "POLYGON((5 5,15 5,15 15,5 15,5 5))";
    struct Case {
        const char* name;
        double bufferWidth;
        bool outline;
        std::vector<int> selected;
    };
    // Width 0 unites the geometries themselves (area 175); outlines select
    // only what crosses the boundary.
    for (const Case& c : std::vector<Case>{{"plain", 0, false, {1, 2}}, {"buffered", 1, false, {1, 2}},
                                           {"outline", 0, true, {2}}}) {
        TopologyPartBuilder builder;
        builder.addSourceLayer(store);
        // With false the caller keeps ownership. The temporary dies at the end of this statement,
        // so the builder needs its own copy for the later query. The next call releases its
        // geometry and passes true, handing it over.
        builder.addOverlayGeometry(wkt(kSquare).get(), false);
        builder.addOverlayGeometry(wkt(other).release(), true);
        builder.setBufferWidth(c.bufferWidth);
        builder.setOutlineOverlayGeometry(c.outline);
        builder.queryOverlays();
        const Geometries::Geometry* area = builder.getOverlayGeometry();
        ASSERT_NE(area, nullptr) << c.name;
        // Asking twice returns the same pointer: the accessor hands out the stored area and does
        // not build a new one.
        EXPECT_EQ(area, builder.getOverlayGeometry());
        // The two squares overlap in 5 by 5, so their union is 100 + 100 - 25 = 175. Its outline
        // is 60 long, so a buffer of 1 adds roughly 60, and the limit of 40 leaves room for how
        // corners are rounded.
        if (c.outline)
            EXPECT_EQ(area->getGeometryType(), Geometries::GeometryType_MultiLineString) << c.name;
        else if (c.bufferWidth == 0)
            EXPECT_DOUBLE_EQ(areaOf(area), 175.0) << c.name;
        else
            EXPECT_GT(areaOf(area), 175.0 + 40.0) << c.name;
        // The small feature lies wholly inside the first square and never meets the outline, so
        // only the mostly-out feature, which crosses x = 10, is left in that case.
        EXPECT_EQ(toVectors(builder.getOverlays()), (std::vector<std::vector<int> >{c.selected})) << c.name;
        EXPECT_EQ(builder.getMatchEdgeGeometry(), nullptr);
    }

    // A match edge along x = 10, buffered by 1: the strip 9..11 with round
    // ends. Intersected
    // with the square, the query is the strip 9..10 over the square's height.
    for (bool intersect : {false, true}) {
        TopologyPartBuilder builder;
        builder.addSourceLayer(store);
        builder.addOverlayGeometry(wkt(kSquare).release(), true);
        builder.addMatchEdgeGeometry(wkt("LINESTRING(10 -20,10 20)").release(), true);
        builder.setMatchEdgeBufferWidth(1);
        builder.setOverlayMatchEdgeIntersect(intersect);
        builder.queryOverlays();
        ASSERT_NE(builder.getMatchEdgeGeometry(), nullptr);
        EXPECT_NEAR(areaOf(builder.getMatchEdgeGeometry()), 80.0 + M_PI, 0.05);
        if (intersect) {
            ASSERT_NE(builder.getOverlayMatchEdgeGeometry(), nullptr);
            // What remains is 1 wide and 10 high. Without the intersection no such geometry
            // exists, and the accessor returns null.
            EXPECT_NEAR(areaOf(builder.getOverlayMatchEdgeGeometry()), 10.0, 1e-6);
        } else {
            EXPECT_EQ(builder.getOverlayMatchEdgeGeometry(), nullptr);
        }
        // The mostly-out feature crosses the strip; the small one is away.
        EXPECT_EQ(toVectors(builder.getOverlays()), (std::vector<std::vector<int> >{{2}})) << intersect;
    }
}

TEST_F(TopologyPartBuilderTest, ExportLayerIdsAccumulateInEveryBuilder)
{
    Algorithm::AlgorithmVectorT<int> first;
    first.push_back(1);
    first.push_back(2);
    Algorithm::AlgorithmVectorT<int> second;
    second.push_back(2);
    second.push_back(3);
    const std::set<int> expected{1, 2, 3};
    OverlayOps::TopologyArcBuilder arcs;
    OverlayOps::TopologyNetPolygonBuilder faces;
    TopologyPartBuilder part;
    // The first list is passed again at the end, so the loop covers both overlapping lists and an
    // exact repeat. Ids from earlier calls are kept, and repeated ones are merged.
    for (const auto* list : {&first, &second, &first}) {
        arcs.setExportLayerIDs(*list);
        faces.setExportLayerIDs(*list);
        part.setExportLayerIDs(*list);
    }
    EXPECT_EQ(arcs.getExportLayerIDs(), expected);
    EXPECT_EQ(faces.getExportLayerIDs(), expected);
    EXPECT_EQ(part.getExportLayerIDs(), expected);
}

TEST_F(TopologyPartBuilderTest, OverlaysChangedThroughTheAccessorSteerTheCopy)
{
    DataStore* store = polygons({kInside, kMostlyOut, kAway});
    DataStore* result = emptyResult();
    TopologyPartBuilder builder;
    builder.addSourceLayer(store);
    builder.addResultLayer(result);
    builder.addOverlayGeometry(wkt(kSquare).release(), true);
    builder.queryOverlays();
    IdLists& overlays = builder.getOverlays();
    // The accessor returns a reference to the builder's own lists, so the edit below changes what
    // the output step reads.
    EXPECT_EQ(&overlays, &builder.getOverlays());
    EXPECT_EQ(toVectors(overlays), (std::vector<std::vector<int> >{{1, 2}}));
    // Taking feature 2 off the affected list makes it an unaffected one, so it is copied along
    // with the distant feature 3.
    overlays[0] = idList({1});
    builder.ouputResult();
    EXPECT_EQ(codes(result), (std::multiset<int>{2, 3}));
}

TEST_F(TopologyPartBuilderTest, CopiesOwnClonesOfTheAreas)
{
    DataStore* store = polygons({kInside});
    auto original = std::make_unique<TopologyPartBuilder>();
    original->addSourceLayer(store);
    original->addOverlayGeometry(wkt(kSquare).release(), true);
    original->addMatchEdgeGeometry(wkt("LINESTRING(10 -20,10 20)").release(), true);
    original->setMatchEdgeBufferWidth(1);
    original->setOverlayMatchEdgeIntersect(true);
    original->setOverlayStyle(0);
    original->queryOverlays();
    TopologyPartBuilder copy(*original);
    TopologyPartBuilder assigned;
    // Assignment to an existing builder is a separate path from the copy constructor, so both are
    // put through the same checks.
    assigned = *original;
    for (TopologyPartBuilder* other : {&copy, &assigned}) {
        EXPECT_NE(other->getOverlayGeometry(), original->getOverlayGeometry());
        EXPECT_NE(other->getOverlayMatchEdgeGeometry(), original->getOverlayMatchEdgeGeometry());
        EXPECT_EQ(toVectors(other->getOverlays()), toVectors(original->getOverlays()));
    }
    // The original is destroyed before the copies are read. Copies that shared its geometries
    // would now point to freed memory.
    original.reset();
    EXPECT_DOUBLE_EQ(areaOf(copy.getOverlayGeometry()), 100.0);
    EXPECT_NEAR(areaOf(assigned.getOverlayMatchEdgeGeometry()), 10.0, 1e-6);
    // The copies query again with their own geometries.
    copy.queryOverlays();
    // The list taken over from the original is kept and the new query appends another, which makes
    // two.
    EXPECT_EQ(copy.getOverlays().size(), 2u);
}

// With the arc builder alone, its answer is the result; it used to be true
// even when the arc builder failed.
TEST_F(TopologyPartBuilderTest, ResultFollowsTheBuildersThatRan)
{
    DataStore* store = polygons({kSquare, "POLYGON((10 0,20 0,20 10,10 10,10 0))"});
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->addGeometry(wkt(kSquare).get(), 1, 0, 0, -1);
    topology->addGeometry(wkt("POLYGON((10 0,20 0,20 10,10 10,10 0))").get(), 2, 0, 0, -1);
    // The squares share the edge x = 10. Arcs and faces must both be built here, before any
    // builder uses the topology, since the expected output is one polygon per face.
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);
    struct Case {
        bool onlyArcs;
        bool withTopology;
        bool expected;
        size_t written;
    };
    // A polygon layer: the net-polygon builder writes the two faces and the
    // arc builder, without a line layer to rebuild, fails; alone, it
    // rebuilds the polygons itself.
    for (const Case& c : std::vector<Case>{{false, true, true, 2}, {true, true, true, 2}, {true, false, false, 0},
                                           {false, false, false, 0}}) {
        DataStore* result = emptyResult();
        TopologyPartBuilder builder;
        builder.addSourceLayer(store);
        builder.addResultLayer(result);
        // The builder gets a plain pointer while the unique_ptr stays the owner. The same topology
        // serves two cases, so it must outlive each builder.
        builder.setTopology(c.withTopology ? topology.get() : nullptr);
        builder.setOnlyArcBuilder(c.onlyArcs);
        // With unaffected features left out, the number of features written counts only what the
        // builders produced.
        builder.setOutputUnOverlay(false);
        // One successful builder is enough for a true result: in the first case the arc builder
        // fails but the net-polygon builder succeeds.
        EXPECT_EQ(builder.ouputResult(), c.expected) << c.onlyArcs << c.withTopology;
        EXPECT_EQ(readBack(result).size(), c.written) << c.onlyArcs << c.withTopology;
    }
}

} // namespace
} // namespace GeometryOutputTests
