// River network clean-up: short dangling arcs and loop arcs.

#include <HydroKernel/RiverNet/RiverNetDeal.h>

#include "RiverNetTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using RiverNetTest::Net;
using RiverNetTest::Path;
using RiverNetTest::netOf;

// Checks which arcs RiverNetDeal deletes, on small networks built arc by arc. A table pairs each
// set of paths with the indices of the paths expected to survive, and the first test compares both
// the survivors and the size of the deleted list after Process. The other tests run Process twice
// on one object and cover create, copy, clone and an object without a topology.
struct NetDealCase {
    std::string name;
    std::vector<Path> paths;
    std::set<int> remaining;
};

std::vector<NetDealCase> netDealCases()
{
    // Junctions at (0, 0) and (3, 0), each with two 20-long arms.
    const std::vector<Path> twoJunctions = {{{0, 0}, {3, 0}},    {{0, 0}, {-20, 0}},  {{0, 0}, {0, 20}},
                                            {{3, 0}, {23, 0}},   {{3, 0}, {3, 20}}};
    std::vector<NetDealCase> cases;
    // The limit is strict: with lengthEpsilon 5 an arc of 4.9 goes, and one of 5 in the next case
    // stays.
    cases.push_back({"an isolated arc shorter than lengthEpsilon goes", {{{0, 0}, {4.9, 0}}}, {}});
    cases.push_back({"an isolated arc exactly lengthEpsilon long stays", {{{0, 0}, {5, 0}}}, {0}});
    // Arc 0 is 3 long, below 5, but neither end dangles; the four arms dangle but are 20 long.
    cases.push_back({"a short arc between junctions stays", twoJunctions, {0, 1, 2, 3, 4}});
    cases.push_back({"a loop arc goes whatever its length", {{{0, 0}, {100, 0}, {100, 100}, {0, 0}}}, {}});
    cases.push_back({"a loop arc attached at its node goes",
                     {{{0, 0}, {-20, 0}}, {{0, 0}, {30, 0}, {30, 30}, {0, 0}}}, {0}});
    // The two short spurs at (10, 0) go; the arc (10, 0)-(13, 0) dangles
    // only after they went, and stays.
    cases.push_back({"decisions are taken before the first deletion",
                     {{{13, 0}, {33, 0}}, {{13, 0}, {13, 20}}, {{13, 0}, {10, 0}}, {{10, 0}, {8, 2}},
                      {{10, 0}, {8, -2}}},
                     {0, 1, 2}});
    return cases;
}

TEST(RiverNetDealTest, DeletesShortDanglesAndLoopsDecidedOnTheNetworkAsItWas)
{
    for (const NetDealCase& c : netDealCases()) {
        SCOPED_TRACE(c.name);
        Net net = netOf(c.paths);
        RiverNetDeal deal;
        deal.setTopology(net.topology.get());
        deal.setLengthEpsilon(5);
        deal.Process();
        EXPECT_EQ(net.remaining(), c.remaining);
        EXPECT_EQ(deal.getDeletedArcs().size(), c.paths.size() - c.remaining.size()) << "each arc listed once";
        RefineKernel::TopologyCheck check;
        check.setTopology(net.topology.get());
        EXPECT_TRUE(check.getTopoCheckResult());
    }
}

TEST(RiverNetDealTest, ASecondProcessDeletesOnlyWhatNowQualifies)
{
    // Arc 2 is 3 long and joins the 20-long arms to two spurs about 2.8 long. It dangles at (10,
    // 0) once the first run has taken the spurs, so the second run deletes it.
    Net net = netOf({{{13, 0}, {33, 0}}, {{13, 0}, {13, 20}}, {{13, 0}, {10, 0}}, {{10, 0}, {8, 2}},
                     {{10, 0}, {8, -2}}});
    RiverNetDeal deal;
    deal.setTopology(net.topology.get());
    deal.setLengthEpsilon(5);
    deal.Process();
    ASSERT_EQ(net.remaining(), (std::set<int>{0, 1, 2}));
    // The first run's arcs are gone; the second lists only the arc that
    // dangles now.
    deal.Process();
    EXPECT_EQ(deal.getDeletedArcs().size(), 1u);
    EXPECT_EQ(net.remaining(), (std::set<int>{0, 1}));
}

TEST(RiverNetDealTest, ObjectLifecycle)
{
    RiverNetDeal* deal = RiverNetDeal::create();
    deal->setLengthEpsilon(5);
    deal->setAreaEpsilon(7);
    deal->Process(); // no topology: nothing
    EXPECT_TRUE(deal->getDeletedArcs().empty());
    // The copy constructor carries the settings over, while clone starts from defaults:
    // lengthEpsilon is 5 on the source and 0 on the clone.
    RiverNetDeal copy(*deal);
    EXPECT_EQ(copy.getAreaEpsilon(), 7.0);
    RiverNetDeal* fresh = deal->clone();
    EXPECT_EQ(fresh->getLengthEpsilon(), 0.0);
    EXPECT_EQ(fresh->getTopology(), nullptr);
    fresh->dispose();
    deal->dispose();
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
