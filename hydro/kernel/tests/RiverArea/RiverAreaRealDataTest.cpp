// River areas on the Liechtenstein waterways: the two Rhine riverbank rings
// become skeleton arcs of the Rhine, and the rings' arcs are network arcs.

#include <HydroKernel/RiverArea/NetpolygonCategory.h>
#include <HydroKernel/RiverArea/PolygonSkeletonLine.h>

#include "../RiverNet/RiverNetTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;

// The corners are copied as plain numbers, so a ring stays usable after the run has removed the
// arcs and faces it came from.
typedef std::vector<std::pair<double, double> > RiverAreaRing;

// Returns an empty pointer when the layer cannot be opened, which the test turns into a skip.
// rhineName becomes -1 when no feature has the river's name.
RiverNetTest::TopologyPtr riverAreaRead(int& rhineName)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return RiverNetTest::TopologyPtr();
    RiverNetTest::TopologyPtr topology(Algorithm::Topology::createTopology());
    // The empty name is entered first with 0, so unnamed features share name ID 0; the test later
    // passes that ID as a void name.
    std::map<std::string, int> names{{"", 0}};
    for (int i = 0; i < layer.count(); ++i) {
        // The map's size before the insertion serves as the next ID: the first real name gets 1,
        // the second new one 2. For a name already present, emplace inserts nothing and returns
        // the existing entry with its ID.
        const int nameId = names.emplace(layer.text(i, "name"), static_cast<int>(names.size())).first->second;
        for (const KernelTest::OwnedGeometry& line : layer.linesOf(i))
            topology->addGeometry(line.get(), i, 0, 0, nameId);
    }
    // Arcs and nodes have to be put in order before the faces are built, because faces are traced
    // along the arcs.
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    topology->buildTopoPolygon();
    // The count is checked first because operator[] would add a missing name and return 0, the ID
    // of the unnamed features.
    rhineName = names.count("Rhein") != 0 ? names["Rhein"] : -1;
    return topology;
}

// Inside the ring, or within tolerance of one of its edges.
bool riverAreaInside(const RiverAreaRing& ring, double x, double y, double tolerance)
{
    bool inside = false;
    // j trails i by one and starts at the last corner, so the edge that closes the ring is tested
    // too. An empty ring never enters the loop and gives false.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const double xi = ring[i].first, yi = ring[i].second, xj = ring[j].first, yj = ring[j].second;
        // Even-odd test: each edge crossed to the right of the point flips the state. Comparing
        // with > on both ends counts a corner at exactly height y for just one of two edges
        // passing through it, and it rules out yi == yj, so the division is defined.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
        const double dx = xj - xi, dy = yj - yi;
        const double len2 = dx * dx + dy * dy;
        // t is the position of the closest point along the edge's line, cut to 0..1 below so that
        // it stays on the edge. A zero-length edge, as between the equal first and last corners of
        // a closed ring, takes t = 0 instead of dividing by zero.
        double t = len2 > 0.0 ? ((x - xi) * dx + (y - yi) * dy) / len2 : 0.0;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        if (std::hypot(x - (xi + t * dx), y - (yi + t * dy)) <= tolerance)
            return true;
    }
    return inside;
}

