#include <Algorithm/topology/TopoUpdateInfo.h>

#include <gtest/gtest.h>

using namespace Vel::Algorithm;

namespace {

// The record keeps its lists as members behind public pointers: a copy or
// an assignment must leave each record's pointers naming its own lists, or
// nulling the entries of one record (as updateArcPostProcess does) would
// reach into the other.
TEST(TopoUpdateInfo, CopiesAndAssignmentsKeepTheirOwnLists)
{
    TopoArc* const arc = reinterpret_cast<TopoArc*>(0x10);
    NetPolygon* const face = reinterpret_cast<NetPolygon*>(0x20);
    TopoUpdateInfo info;
    info.removedArcs->push_back(arc);
    info.addedNetPolygons->push_back(face);

    TopoUpdateInfo copy(info);
    TopoUpdateInfo assigned;
    assigned.changedArcs->push_back(arc);
    assigned = info;
    for (TopoUpdateInfo* record : {&copy, &assigned}) {
        EXPECT_NE(record->removedArcs, info.removedArcs);
        EXPECT_NE(record->addedNetPolygons, info.addedNetPolygons);
        ASSERT_EQ(record->removedArcs->size(), 1u);
        EXPECT_EQ((*record->removedArcs)[0], arc);
        ASSERT_EQ(record->addedNetPolygons->size(), 1u);
        EXPECT_EQ((*record->addedNetPolygons)[0], face);
    }
    EXPECT_TRUE(assigned.changedArcs->empty());

    (*info.removedArcs)[0] = nullptr;
    info.addedNetPolygons->clear();
    EXPECT_EQ((*copy.removedArcs)[0], arc);
    EXPECT_EQ((*assigned.removedArcs)[0], arc);
    EXPECT_EQ(copy.addedNetPolygons->size(), 1u);
    EXPECT_EQ(assigned.addedNetPolygons->size(), 1u);

    assigned = assigned;
    EXPECT_EQ(assigned.removedArcs->size(), 1u);
}

} // namespace
