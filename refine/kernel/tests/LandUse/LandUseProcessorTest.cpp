// The land-use processor: input and configuration, the spatial set-up, the
// bookkeeping of group merges and the merge driver, on small hand-made lands.

#include "LandUseProcessorProbe.h"

#include <RefineKernel/LandUse/LandUseGeometry.h>

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using LandUseTest::GeometryPtr;
using LandUseTest::LandUsePtr;
using LandUseTest::makeLandUse;
using LandUseTest::rectangle;
using LandUseTest::ScratchFolder;
using LandUseTest::square;
using RefineKernel::LandUseProcessor;
using RefineKernel::LandUseProcessorProbe;
// Checks the land-use processor step by step on small squares and rectangles whose areas and
// contacts can be worked out by hand. Lands get IDs from 0 in the order they are added, and the
// probe opens the maps keyed by those IDs: geometry, code, area, neighbours and merged group.
// Areas, neighbours and groups are filled by the spatial set-up, so it has to run, directly or
// through merge, before they are read. Several tests then overwrite or erase entries in these maps
// to reach a state without running a real merge. Geometries are raw pointers, so who destroys them
// is part of what is tested.
typedef LandUseProcessorProbe::LandSet LandUseLandSet;
typedef RefineKernel::LevelTreeProcessor LandUseLevelTree;

// Two copies would both claim the tree and the index, so a copy must fail to compile.
static_assert(!std::is_copy_constructible<LandUseProcessor>::value, "the processor owns its tree and index");
static_assert(!std::is_copy_assignable<LandUseProcessor>::value, "the processor owns its tree and index");
static_assert(std::is_copy_constructible<RefineKernel::ProximityCalculator>::value &&
                  std::is_copy_assignable<RefineKernel::ProximityCalculator>::value,
              "a plain value");

// A processor with the small test tree read (with its proximities).
struct LandUseSmallTree {
    // Members are destroyed in reverse order, so the scratch folder outlasts the processor that
    // read its tree from it.
    ScratchFolder folder;
    LandUsePtr processor = makeLandUse();
    // The checks are EXPECT because the fatal ASSERT macros return from the function, which a
    // constructor does not allow. A tree that fails to read is therefore reported, and the test
    // body still runs.
    LandUseSmallTree(bool readProximity = true)
    {
        const std::string path = folder.file("tree.xml");
        EXPECT_TRUE(LandUseTest::writeText(path, LandUseTest::smallLevelTreeText()));
        EXPECT_TRUE(processor->setTreeFilePath(path.c_str(), readProximity))
            << processor->getLevelTree()->getErrorMessage();
    }
};

// Adds the polygon as a land and releases the caller's copy.
std::uint64_t landUseAdd(LandUseProcessor& processor, Geometry* geometry, int fid, const char* code,
                         bool onlyMerged = false)
{
    // The geometry is destroyed when this function returns, so its pointer must not be used by the
    // caller afterwards.
    GeometryPtr owned(geometry);
    // Layer 7 is fixed here, which is why the result checks further down look for 7. The value
    // returned is the number of lands now held, or 0 if nothing was added.
    return processor.addLandInfo(owned.get(), 7, fid, code, onlyMerged);
}

// For a multipolygon this is the sum over its parts, which the merge tests rely on.
double landUseArea(const Geometry* geometry)
{
    return Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
}

// ---- Input and configuration ---------------------------------------------

TEST(LandUseProcessorTest, AddingLands)
{
    LandUsePtr processor = makeLandUse();
    LandUseProcessorProbe probe(*processor);
    EXPECT_EQ(landUseAdd(*processor, square(0, 0, 1), 40, "A"), 1u);

    auto* three = GeometryFactory::createMultiPolygon();
    three->addPolygon(square(10, 0, 1), true);
    three->addPolygon(square(20, 0, 1), true);
    three->addPolygon(square(30, 0, 1), true);
    // One call adds a land for each of the three parts: 1 held before plus 3 gives 4, and the new
    // IDs are 1, 2 and 3.
    EXPECT_EQ(landUseAdd(*processor, three, 41, "B1"), 4u);
    for (LandUseProcessorProbe::LandId land : {1u, 2u, 3u}) {
        EXPECT_EQ(probe.ids().at(land), std::make_pair(7, 41)) << land;
        EXPECT_EQ(probe.codes().at(land), "B1") << land;
        EXPECT_EQ(probe.geometries().at(land)->getGeometryType(), Geometries::GeometryType_Polygon) << land;
        // The parts start at x = 10, 20 and 30, so land n must start at 10n; this shows that IDs
        // follow the order of the parts.
        EXPECT_DOUBLE_EQ(probe.geometries().at(land)->getEnvelope().getMinX(), 10.0 * land) << land;
    }

    // Nothing is added for a null geometry or one without polygons; a null
    // code is empty; the only-merged flag marks every part.
    EXPECT_EQ(processor->addLandInfo(nullptr, 7, 42, "A", false), 0u);
    GeometryPtr line(GeometryFactory::createLineString());
    static_cast<Geometries::LineString*>(line.get())->getPoints().push_back(Geometries::Point(0, 0));
    static_cast<Geometries::LineString*>(line.get())->getPoints().push_back(Geometries::Point(1, 1));
    // The result is 0 and not the running count of 4, so a caller can tell that nothing was added.
    EXPECT_EQ(processor->addLandInfo(line.get(), 7, 43, "A", false), 0u);
    EXPECT_EQ(probe.geometries().size(), 4u);
    EXPECT_EQ(landUseAdd(*processor, square(40, 0, 1), 44, nullptr, true), 5u);
    EXPECT_EQ(probe.codes().at(4), "");
    // Go by the values and not the names: isMergedFeature is true for land 4, added with the
    // only-merged flag, and isOnlyMergedFeature is true for land 0, added without it. For these
    // two lands they are opposites.
    EXPECT_TRUE(probe.isMergedFeature(4));
    EXPECT_FALSE(probe.isMergedFeature(0));
    EXPECT_TRUE(probe.isOnlyMergedFeature(0));
    EXPECT_FALSE(probe.isOnlyMergedFeature(4));
}

