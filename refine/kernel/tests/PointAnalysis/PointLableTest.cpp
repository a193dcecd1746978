// The point records: defaults, heap copies, destroy and the label box.

#include <RefineKernel/PointAnalysis/PointLable.h>
#include <RefineKernel/PointAnalysis/ScatteredPoint.h>

#include <gtest/gtest.h>

namespace Vel {
namespace RefineKernel {
namespace {

// A prior of -1 goes ahead of 0 because the conflict solver settles smaller priors first; a
// caller's prior below -1 would still precede it.
TEST(PointLableTest, DefaultsComeBeforeEveryPriorityAndShowNothing)
{
    const PointLable lable;
    EXPECT_EQ(lable.prior, -1.0);
    EXPECT_FALSE(lable.visible);
    EXPECT_EQ(lable.width, 0.0);
    EXPECT_EQ(lable.height, 0.0);
    EXPECT_EQ(lable.removeRadius, 0.0);
    EXPECT_EQ(lable.tag, 0u);
    // With no size the box collapses to the label's centre, so its width is exactly 0 and not
    // negative.
    const Geometries::Envelope box = getLableEnvelope(lable);
    EXPECT_EQ(box.getWidth(), 0.0);
    EXPECT_EQ(box.getHeight(), 0.0);

    const ScatteredPoint point;
    EXPECT_EQ(point.prior, -1.0);
    EXPECT_EQ(point.id, 0);
    EXPECT_EQ(point.layer, 0u);
}

TEST(PointLableTest, CreateAndCloneCarryEveryField)
{
    // The values differ from one another and from the defaults, so a swapped or dropped argument
    // shows up; the tag needs 40 bits and would be cut by a 32-bit field.
    PointLable* made = PointLable::create(1.5, -2.0, 3.0, 42, 7, 10.0, 4.0, true, 5.0, 0xFFFFFFFFFFull);
    PointLable* copy = made->clone();
    // Destroying the source before the copy is read proves that the copy stands on its own;
    // destroy also nulls the caller's pointer.
    PointLable::destroy(made);
    EXPECT_EQ(made, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->x, 1.5);
    EXPECT_EQ(copy->y, -2.0);
    EXPECT_EQ(copy->prior, 3.0);
    EXPECT_EQ(copy->id, 42);
    EXPECT_EQ(copy->layer, 7u);
    EXPECT_EQ(copy->width, 10.0);
    EXPECT_EQ(copy->height, 4.0);
    EXPECT_TRUE(copy->visible);
    EXPECT_EQ(copy->removeRadius, 5.0);
    EXPECT_EQ(copy->tag, 0xFFFFFFFFFFull);
    PointLable::destroy(copy);

    // The negative id checks that the sign survives, and 65535 fills 16 bits.
    ScatteredPoint* point = ScatteredPoint::create(3.0, 4.0, 2.0, -9, 65535);
    ScatteredPoint* pointCopy = point->clone();
    ScatteredPoint::destroy(point);
    EXPECT_EQ(point, nullptr);
    EXPECT_EQ(pointCopy->x, 3.0);
    EXPECT_EQ(pointCopy->y, 4.0);
    EXPECT_EQ(pointCopy->prior, 2.0);
    EXPECT_EQ(pointCopy->id, -9);
    EXPECT_EQ(pointCopy->layer, 65535u);
    ScatteredPoint::destroy(pointCopy);
}

TEST(PointLableTest, DestroyOfNullDoesNothing)
{
    // A named pointer is needed because destroy writes to its argument.
    PointLable* lable = nullptr;
    PointLable::destroy(lable);
    EXPECT_EQ(lable, nullptr);
    ScatteredPoint* point = nullptr;
    ScatteredPoint::destroy(point);
    EXPECT_EQ(point, nullptr);
}

TEST(PointLableTest, BoxIsCentredOnTheLabel)
{
    // Half the size goes to each side: 100 - 12 / 2 = 94 and -20 + 4 / 2 = -18, exact in binary,
    // hence EXPECT_EQ.
    const Geometries::Envelope box = getLableEnvelope(PointLable(100.0, -20.0, 0.0, 0, 0, 12.0, 4.0));
    EXPECT_EQ(box.getMinX(), 94.0);
    EXPECT_EQ(box.getMaxX(), 106.0);
    EXPECT_EQ(box.getMinY(), -22.0);
    EXPECT_EQ(box.getMaxY(), -18.0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