TEST(RiverAreaRealDataTest, RhineRingsBecomeRhineSkeletonArcs)
{
    int rhine = -1;
    RiverNetTest::TopologyPtr topology = riverAreaRead(rhine);
    if (!topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    ASSERT_GE(rhine, 0);
    std::vector<RiverAreaRing> rings;
    std::vector<RiverAreaRing> rhineRings; // faces wholly outlined by the Rhine
    // Arcs are remembered by serial number, not by pointer, so the check after the run never has
    // to touch an arc that was removed.
    std::set<std::uint64_t> ringSerials;
    for (Algorithm::NetPolygon* polygon : topology->getNetPolygons()) {
        if (polygon == nullptr || polygon->getPolygon() == nullptr)
            continue;
        RiverAreaRing ring;
        for (const auto& p : polygon->getPolygon()->getExteriorRing()->getPoints())
            ring.push_back(std::make_pair(p.getX(), p.getY()));
        rings.push_back(ring);
        // One boundary arc with another name is enough to keep a face out of rhineRings; it still
        // counts in rings.
        bool allRhine = true;
        for (const TopoArc* arc : polygon->getTopoArcs()) {
            ringSerials.insert(arc->getSerial());
            allRhine = allRhine && arc->getNameID() == rhine;
        }
        if (allRhine)
            rhineRings.push_back(ring);
    }
    ASSERT_GE(rings.size(), 2u) << "the two riverbank rings and the canal loops";
    RecordProperty("faces", static_cast<int>(rings.size()));
    ASSERT_GE(rhineRings.size(), 2u) << "the Rhine riverbank rings";
    RecordProperty("rhine_faces", static_cast<int>(rhineRings.size()));

    // Network arcs of the unedited topology: the ring arcs.
    NetpolygonCategory category;
    category.setTopology(topology.get());
    category.findBoundaryIslandsAndProcess();
    std::set<std::uint64_t> network;
    for (const TopoArc* arc : category.getNetResult())
        network.insert(arc->getSerial());
    for (std::uint64_t serial : ringSerials)
        EXPECT_EQ(network.count(serial), 1u) << "ring arc " << serial;
    // The category ran once, so its two lists together must be as long as the arc list. This also
    // catches an arc listed twice, which the serial set above would hide.
    EXPECT_EQ(category.getNetResult().size() + category.getTreeResult().size(), topology->getTopoArcsSize());

    // This sum must be taken before the liner edits the topology. It is the length that should
    // survive, and it is compared with keptLength at the end.
    double outsideLength = 0.0;
    std::set<std::uint64_t> before;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr) {
            before.insert(arc->getSerial());
            // Arcs that bound no face and lie in none are outside every area.
            if (arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr)
                outsideLength += arc->getLineString()->getLength();
        }

    PolygonSkeletonLine liner;
    liner.setTopology(topology.get());
    Algorithm::AlgorithmVectorT<int> voidIds;
    // The two zeros form one pair, so name ID 0, that of the unnamed features, is treated as void.
    voidIds.push_back(0);
    voidIds.push_back(0);
    liner.setVoidNameIDs(voidIds);
    liner.findBoundaryIslandsAndProcess();

    // newLength sums the skeleton inside the Rhine rings; rhineLength and provisionalLength are
    // the parts of it named after the Rhine or still at -1. keptLength sums the arcs without the
    // skeleton flag.
    double newLength = 0.0, rhineLength = 0.0, provisionalLength = 0.0, keptLength = 0.0;
    std::size_t newArcs = 0;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        EXPECT_EQ(ringSerials.count(arc->getSerial()), 0u) << "a ring arc is left";
        const double length = arc->getLineString()->getLength();
        // The skeleton arcs carry flag bit 1; the input's arcs none.
        if (!Algorithm::TopologyUtil::isTopoArcFlag(arc, 1)) {
            keptLength += length;
            continue;
        }
        ++newArcs;
        // The middle is taken by vertex index, not by length. With two points the index is 2 / 2 =
        // 1, the end point, which may lie on the ring itself; hence the tolerance in the test
        // below.
        const auto& mid = arc->getLineString()->getPoints()[arc->getLineString()->getPoints().size() / 2];
        bool inRhine = false;
        for (const RiverAreaRing& ring : rhineRings)
            inRhine = inRhine || riverAreaInside(ring, mid.getX(), mid.getY(), 1e-6);
        if (inRhine) {
            newLength += length;
            if (arc->getNameID() == rhine)
                rhineLength += length;
            else if (arc->getNameID() == -1)
                provisionalLength += length;
        }
        // Each vertex may lie in any of the rings, not just those of the Rhine, because the areas
        // of other waters were replaced as well.
        for (const auto& p : arc->getLineString()->getPoints()) {
            bool inside = false;
            for (const RiverAreaRing& ring : rings)
                inside = inside || riverAreaInside(ring, p.getX(), p.getY(), 1e-6);
            EXPECT_TRUE(inside) << p.getX() << " " << p.getY();
        }
    }
    EXPECT_GT(newArcs, 0u);
    EXPECT_GT(newLength, 0.0) << "skeleton arcs inside the Rhine rings";
    // Skeleton arcs that meet a tributary take its name; the rest of the
    // Rhine areas' skeleton takes the outline's, the Rhine's.
    EXPECT_GT(rhineLength, 0.5 * newLength) << rhineLength << " of " << newLength << ", "
                                            << provisionalLength << " unnamed";
    RecordProperty("rhine_share_percent", static_cast<int>(100.0 * rhineLength / newLength));
    // Total lengths are compared rather than arc counts, so a kept arc that was split or joined on
    // the way does no harm. The tolerance is relative, one millionth of the expected length.
    EXPECT_NEAR(keptLength, outsideLength, 1e-6 * outsideLength);
    RefineKernel::TopologyCheck check;
    check.setTopology(topology.get());
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    // Recorded properties go into the test report and decide nothing about pass or fail.
    RecordProperty("skeleton_arcs", static_cast<int>(newArcs));
    RecordProperty("groups", static_cast<int>(liner.getLastGroups().size()));
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
#endif