TEST(LandUseProcessorTest, ClassListsAndThresholds)
{
    // The calls are made in the order listed; expected is the whole table of area thresholds
    // afterwards, inherited entries included.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> calls;
        std::map<std::string, double> expected;
    };
    // A threshold passes down to descendants, but the first value a class gets stays. With A = 10
    // first, A1 and A1x already hold 10 and the later 5 changes nothing. With A1 = 5 first, A1 and
    // A1x keep 5, and A = 10 fills only A and A2.
    const std::vector<Case> cases = {
        {"parent first", {{"A", 10}, {"A1", 5}}, {{"A", 10}, {"A1", 10}, {"A1x", 10}, {"A2", 10}}},
        {"child first", {{"A1", 5}, {"A", 10}}, {{"A", 10}, {"A1", 5}, {"A1x", 5}, {"A2", 10}}},
        {"unknown and empty codes refused", {{"Z", 3}, {"", 4}}, {}},
    };
    for (const Case& c : cases) {
        // A fresh processor for each case, because thresholds gather and a value once set is not
        // replaced.
        LandUseSmallTree tree;
        LandUseProcessorProbe probe(*tree.processor);
        for (const auto& call : c.calls) {
            // The return value says whether the tree knows the code, not whether anything changed:
            // A1 after A still gives true though its 5 is not stored.
            const bool known = std::string(call.first) == "A" || std::string(call.first) == "A1";
            EXPECT_EQ(tree.processor->addLevelAreaEpsilons(call.first, call.second), known) << c.name;
            // The factor 100 sets the two tables apart, so a value that landed in the wrong one
            // would show.
            EXPECT_EQ(tree.processor->addLevelBigAreaEpsilons(call.first, call.second * 100), known) << c.name;
        }
        EXPECT_EQ(probe.levelAreaEpsilons(), c.expected) << c.name;
        for (const auto& entry : c.expected) {
            EXPECT_DOUBLE_EQ(probe.standardAreaEpsilon(entry.first), entry.second) << c.name;
            EXPECT_DOUBLE_EQ(probe.bigAreaEpsilon(entry.first), entry.second * 100) << c.name;
        }
        // B has no threshold of its own in any case. The standard one then falls back to the
        // general merge epsilon, while the big-area one has no such fallback and stays 0.
        tree.processor->setMergeAreaEpsilon(2.5);
        EXPECT_DOUBLE_EQ(probe.standardAreaEpsilon("B"), 2.5) << c.name;
        EXPECT_DOUBLE_EQ(probe.bigAreaEpsilon("B"), 0.0) << c.name;
    }

    LandUseSmallTree tree;
    LandUseProcessorProbe probe(*tree.processor);
    // A class enters with its descendants, once: a code already held adds
    // no descendant even when they are missing.
    tree.processor->addUnMergeAttribute("A1");
    EXPECT_EQ(probe.unMergeAttributes(), (LandUseProcessor::CodeSet{"A1", "A1x"}));
    // A was not held yet, so it enters and brings A2, the descendant still missing beside A1 and
    // A1x.
    tree.processor->addUnMergeAttribute("A");
    EXPECT_EQ(probe.unMergeAttributes(), (LandUseProcessor::CodeSet{"A", "A1", "A1x", "A2"}));
    LandUseSmallTree second;
    LandUseProcessorProbe secondProbe(*second.processor);
    second.processor->addNaturalAttribute("B1");
    // An unknown code and a null one are both ignored without an error.
    second.processor->addNaturalAttribute("Z");
    second.processor->addNaturalAttribute(nullptr);
    second.processor->addNaturalAttribute("B1");
    EXPECT_EQ(secondProbe.naturalAttributes(), (LandUseProcessor::CodeSet{"B1"}));
    second.processor->addNaturalAttribute("B");
    EXPECT_EQ(secondProbe.naturalAttributes(), (LandUseProcessor::CodeSet{"B", "B1"}));
    // ... but once B1 alone is held, adding it again does not bring its
    // (absent) siblings: the held set is unchanged.
    second.processor->addNaturalAttribute("B1");
    EXPECT_EQ(secondProbe.naturalAttributes(), (LandUseProcessor::CodeSet{"B", "B1"}));

    // Compress levels: below the depth (3) only.
    for (const auto& level : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {7, 0}}) {
        // A refused level does not leave the earlier one in place: 3 comes right after 2 was
        // accepted, and the level drops to 0.
        tree.processor->setCompressLevel(level.first);
        EXPECT_EQ(tree.processor->getCompressLevel(), level.second) << level.first;
    }

    // The proximities of the file, and the level-2 codes among their first
    // codes; a pair given again keeps its first value.
    EXPECT_EQ(probe.proximities().size(), 3u);
    // The key is an ordered pair, so the value for (A1, B) is stored apart from the one for (B,
    // A).
    EXPECT_DOUBLE_EQ(probe.proximities().at({"A1", "B"}), 0.5);
    EXPECT_DOUBLE_EQ(probe.proximities().at({"B", "A"}), 0.75);
    // B is among the first codes too, but it is a first-level class, so only A1 qualifies.
    EXPECT_EQ(probe.semanticLevelCodes(), (LandUseProcessor::CodeSet{"A1"}));
    // Of these three calls only the last adds an entry. The pair (A1, B) is already held and the
    // second call has an empty code, so the count goes from 3 to 4.
    tree.processor->addSemanticProximity("A1", "B", 0.9);
    tree.processor->addSemanticProximity("C", "", 0.9);
    tree.processor->addSemanticProximity("C", "A", 0.1);
    EXPECT_DOUBLE_EQ(probe.proximities().at({"A1", "B"}), 0.5);
    EXPECT_EQ(probe.proximities().size(), 4u);
    // With the flag off, the proximities in the same file are skipped.
    LandUseSmallTree noProximity(false);
    EXPECT_TRUE(LandUseProcessorProbe(*noProximity.processor).proximities().empty());

    // The first-level list keeps a code as given until the run prepares it.
    tree.processor->addFirstLevelMergeAttribute("A1x");
    tree.processor->addFirstLevelMergeAttribute("C");
    tree.processor->addFirstLevelMergeAttribute("Q");
    tree.processor->addFirstLevelMergeAttribute("");
    // The empty code is dropped at once, while the unknown Q is stored and only reported when the
    // list is prepared.
    EXPECT_EQ(probe.firstLevelMergeAttributes(), (LandUseProcessor::CodeSet{"A1x", "C", "Q"}));
    // The level has to be set before the preparation, because the unmerged classes are cut to it.
    // First-level classes go to level 1 whatever it is: A1x becomes A, not A1.
    tree.processor->setCompressLevel(2);
    probe.initialUnMergeAttributes();
    EXPECT_EQ(probe.firstLevelMergeAttributes(), (LandUseProcessor::CodeSet{"A", "C", "Q"}));
    // Compressed to level 2: A1x gives way to A1.
    EXPECT_EQ(probe.unMergeAttributes(), (LandUseProcessor::CodeSet{"A", "A1", "A2"}));
    EXPECT_EQ(tree.processor->getDiagnostics(), std::vector<std::string>{"UnKnown Code:Q"});
    // Prepared once until reset.
    tree.processor->addFirstLevelMergeAttribute("A1x");
    // The second call changes nothing, so the A1x just added stays as given.
    probe.initialUnMergeAttributes();
    EXPECT_EQ(probe.firstLevelMergeAttributes().count("A1x"), 1u);
}

// Every class lookup goes through the tree. Without one, class lists and thresholds stay empty and
// the calls return false or do nothing, but none of them fails hard.
TEST(LandUseProcessorTest, CallsBeforeTheTreeFindNoNodes)
{
    LandUsePtr processor = makeLandUse();
    LandUseProcessorProbe probe(*processor);
    processor->addUnMergeAttribute("A");
    processor->addNaturalAttribute("A");
    EXPECT_FALSE(processor->addLevelAreaEpsilons("A", 1));
    EXPECT_FALSE(processor->addLevelBigAreaEpsilons("A", 1));
    // Level 1 is accepted once the small tree is read; with no tree there is no depth to be below,
    // so the level remains 0.
    processor->setCompressLevel(1);
    EXPECT_EQ(processor->getCompressLevel(), 0);
    EXPECT_TRUE(probe.unMergeAttributes().empty());
    EXPECT_TRUE(probe.naturalAttributes().empty());
    EXPECT_TRUE(probe.levelAreaEpsilons().empty());

    // A missing file: false, the tree's reason kept.
    EXPECT_FALSE(processor->setTreeFilePath("/nonexistent/tree.xml", true));
    EXPECT_FALSE(processor->getLevelTree()->getErrorMessage().empty());
}

// ---- Spatial set-up ---------------------------------------------------------

TEST(LandUseProcessorTest, NeighboursByDe9im)
{
    // Nothing owns the raw lands in this table until landUseAdd takes and releases them, so the
    // loop must pass each one exactly once.
    struct Case {
        const char* name;
        double bufferDistance;
        std::vector<Geometry*> lands;
        std::map<std::uint64_t, LandUseLandSet> expected;
    };
    // Neighbours share a stretch of boundary or overlap in their interiors; a common point is not
    // enough. In the last case lands 1 and 2 meet only at (2, 1), so 2 stays alone. The buffer
    // distance does not widen the relation: a gap of 0.1 under a distance of 0.5 still separates
    // the lands.
    const std::vector<Case> cases = {
        {"shared edge", 0, {square(0, 0, 1), square(1, 0, 1)}, {{0, {1}}, {1, {0}}}},
        {"shared part of an edge", 0, {square(0, 0, 2), square(2, 1, 2)}, {{0, {1}}, {1, {0}}}},
        {"corner only", 0, {square(0, 0, 1), square(1, 1, 1)}, {{0, {}}, {1, {}}}},
        {"inside", 0, {square(0, 0, 4), square(1, 1, 1)}, {{0, {1}}, {1, {0}}}},
        {"alone", 0, {square(0, 0, 1)}, {{0, {}}}},
        {"gap under the buffer distance", 0.5, {square(0, 0, 1), square(1.1, 0, 1)}, {{0, {}}, {1, {}}}},
        {"chain with a corner", 0.5,
         {square(0, 0, 1), square(1, 0, 1), square(2, 1, 1)},
         {{0, {1}}, {1, {0}}, {2, {}}}},
    };
    for (const Case& c : cases) {
        LandUsePtr processor = makeLandUse();
        processor->setBufferDistance(c.bufferDistance);
        LandUseProcessorProbe probe(*processor);
        int fid = 0;
        for (Geometry* land : c.lands)
            landUseAdd(*processor, land, fid++, "A");
        EXPECT_TRUE(probe.buildSpatialInfo()) << c.name;
        EXPECT_EQ(probe.neighbours(), c.expected) << c.name;
        for (const auto& land : probe.geometries()) {
            // Before any merge a land's group holds the land itself and nothing else.
            EXPECT_EQ(probe.mergedIds().at(land.first), LandUseLandSet{land.first}) << c.name;
            EXPECT_DOUBLE_EQ(probe.areas().at(land.first), landUseArea(land.second)) << c.name;
        }

        // Built again: the maps keep their entries and nothing is found twice.
        probe.areas().at(0) = -1;
        EXPECT_TRUE(probe.buildSpatialInfo()) << c.name;
        EXPECT_EQ(probe.neighbours(), c.expected) << c.name;
        // The -1 written above is a marker no real area can equal; finding it again proves that
        // the second build did not recompute an area already held.
        EXPECT_DOUBLE_EQ(probe.areas().at(0), -1) << c.name;
        // The index must not take the lands in a second time, or its count would be twice the
        // number of lands.
        EXPECT_EQ(probe.indexedCount(), c.lands.size()) << c.name;
    }
}

// This set-up judges by common vertices and needs two of them. Squares 0 and 1 share (1, 0) and
// (1, 1), while 1 and 2 share only (2, 1). It also fills the groups and areas, with no
// buildSpatialInfo call before it.
TEST(LandUseProcessorTest, NeighboursBySharedVertices)
{
    LandUsePtr processor = makeLandUse();
    LandUseProcessorProbe probe(*processor);
    landUseAdd(*processor, square(0, 0, 1), 0, "A");
    landUseAdd(*processor, square(1, 0, 1), 1, "A");  // two shared vertices
    landUseAdd(*processor, square(2, 1, 1), 2, "A");  // one shared vertex with 1
    landUseAdd(*processor, square(10, 0, 1), 3, "A"); // alone
    probe.initializeNeighborInfo();
    // Lands without neighbours still have an entry, with an empty set, so at() works for every
    // land here.
    const std::map<std::uint64_t, LandUseLandSet> expected = {{0, {1}}, {1, {0}}, {2, {}}, {3, {}}};
    EXPECT_EQ(probe.neighbours(), expected);
    EXPECT_EQ(probe.mergedIds().at(3), LandUseLandSet{3});
    EXPECT_DOUBLE_EQ(probe.areas().at(2), 1.0);
}

TEST(LandUseProcessorTest, VertexIndexes)
{
    GeometryPtr a(square(0, 0, 1));
    GeometryPtr b(square(1, 0, 1));
    GeometryPtr c(square(5, 5, 1));
    const std::vector<Geometries::Point*> points = RefineKernel::LandUseGeometry::collectGeometryPoints(a.get());
    ASSERT_EQ(points.size(), 4u); // the closing vertex left out
    RefineKernel::LandUseGeometry::LandIndex index;
    RefineKernel::LandUseGeometry::buildPointIndex(points, index);
    using RefineKernel::LandUseGeometry::hasIndexedPoints;
    using RefineKernel::LandUseGeometry::hasTwoIndexedPoints;
    // Square b has the corners (1, 0) and (1, 1) in common with a: enough for two, but not for the
    // three asked for below.
    EXPECT_TRUE(hasTwoIndexedPoints(RefineKernel::LandUseGeometry::collectGeometryPoints(b.get()), index));
    EXPECT_FALSE(hasTwoIndexedPoints(RefineKernel::LandUseGeometry::collectGeometryPoints(c.get()), index));
    EXPECT_TRUE(hasIndexedPoints(b.get(), index, 2));
    EXPECT_FALSE(hasIndexedPoints(b.get(), index, 3));
    // A required count of 0 gives false, not a trivially true answer, even for the geometry the
    // index was built from.
    EXPECT_FALSE(hasIndexedPoints(a.get(), index, 0));
    EXPECT_TRUE(hasIndexedPoints(a.get(), index, 4));
}

TEST(LandUseProcessorTest, TinyParts)
{
    using RefineKernel::LandUseGeometry::isTinyPart;
    using RefineKernel::LandUseGeometry::removeTinyParts;
    // An open line with legs of 3 and 4, so its length is 7.
    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(Geometries::Point(0, 0));
    points.push_back(Geometries::Point(3, 0));
    points.push_back(Geometries::Point(3, 4));
    GeometryPtr open(GeometryFactory::createLineString(points)); // length 7
    const auto* line = static_cast<const Geometries::LineString*>(open.get());
    // An open line is judged by length alone, and the limit is strict: 7 is not below 7, and the
    // generous area limit of 100 does not count. The next check lifts the limit by a hair and the
    // line becomes tiny, even with an area limit of 0.
    EXPECT_FALSE(isTinyPart(line, 7.0, 100));
    EXPECT_TRUE(isTinyPart(line, 7.0 + 1e-9, 0));
    EXPECT_FALSE(isTinyPart(nullptr, 1, 1));
    GeometryPtr box(square(0, 0, 2)); // ring area 4
    const auto* ring = static_cast<const Geometries::Polygon*>(box.get())->getExteriorRing();
    // A closed ring is judged by area alone: its length of 8 is well under 100, yet it is not
    // tiny, because an area of 4 is not below 4.
    EXPECT_FALSE(isTinyPart(ring, 100, 4.0));
    EXPECT_TRUE(isTinyPart(ring, 0, 4.0 + 1e-9));

    // A multipolygon with one sliver comes back as the bare large polygon.
    auto* both = GeometryFactory::createMultiPolygon();
    both->addPolygon(square(0, 0, 10), true);
    // The sliver covers 10 x 0.00001 = 0.0001, which is under the area limit of 0.001 used below.
    both->addPolygon(rectangle(20, 0, 10, 0.00001), true);
    // removeTinyParts takes the pointer by reference and may replace or null it. Afterwards only
    // this variable may be used, not the one the geometry was built with.
    Geometry* geometry = both;
    EXPECT_TRUE(removeTinyParts(geometry, 0.001, 0.001));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->getGeometryType(), Geometries::GeometryType_Polygon);
    EXPECT_DOUBLE_EQ(landUseArea(geometry), 100.0);
    GeometryFactory::destoryGeometry(geometry);

    // A tiny hole goes, a polygon of slivers is destroyed.
    Geometries::Polygon* holed = square(0, 0, 10);
    auto* sliverHole = static_cast<Geometries::Polygon*>(rectangle(2, 2, 1, 0.00001));
    // The ring belongs to sliverHole, which is destroyed on the next line, so the hole has to be a
    // clone.
    holed->addInteriorRing(sliverHole->getExteriorRing()->clone(), true);
    GeometryFactory::destoryGeometry(sliverHole);
    geometry = holed;
    EXPECT_TRUE(removeTinyParts(geometry, 0.001, 0.001));
    EXPECT_EQ(static_cast<Geometries::Polygon*>(geometry)->getInteriorRingsCount(), 0u);
    GeometryFactory::destoryGeometry(geometry);
    auto* slivers = GeometryFactory::createMultiPolygon();
    slivers->addPolygon(rectangle(0, 0, 1, 0.00001), true);
    geometry = slivers;
    // With no part left the call returns false, destroys the geometry and nulls the pointer, so
    // there is nothing for the caller to release.
    EXPECT_FALSE(removeTinyParts(geometry, 0.001, 0.001));
    EXPECT_EQ(geometry, nullptr);

    // A collection keeps its order and hands over its only survivor.
    auto* collection = GeometryFactory::createGeometryCollection();
    collection->addGeometry(square(0, 0, 1), true);
    collection->addGeometry(rectangle(5, 0, 1, 0.00001), true);
    collection->addGeometry(square(9, 0, 1), true);
    geometry = collection;
    // Two of the three squares survive, so the type remains a collection; the sliver in the middle
    // tests that removal does not skip or reorder what follows it.
    EXPECT_TRUE(removeTinyParts(geometry, 0.001, 0.001));
    ASSERT_EQ(geometry->getGeometryType(), Geometries::GeometryType_GeometryCollection);
    auto* kept = static_cast<Geometries::GeometryCollection*>(geometry);
    ASSERT_EQ(kept->getCount(), 2u);
    EXPECT_DOUBLE_EQ(kept->getGeometry(0)->getEnvelope().getMinX(), 0.0);
    EXPECT_DOUBLE_EQ(kept->getGeometry(1)->getEnvelope().getMinX(), 9.0);
    GeometryFactory::destoryGeometry(geometry);
}

TEST(LandUseProcessorTest, LinesAndPolygonParts)
{
    std::vector<std::string> diagnostics;
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    GeometryPtr polygon(square(0, 0, 1));
    // A polygon yields no line and no failure, only a message in the diagnostics.
    RefineKernel::LandUseGeometry::collectLineStrings(polygon.get(), lines, &diagnostics);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(diagnostics, std::vector<std::string>{"it is not line"});

    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(Geometries::Point(0, 0));
    points.push_back(Geometries::Point(1, 0));
    auto* collection = GeometryFactory::createGeometryCollection();
    collection->addGeometry(GeometryFactory::createLineString(points), true);
    collection->addGeometry(GeometryFactory::createLineString(points), true);
    // The collection and its lines are released through this pointer at the end of the test, while
    // the loop below destroys the collected lines. That is only possible because they are separate
    // objects.
    GeometryPtr owned(collection);
    RefineKernel::LandUseGeometry::collectLineStrings(owned.get(), lines, &diagnostics);
    EXPECT_EQ(lines.size(), 2u);
    for (Geometries::LineString* line : lines) {
        EXPECT_NE(line, collection->getGeometry(0)); // copies
        GeometryFactory::destoryGeometry(line);
    }
}

TEST(LandUseProcessorTest, NetPolygonOfALand)
{
    // Two features of layer 3 sharing an edge; the net polygon of each is
    // found from its own geometry, and belongs to its own feature only.
    GeometryPtr left(square(0, 0, 1));
    GeometryPtr right(square(1, 0, 1));
    GeometryPtr away(square(10, 0, 1));
    Algorithm::Topology topology;
    // Here 11 and 12 are the feature IDs and 3 the layer; the lookups below have to give the same
    // values back.
    topology.addGeometry(left.get(), 11, 3, 0, -1);
    topology.addGeometry(right.get(), 12, 3, 0, -1);
    // Runs after both squares are in, so that their common edge can serve both net polygons; the
    // lookups depend on its result.
    topology.dealNodeArcTopology(Algorithm::kStepsAll);
    using RefineKernel::LandUseGeometry::findLandNetPolygon;
    Algorithm::NetPolygon* leftPolygon = findLandNetPolygon(topology, left.get(), 3, 11);
    Algorithm::NetPolygon* rightPolygon = findLandNetPolygon(topology, right.get(), 3, 12);
    ASSERT_NE(leftPolygon, nullptr);
    ASSERT_NE(rightPolygon, nullptr);
    EXPECT_NE(leftPolygon, rightPolygon);
    // A maximum x of 1 identifies the left square, since the right one reaches 2.
    EXPECT_DOUBLE_EQ(leftPolygon->getPolygonWithIsland()->getEnvelope().getMaxX(), 1.0);
    // Geometry, layer and feature must all match. These four calls spoil one at a time: the
    // neighbour's feature ID, a layer not in use, a geometry lying elsewhere, and a null geometry.
    // Each gives null.
    EXPECT_EQ(findLandNetPolygon(topology, left.get(), 3, 12), nullptr);
    EXPECT_EQ(findLandNetPolygon(topology, left.get(), 4, 11), nullptr);
    EXPECT_EQ(findLandNetPolygon(topology, away.get(), 3, 11), nullptr);
    EXPECT_EQ(findLandNetPolygon(topology, nullptr, 3, 11), nullptr);

    // The shared edge is an arc of both net polygons.
    EXPECT_TRUE(RefineKernel::LandUseGeometry::sharesTopoArc(leftPolygon->getTopoArcs(), rightPolygon));
    // An empty arc list shares nothing, whatever the polygon.
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> none;
    EXPECT_FALSE(RefineKernel::LandUseGeometry::sharesTopoArc(none, rightPolygon));
}

// ---- Bookkeeping ------------------------------------------------------------

TEST(LandUseProcessorTest, MergingAGroup)
{
    LandUseSmallTree tree;
    LandUseProcessorProbe probe(*tree.processor);
    // Lands 0..7 side by side; 3, 4 and 7 get areas 5, 9 and 9.
    for (int i = 0; i < 8; ++i)
        landUseAdd(*tree.processor, square(i, 0, 1), i, i == 7 ? "B1" : "A1");
    probe.buildSpatialInfo();
    // The real areas are 1 each. Setting them by hand lets the choice of representative be
    // steered, and shows that it reads the area map and not the geometry.
    probe.areas().at(3) = 5;
    probe.areas().at(4) = 9;
    probe.areas().at(7) = 9;

    // classes limits which members may represent the group, and keep asks for the ID passed in to
    // be returned unchanged.
    struct Case {
        const char* name;
        LandUseProcessor::CodeSet classes;
        bool keep;
        std::uint64_t representative;
    };
    // Lands 4 and 7 tie at 9, so the lower ID wins; restricted to B, only 7 (B1) qualifies. If no
    // member fits, the result is kNoLand, yet area and geometry are still delivered. With keep
    // set, 99 comes back although it is not in the group.
    const std::vector<Case> cases = {
        {"largest, tie to the lowest ID", {}, false, 4},
        {"largest of class B", {"B"}, false, 7},
        {"no land of the classes", {"C"}, false, LandUseProcessor::kNoLand},
        {"kept ID", {}, true, 99},
    };
    for (const Case& c : cases) {
        const LandUseProcessor::MergedGroup merged = probe.mergeGroup({3, 4, 7}, c.classes, 99, c.keep);
        // The merged geometry is new and belongs to the caller, so it is wrapped at once;
        // otherwise each case would leak one.
        GeometryPtr geometry(merged.second.first);
        EXPECT_EQ(merged.first, c.representative) << c.name;
        // The area is summed from the area map, 5 + 9 + 9 = 23, for all three lands even when the
        // class filter rules some out. The geometry's own area, checked below, is 3.
        EXPECT_DOUBLE_EQ(merged.second.second, 23.0) << c.name;
        ASSERT_NE(geometry, nullptr) << c.name;
        // 3 and 4 touch, 7 lies apart.
        EXPECT_EQ(geometry->getGeometryType(), Geometries::GeometryType_MultiPolygon) << c.name;
        EXPECT_DOUBLE_EQ(landUseArea(geometry.get()), 3.0) << c.name;
    }

    // The representative takes the merged geometry over; its old one is
    // destroyed (ASan tells a leak), and storing the same pointer again
    // keeps it.
    const LandUseProcessor::MergedGroup joined = probe.mergeGroup({3, 4}, {}, 0, false);
    ASSERT_EQ(joined.first, 4u);
    // This hands the geometry over to the processor, which is why joined is not wrapped in a
    // GeometryPtr; wrapping it would destroy it twice.
    probe.updateFeatureGeos({{joined.first, joined.second.first}});
    probe.updateFeatureGeos({{joined.first, joined.second.first}});
    EXPECT_EQ(probe.geometries().at(4), joined.second.first);
    EXPECT_EQ(probe.geometries().at(4)->getGeometryType(), Geometries::GeometryType_Polygon);
    // Lands 3 and 4 touch, so two unit squares close up to a single polygon of area 2.
    EXPECT_DOUBLE_EQ(landUseArea(probe.geometries().at(4)), 2.0);
}

TEST(LandUseProcessorTest, BookkeepingOfLandsNotHeld)
{
    // A geometry for a land the processor does not hold, and a group member
    // without a neighbour entry: neither throws; the geometry is destroyed
    // (LeakSanitizer) and the member gets its representative as neighbour.
    LandUsePtr processor = makeLandUse();
    LandUseProcessorProbe probe(*processor);
    for (int i = 0; i < 2; ++i)
        landUseAdd(*processor, square(i, 0, 1), i, "A");
    probe.buildSpatialInfo();
    EXPECT_NO_THROW(probe.updateFeatureGeos({{42, square(9, 9, 1)}}));
    EXPECT_EQ(probe.geometries().count(42), 0u);
    probe.neighbours().erase(1);
    // Land 0 is the representative and absorbs land 1, whose neighbour entry has just been
    // removed.
    LandUseProcessorProbe::GroupMap groups = {{0, {0, 1}}};
    EXPECT_NO_THROW(probe.updateFIDNeighborMap(groups));
    EXPECT_EQ(probe.neighbours().at(1), LandUseLandSet{0});
    // The only neighbour of land 0 was the land it absorbed, so it is left with an empty set and
    // not with itself.
    EXPECT_TRUE(probe.neighbours().at(0).empty());
}

TEST(LandUseProcessorTest, MergingGeometries)
{
    LandUsePtr processor = makeLandUse();
    LandUseProcessorProbe probe(*processor);
    GeometryPtr a(square(0, 0, 1));
    GeometryPtr b(square(1, 0, 1));
    GeometryPtr c(square(5, 0, 1));
    GeometryPtr d(square(6, 0, 1));

    // The list only borrows its pointers: a and b stay with their GeometryPtr and are used again
    // below.
    LandUseProcessor::GeometryList touching;
    touching.push_back(a.get());
    touching.push_back(b.get());
    // The second argument selects the method: 0 is a plain union, 1 the aggregation tried at the
    // end of this test.
    GeometryPtr one(probe.mergeGeometry(touching, 0));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getGeometryType(), Geometries::GeometryType_Polygon);
    EXPECT_DOUBLE_EQ(landUseArea(one.get()), 2.0);

    LandUseProcessor::GeometryList apart;
    apart.push_back(a.get());
    apart.push_back(c.get());
    // With a gap between the inputs a union succeeds all the same and returns both parts as a
    // multipolygon.
    GeometryPtr two(probe.mergeGeometry(apart, 0));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getGeometryType(), Geometries::GeometryType_MultiPolygon);

    // The multipolygon an earlier union made merges again: with d it closes
    // up to a two-part land of area 3.
    LandUseProcessor::GeometryList again;
    again.push_back(two.get());
    again.push_back(d.get());
    // The first input has parts at x = 0 to 1 and 5 to 6. Square d touches the second part at x =
    // 6, so the result has parts of area 1 and 2.
    GeometryPtr three(probe.mergeGeometry(again, 0));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getGeometryType(), Geometries::GeometryType_MultiPolygon);
    EXPECT_DOUBLE_EQ(landUseArea(three.get()), 3.0);
    // The inputs are untouched.
    EXPECT_DOUBLE_EQ(landUseArea(two.get()), 2.0);
    EXPECT_DOUBLE_EQ(landUseArea(a.get()), 1.0);

    // Aggregation: a gap bridged by the distance gives one polygon, one
    // left open gives null.
    processor->setBufferDistance(0.2);
    // The gap to a is 0.1, within the buffer distance of 0.2 set above.
    GeometryPtr near(square(1.1, 0, 1));
    LandUseProcessor::GeometryList bridged;
    bridged.push_back(a.get());
    bridged.push_back(near.get());
    GeometryPtr closed(probe.mergeGeometry(bridged, 1));
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->getGeometryType(), Geometries::GeometryType_Polygon);
    // The bridged gap becomes part of the land, so the area exceeds the 2.0 of the two squares.
    EXPECT_GT(landUseArea(closed.get()), 2.0);
    // Here the gap is 4, far beyond the distance. Unlike the union, aggregation returns null
    // instead of two parts.
    EXPECT_EQ(probe.mergeGeometry(apart, 1), nullptr);
}

TEST(LandUseProcessorTest, JoiningGroups)
{
    typedef LandUseProcessorProbe::GroupMap Groups;
    // expected lists the joined sets in output order, so the order in which groups come out is
    // checked as well as their members.
    struct Case {
        const char* name;
        Groups groups;
        std::vector<LandUseLandSet> expected;
    };
    // Groups with a common member become one, also through a third group. In the first case 2
    // links {1, 2} with {2, 5}; in the second {2, 4, 5} ties both earlier groups together. A key
    // counts as a member even when its set does not name it, so 6 with {7} gives {6, 7}.
    const std::vector<Case> cases = {
        {"two groups", {{1, {1, 2}}, {3, {3, 4}}, {5, {2, 5}}}, {{1, 2, 5}, {3, 4}}},
        {"one group", {{1, {1, 2}}, {3, {3, 4}}, {5, {2, 4, 5}}}, {{1, 2, 3, 4, 5}}},
        {"bridge of later groups", {{1, {1}}, {2, {2}}, {3, {3}}, {4, {1, 2, 3, 4}}}, {{1, 2, 3, 4}}},
        {"single entry takes its key", {{6, {7}}}, {{6, 7}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<LandUseLandSet> out;
        LandUseProcessorProbe::groupConnectedLands(c.groups, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(LandUseProcessorTest, RewiringNeighbours)
{
    // A row of five lands 0-1-2-3-4 and 5 above 1 and 2; 1 absorbs 2 and
    // 3 absorbs 4.
    LandUsePtr processor = makeLandUse();
    LandUseProcessorProbe probe(*processor);
    for (int i = 0; i < 5; ++i)
        landUseAdd(*processor, square(i, 0, 1), i, "A");
    // This land spans x = 1 to 3 above the row. It shares edges with 1 and 2 but meets 0 and 3
    // only at corners, so they are not its neighbours.
    landUseAdd(*processor, rectangle(1, 1, 2, 1), 5, "A");
    probe.buildSpatialInfo();
    ASSERT_EQ(probe.neighbours().at(5), (LandUseLandSet{1, 2}));

    LandUseProcessorProbe::GroupMap groups = {{1, {1, 2}}, {3, {3, 4}}};
    // Besides the neighbour map this changes the groups passed in, so a caller that needs the keys
    // among the members must keep a copy.
    probe.updateFIDNeighborMap(groups);
    EXPECT_EQ(groups.at(1), LandUseLandSet{2}); // the keys leave their groups
    // Land 1 drops the absorbed 2 and takes over its neighbours 3 and 5, giving {0, 3, 5}. Land 3
    // loses 4 and sees 1 where it saw 2, and the two neighbours of land 5 fall together into 1.
    const std::map<std::uint64_t, LandUseLandSet> expectedLive = {{0, {1}}, {1, {0, 3, 5}}, {3, {1}}, {5, {1}}};
    for (const auto& live : expectedLive)
        EXPECT_EQ(probe.neighbours().at(live.first), live.second) << live.first;
    EXPECT_EQ(probe.neighbours().at(2), (LandUseLandSet{1, 3, 5})); // stale but rewired
    EXPECT_EQ(probe.neighbours().at(4), (LandUseLandSet{3}));
    // Replacing an absorbed land by its representative could make the representative its own
    // neighbour, as with 2 in the set of land 1; this must hold for absorbed lands too.
    for (const auto& land : probe.neighbours())
        EXPECT_EQ(land.second.count(land.first), 0u) << land.first;

    // The group map: an absent key takes the group, a present one gathers
    // the members' groups.
    probe.mergedIds().erase(2);
    probe.mergedIds().at(1) = {1};
    // Key 9 has no group yet, so the members are stored as they are.
    probe.updateMergedIDsMap(9, {9, 8});
    EXPECT_EQ(probe.mergedIds().at(9), (LandUseLandSet{8, 9}));
    // Gives land 4 a group from an earlier merge, so that the next call has to carry 6 along.
    probe.mergedIds().at(4) = {4, 6};
    // Land 3 brings {3} and land 4 brings {4, 6}. Land 2 had its group erased above and adds
    // nothing, not even its own ID.
    probe.updateMergedIDsMap(3, {3, 4, 2});
    EXPECT_EQ(probe.mergedIds().at(3), (LandUseLandSet{3, 4, 6}));
}

TEST(LandUseProcessorTest, ClassCodes)
{
    LandUseSmallTree tree;
    LandUseProcessorProbe probe(*tree.processor);
    struct Case {
        const char* code;
        int level;
        const char* expected;
    };
    // Compression replaces a code by its ancestor at the given level. A code already at or above
    // that level stays as it is, level 0 means no compression, and empty or unknown codes pass
    // through unchanged.
    const Case cases[] = {
        {"A1x", 1, "A"}, {"A1x", 2, "A1"}, {"A1x", 3, "A1x"}, {"A", 2, "A"},
        {"B1", 1, "B"},  {"B1", 0, "B1"},  {"", 1, ""},       {"Z", 1, "Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe.compressed(c.code, c.level), c.expected) << c.code << " to " << c.level;
    // Only the unknown code leaves a message; the empty one passes silently.
    EXPECT_EQ(tree.processor->getDiagnostics(), std::vector<std::string>{"UnKnown Code:Z"});

    // Proximity: the same first-level class is 1.0 (with the neighbour's
    // area), another class the tree's value or 0.
    landUseAdd(*tree.processor, square(0, 0, 1), 0, "A2");
    // The sides of 1, 2 and 3 give areas of 1, 4 and 9, so the area returned below tells which
    // land was looked at.
    landUseAdd(*tree.processor, square(1, 0, 2), 1, "B1");
    landUseAdd(*tree.processor, square(3, 0, 3), 2, "C");
    probe.buildSpatialInfo();
    double area = 0;
    EXPECT_DOUBLE_EQ(probe.cacSemanticProximity("A", "A1", 0, area), 1.0);
    EXPECT_DOUBLE_EQ(area, 1.0);
    // Land 1 is B1, outside class A, so the value comes from the stored pair (A1, B), found
    // through the neighbour's first-level class.
    EXPECT_DOUBLE_EQ(probe.cacSemanticProximity("A", "A1", 1, area), 0.5);
    EXPECT_DOUBLE_EQ(area, 4.0);
    EXPECT_DOUBLE_EQ(probe.cacSemanticProximity("A", "A1", 2, area), 0.25);
    // The finer code decides here: A1 has a value for C, but A2 has none, so the proximity is 0.
    // The neighbour's area is still filled in.
    EXPECT_DOUBLE_EQ(probe.cacSemanticProximity("A", "A2", 2, area), 0.0);
    EXPECT_DOUBLE_EQ(area, 9.0);

    // Common leading levels of two level paths.
    const LandUseLevelTree* levels = tree.processor->getLevelTree();
    // Counting stops at the first level that differs: A1x and A2 agree on A only. It is also
    // bounded by the shorter path, so A1x and A1 give 2.
    const struct {
        const char* a;
        const char* b;
        std::size_t common;
    } paths[] = {{"A1x", "A1", 2}, {"A1x", "A2", 1}, {"A1x", "B1", 0}, {"A1x", "A1x", 3}, {"A", "Z", 0}};
    for (const auto& path : paths)
        EXPECT_EQ(LandUseProcessorProbe::countCommonLevels(levels->translateLevelInfoString(path.a),
                                                           levels->translateLevelInfoString(path.b)),
                  path.common)
            << path.a << " " << path.b;

}

TEST(LandUseProcessorTest, NeighbourCandidates)
{
    // Land 0 (A1) with neighbours 1 (A2), 2 (B1) and 3 (C).
    struct Case {
        const char* name;
        std::vector<const char*> unmerged;
        std::vector<const char*> natural;
        bool sameNature;
        std::vector<std::uint64_t> expected;
    };
    // Two filters run in turn, and neither may empty the list. Neighbours of unmerged classes go
    // first; if that would remove all of them, all stay and the natural filter is skipped. Then
    // only neighbours as natural or as unnatural as land 0 remain. In the last case A removes land
    // 1, and since neither 2 nor 3 is natural like land 0, both are kept.
    const std::vector<Case> cases = {
        {"all", {}, {}, true, {1, 2, 3}},
        {"unmerged left out", {"B"}, {}, true, {1, 3}},
        {"all unmerged: all", {"A", "B", "C"}, {}, true, {1, 2, 3}},
        {"all unmerged: no natural filter", {"A", "B", "C"}, {"A"}, true, {1, 2, 3}},
        {"natural like the land", {}, {"A"}, true, {1}},
        {"not natural like the land", {}, {"B", "C"}, true, {1}},
        {"natural filter off", {}, {"A"}, false, {1, 2, 3}},
        {"no candidate alike: unchanged", {"A"}, {"A"}, true, {2, 3}},
    };
    for (const Case& c : cases) {
        LandUseSmallTree tree;
        LandUseProcessorProbe probe(*tree.processor);
        for (const char* code : c.unmerged)
            tree.processor->addUnMergeAttribute(code);
        for (const char* code : c.natural)
            tree.processor->addNaturalAttribute(code);
        // Land 0 touches all the others: 1 on its right, 2 above and 3 on its left. Land 1 has
        // area 4, so the areas carried by the candidates are not all alike.
        landUseAdd(*tree.processor, square(0, 0, 1), 0, "A1");
        landUseAdd(*tree.processor, square(1, 0, 2), 1, "A2");
        landUseAdd(*tree.processor, square(0, 1, 1), 2, "B1");
        landUseAdd(*tree.processor, square(-1, 0, 1), 3, "C");
        probe.buildSpatialInfo();
        const LandUseProcessor::CandidateList found = probe.candidates(probe.neighbours().at(0), 0, c.sameNature);
        std::vector<std::uint64_t> ids;
        for (const auto& candidate : found) {
            ids.push_back(candidate.first);
            // The second value of a candidate is its area, taken from the area map.
            EXPECT_DOUBLE_EQ(candidate.second, probe.areas().at(candidate.first)) << c.name;
        }
        EXPECT_EQ(ids, c.expected) << c.name;
        // No neighbours in, no candidates out: the rule of keeping all when a filter leaves none
        // must not invent any.
        EXPECT_TRUE(probe.candidates({}, 0, true).empty()) << c.name;
    }
}

// ---- Merge driver and results -----------------------------------------------

TEST(LandUseProcessorTest, ModeZeroKeepsEveryLand)
{
    LandUseSmallTree tree;
    LandUseProcessorProbe probe(*tree.processor);
    tree.processor->setCompressLevel(1);
    landUseAdd(*tree.processor, square(0, 0, 1), 10, "A1x");
    landUseAdd(*tree.processor, square(1, 0, 1), 11, "B");
    landUseAdd(*tree.processor, square(5, 0, 1), 12, "Z");
    // Although no land is merged, the run still compresses the codes and finds the neighbours. The
    // messages keep their order: the mode first, then the unknown code met on the way.
    tree.processor->merge(0);
    EXPECT_EQ(tree.processor->getDiagnostics(), (std::vector<std::string>{"mode = 0.", "UnKnown Code:Z"}));

    Geometries::GeoVectorT<Geometry*> geometries;
    Algorithm::AlgorithmVectorT<int> layers, fids;
    Algorithm::AlgorithmVectorT<const char*> codes;
    tree.processor->getMergeResult(geometries, layers, fids, codes);
    ASSERT_EQ(geometries.size(), 3u);
    // A1x is cut to its first-level class, B is already there, and the unknown Z is kept as given.
    const char* const expectedCodes[] = {"A", "B", "Z"};
    for (std::size_t i = 0; i < 3; ++i) {
        // The result holds the processor's own pointers and not copies, so the test must not
        // destroy them.
        EXPECT_EQ(geometries[i], probe.geometries().at(i));
        EXPECT_EQ(layers[i], 7);
        EXPECT_EQ(fids[i], static_cast<int>(10 + i));
        EXPECT_STREQ(codes[i], expectedCodes[i]);
    }
    Algorithm::AlgorithmVectorT<int> groupLayers, groupFids;
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>> memberLayers, memberFids;
    tree.processor->getMergedNeighborResult(groupLayers, groupFids, memberLayers, memberFids);
    ASSERT_EQ(memberFids.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // A group lists its representative among its members, so an unmerged land has a group of
        // one.
        EXPECT_EQ(memberFids[i].size(), 1u);
        EXPECT_EQ(memberFids[i][0], groupFids[i]);
        EXPECT_EQ(memberLayers[i][0], 7);
    }
    EXPECT_EQ(probe.neighbours().at(0), LandUseLandSet{1});

    // A second run with 0x20 works on the first one's state; results are
    // appended.
    probe.mergedIds().erase(1);
    // Without its group entry land 1 no longer counts as live, so this run delivers only lands 0
    // and 2.
    tree.processor->merge(LandUseProcessor::kContinueEarlierMerge | LandUseProcessor::kMergeSameClass);
    tree.processor->getMergeResult(geometries, layers, fids, codes);
    // The lists still hold the 3 earlier results, and 3 + 2 = 5. A group map that held land 1
    // again would have made it 6.
    EXPECT_EQ(geometries.size(), 5u);
    EXPECT_EQ(probe.neighbours().at(0), LandUseLandSet{1});
}

TEST(LandUseProcessorTest, CheckingCodes)
{
    LandUseSmallTree tree;
    LandUseProcessorProbe probe(*tree.processor);
    tree.processor->setCompressLevel(1);
    landUseAdd(*tree.processor, square(0, 0, 1), 20, "A1x");
    landUseAdd(*tree.processor, square(1, 0, 1), 21, "Q");
    landUseAdd(*tree.processor, square(2, 0, 1), 22, "");
    // This mode only checks: the assertions below show that it leaves codes uncompressed, finds no
    // neighbours and offers no result, even though a compress level is set.
    tree.processor->merge(LandUseProcessor::kCheckCodes);
    Algorithm::AlgorithmVectorT<int> layers, fids;
    tree.processor->getErrorCodeResult(layers, fids);
    // Both the unknown code and the empty one count as errors, and they are reported by feature
    // ID, not by land ID.
    EXPECT_EQ(std::vector<int>(fids.begin(), fids.end()), (std::vector<int>{21, 22}));
    EXPECT_EQ(probe.codes().at(0), "A1x"); // not compressed
    EXPECT_TRUE(probe.neighbours().empty());
    Geometries::GeoVectorT<Geometry*> geometries;
    Algorithm::AlgorithmVectorT<int> resultLayers, resultFids;
    Algorithm::AlgorithmVectorT<const char*> codes;
    tree.processor->getMergeResult(geometries, resultLayers, resultFids, codes);
    EXPECT_TRUE(geometries.empty());

    // Without lands a run does nothing.
    LandUsePtr empty = makeLandUse();
    // Not even the message about the mode is written when there are no lands.
    empty->merge(0);
    EXPECT_TRUE(empty->getDiagnostics().empty());
}

TEST(LandUseProcessorTest, ClearingKeepsOnlyWhatWasHandedOut)
{
    // clear(false) after taking the live lands' geometries: those stay the
    // caller's, the lands merged away are destroyed (ASan tells a leak or a
    // double free).
    LandUsePtr processor = makeLandUse();
    LandUseProcessorProbe probe(*processor);
    landUseAdd(*processor, square(0, 0, 1), 0, "A");
    landUseAdd(*processor, square(1, 0, 1), 1, "A");
    landUseAdd(*processor, square(5, 0, 1), 2, "A");
    processor->merge(0);
    probe.mergedIds().erase(1); // land 1 merged away
    Geometries::GeoVectorT<Geometry*> geometries;
    Algorithm::AlgorithmVectorT<int> layers, fids;
    Algorithm::AlgorithmVectorT<const char*> codes;
    processor->getMergeResult(geometries, layers, fids, codes);
    // Land 1 is not handed out, so nobody outside holds its pointer and the processor has to
    // destroy it.
    ASSERT_EQ(geometries.size(), 2u);
    // With false the geometries just fetched pass to the caller. Without fetching them first,
    // nobody would hold them after this call.
    processor->clear(false);
    EXPECT_TRUE(probe.geometries().empty());
    for (Geometry* geometry : geometries) {
        // Reading the area after the clear would touch freed memory if the processor had destroyed
        // the geometry.
        EXPECT_DOUBLE_EQ(landUseArea(geometry), 1.0);
        GeometryFactory::destoryGeometry(geometry);
    }

    // Lands again after clear: IDs from 0, neighbours found afresh.
    landUseAdd(*processor, square(0, 0, 1), 3, "A");
    landUseAdd(*processor, square(1, 0, 1), 4, "A");
    // The second run has to start from empty neighbour and group maps, as the new lands take the
    // IDs 0 and 1 again.
    processor->merge(0);
    EXPECT_EQ(probe.neighbours().at(0), LandUseLandSet{1});
    // These lands were not fetched, so reset must destroy them itself as well as forget them.
    processor->reset();
    EXPECT_TRUE(probe.geometries().empty());
}

} // namespace
