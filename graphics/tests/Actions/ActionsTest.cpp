/*
 * Checks the align, order and edit actions against small lists of rectangles whose ids follow
 * creation order. actionList builds the list and also hands out the raw object pointers, which the
 * tests pass to the actions. Results are read back through the layer as positions, id sequences,
 * area selections and the length of the undo history. Selections matter because a moved object
 * must be found at its new place and not at its old one.
 */
#include "../Document/DocumentTestSupport.h"

#include <GraphicsKit/Actions/AlignAction.h>
#include <GraphicsKit/Actions/EditAction.h>
#include <GraphicsKit/Actions/OrderAction.h>
#include <GraphicsKit/Undo/UndoManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace DocumentCheck;

namespace {

class ActionsTest : public DocumentFixture {};

// Minimum corner and size, not two corners.
struct ActionBox {
    double x, y, w, h;
};

// A list whose first layer holds a rectangle per box, ids 1, 2, ... in
// vector order, and the vector of those objects.
ListPtr actionList(const std::vector<ActionBox>& boxes, GraphicsKitVector<DrawObject*>& objects)
{
    ListPtr list = newList();
    DrawLayer* layer = list->getLayer(0);
    objects.clear();
    int id = 1;
    for (const ActionBox& b : boxes) {
        DrawObject* r = DrawObjectFactory::createDrawRectangle(Point(b.x, b.y), Point(b.x + b.w, b.y + b.h));
        r->setID(id++);
        layer->add(r, true, true);
        objects.push_back(r);
    }
    return list;
}

TEST_F(ActionsTest, AlignAndArrayMoveEveryObjectButTheFirst)
{
    struct Case {
        const char* name;
        std::vector<ActionBox> boxes;
        std::function<void(GraphicsKitVector<DrawObject*>&)> act;
        // Extents in the order of the boxes, including the first object, which stays where it is.
        std::vector<Extent> expected;
    };
    using AA = AlignAction;
    // Aligning right takes the first box's right edge, 9, so a box 2 wide lands on 7 to 9. The
    // spreads divide the distance between the first and last object: left edges 0 and 30 with four
    // boxes give steps of 10, moving 11 to 20. On right edges, 2 and 32 give 12 and 22, so the box
    // 4 wide starts at 8.
    const std::vector<Case> cases = {
        {"left at 5, 8, 2",
         {{5, 0, 4, 4}, {8, 10, 2, 2}, {2, 20, 6, 3}},
         [](auto& v) { AA::alignLeft(v); },
         {Extent(5, 0, 9, 4), Extent(5, 10, 7, 12), Extent(5, 20, 11, 23)}},
        {"right",
         {{5, 0, 4, 4}, {8, 10, 2, 2}},
         [](auto& v) { AA::alignRight(v); },
         {Extent(5, 0, 9, 4), Extent(7, 10, 9, 12)}},
        {"up is the lower edge",
         {{0, 5, 4, 4}, {10, 8, 2, 2}},
         [](auto& v) { AA::alignUp(v); },
         {Extent(0, 5, 4, 9), Extent(10, 5, 12, 7)}},
        {"down",
         {{0, 5, 4, 4}, {10, 8, 2, 2}},
         [](auto& v) { AA::alignDown(v); },
         {Extent(0, 5, 4, 9), Extent(10, 7, 12, 9)}},
        {"horizontal middle",
         {{0, 0, 4, 4}, {10, 8, 2, 2}},
         [](auto& v) { AA::alignHorizonMidlle(v); },
         {Extent(0, 0, 4, 4), Extent(10, 1, 12, 3)}},
        {"panel middle",
         {{0, 0, 4, 4}, {10, 8, 2, 2}},
         [](auto& v) { AA::alignPanelMidlle(v); },
         {Extent(0, 0, 4, 4), Extent(1023, 1023, 1025, 1025)}},
        {"array horizon",
         {{0, 0, 2, 2}, {3, 5, 2, 2}, {40, 40, 4, 2}},
         [](auto& v) { AA::arrayHorizon(v); },
         // centres (1, 1) and (4, 6) are d = sqrt(34) apart: the others go to
         // (1 + d, 1) and (1 + 2d, 1)
         {Extent(0, 0, 2, 2), Extent(std::sqrt(34.0), 0, std::sqrt(34.0) + 2, 2),
          Extent(2 * std::sqrt(34.0) - 1, 0, 2 * std::sqrt(34.0) + 3, 2)}},
        {"array horizon of centres 3 apart",
         {{0, 0, 2, 2}, {3, 0, 2, 2}, {40, 40, 2, 2}},
         [](auto& v) { AA::arrayHorizon(v); },
         {Extent(0, 0, 2, 2), Extent(3, 0, 5, 2), Extent(6, 0, 8, 2)}},
        {"distances on the left",
         {{0, 0, 2, 2}, {10, 0, 2, 2}, {11, 0, 2, 2}, {30, 0, 2, 2}},
         [](auto& v) { AA::arrayObjectByDistanceStyle(v, ArrayDistanceStyle_Left); },
         {Extent(0, 0, 2, 2), Extent(10, 0, 12, 2), Extent(20, 0, 22, 2), Extent(30, 0, 32, 2)}},
        {"distances on the right edge",
         {{0, 0, 2, 2}, {10, 0, 4, 2}, {11, 0, 2, 2}, {30, 0, 2, 2}},
         [](auto& v) { AA::arrayObjectByDistanceStyle(v, ArrayDistanceStyle_HorizonDis); },
         {Extent(0, 0, 2, 2), Extent(8, 0, 12, 2), Extent(20, 0, 22, 2), Extent(30, 0, 32, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsKitVector<DrawObject*> objects;
        ListPtr list = actionList(c.boxes, objects);
        c.act(objects);
        // Fatal on a mismatch, as the loop below uses one index for both vectors.
        ASSERT_EQ(c.expected.size(), objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const Extent e = objects[i]->getExtent();
            // Spacings such as sqrt(34) are not exact in floating point, hence the tolerance.
            EXPECT_NEAR(c.expected[i].getMinX(), e.getMinX(), 1e-9) << i;
            EXPECT_NEAR(c.expected[i].getMinY(), e.getMinY(), 1e-9) << i;
            EXPECT_NEAR(c.expected[i].getMaxX(), e.getMaxX(), 1e-9) << i;
            EXPECT_NEAR(c.expected[i].getMaxY(), e.getMaxY(), 1e-9) << i;
            // Moved objects are found at their new place.
            GraphicsKitVector<DrawObject*> found;
            list->getLayer(0)->select(e, found);
            EXPECT_NE(found.end(), std::find(found.begin(), found.end(), objects[i])) << i;
        }
        // One command per object moved: the spreads leave the last in place.
        const bool spread = std::string(c.name).rfind("distances", 0) == 0;
        // Four spread boxes give 4 - 2 = 2 commands, and three aligned ones 3 - 1 = 2. A box
        // already in its final place still counts, such as the one at 10. The test goes by the
        // case name, so a further spread case must begin with "distances".
        EXPECT_EQ(objects.size() - (spread ? 2 : 1), list->getUndoManager()->getHistoryCount());
    }
}

// The right edge is 10, so the second object moves to 6 and the third to 8, each with its own
// command. One undo takes back only the last of them.
TEST_F(ActionsTest, OneUndoAfterAlignRightRestoresTheThirdObjectOnly)
{
    GraphicsKitVector<DrawObject*> objects;
    ListPtr list = actionList({{0, 0, 10, 2}, {0, 5, 4, 2}, {0, 10, 2, 2}}, objects);
    AlignAction::alignRight(objects);
    list->undo();
    // Objects are fetched from the layer again, since undoing a state change puts a clone in place
    // of the live object and pointers taken earlier may have ended.
    DrawLayer* layer = list->getLayer(0);
    EXPECT_DOUBLE_EQ(6.0, layer->getObject(1)->getExtent().getMinX());
    EXPECT_DOUBLE_EQ(0.0, layer->getObject(2)->getExtent().getMinX());
    // The restored object must keep its id, by which later undo and redo steps find it.
    EXPECT_EQ(3, layer->getObject(2)->getID());
    GraphicsKitVector<DrawObject*> found;
    // This is where the third object stood before the undo, so nothing may be found there.
    layer->select(Extent(8, 10, 10, 12), found);
    EXPECT_TRUE(found.empty());
    // Moving objects without a layer moves them unrecorded.
    DrawObject* loose = DrawObjectFactory::createDrawRectangle(Point(20, 0), Point(22, 2));
    GraphicsKitVector<DrawObject*> mixed = {layer->getObject(0), loose};
    AlignAction::alignLeft(mixed);
    EXPECT_DOUBLE_EQ(0.0, loose->getExtent().getMinX());
    // Still the two commands of the first alignment: undo moves the position in the history but
    // keeps the command for redo.
    EXPECT_EQ(2u, list->getUndoManager()->getHistoryCount());
    // With the object that has no layer in front, the second one stays at 0, while the table's
    // panel case moves it to the middle.
    GraphicsKitVector<DrawObject*> panel = {loose, layer->getObject(0)};
    AlignAction::alignPanelMidlle(panel);
    EXPECT_DOUBLE_EQ(0.0, layer->getObject(0)->getExtent().getMinX());
    // It never joined a layer, so the test frees it.
    DrawObjectFactory::destroyDrawObject(loose);
}

TEST_F(ActionsTest, OrderMovesAtTheEndsAndAcrossLayers)
{
    GraphicsKitVector<DrawObject*> objects;
    ListPtr list = actionList({{0, 0, 1, 1}, {2, 0, 1, 1}, {4, 0, 1, 1}}, objects);
    DrawLayer* layer = list->getLayer(0);
    DrawObject* top = objects[0];
    // Position 0 is the top. A step beyond either end succeeds and changes nothing.
    EXPECT_TRUE(OrderAction::stepObject(top, true));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(*layer));
    EXPECT_TRUE(OrderAction::stepObject(top, false));
    // One step down exchanges the object with its neighbour, turning 1, 2, 3 into 2, 1, 3.
    EXPECT_EQ((std::vector<int>{2, 1, 3}), ids(*layer));
    DrawObject* bottom = objects[2];
    EXPECT_TRUE(OrderAction::stepObject(bottom, false));
    EXPECT_EQ((std::vector<int>{2, 1, 3}), ids(*layer));
    // Goes to the front in one move while the others keep their relative order.
    EXPECT_TRUE(OrderAction::moveObjectUpst(bottom));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), ids(*layer));
    EXPECT_TRUE(OrderAction::moveObjectDownst(bottom));
    EXPECT_EQ((std::vector<int>{2, 1, 3}), ids(*layer));

    DrawObject* loose = DrawObjectFactory::createDrawRectangle(Point(0, 0), Point(1, 1));
    // An object without a layer has no order to change, so the action reports failure, as it does
    // for null.
    EXPECT_FALSE(OrderAction::moveObjectUpst(loose));
    DrawObject* none = nullptr;
    EXPECT_FALSE(OrderAction::stepObject(none, true));

    list->addLayer(DrawLayerFactory::createDrawLayer(), true);
    list->addLayer(DrawLayerFactory::createDrawLayer(), true);
    DrawLayer* first = list->getLayer(0);
    DrawLayer* last = list->getLayer(2);
    // For layers, true steps towards the higher index, the reverse of objects: the last layer
    // stays at 2 and the first goes from 0 to 1.
    EXPECT_TRUE(OrderAction::stepLayer(last, true));
    EXPECT_EQ(last, list->getLayer(2));
    EXPECT_TRUE(OrderAction::stepLayer(first, true));
    EXPECT_EQ(first, list->getLayer(1));
    EXPECT_TRUE(OrderAction::moveLayerDownst(first));
    EXPECT_EQ(first, list->getLayer(2));
    EXPECT_TRUE(OrderAction::moveLayerUpst(first));
    EXPECT_EQ(first, list->getLayer(0));
    DrawLayer* orphan = DrawLayerFactory::createDrawLayer();
    EXPECT_FALSE(OrderAction::stepLayer(orphan, true));

    // Swaps across layers or lists change nothing.
    list->getLayer(1)->add(loose, true, true);
    // This object is on the first layer and the loose one now on the second, so the swap must
    // leave the order 2, 1, 3.
    DrawObject* other = objects[1];
    OrderAction::swapObject(other, loose);
    EXPECT_EQ((std::vector<int>{2, 1, 3}), ids(*layer));
    // Ids 2 and 3 are not neighbours; swapping them leaves 1 in the middle.
    DrawObject* a = objects[1];
    DrawObject* b = objects[2];
    OrderAction::swapObject(a, b);
    EXPECT_EQ((std::vector<int>{3, 1, 2}), ids(*layer));
    OrderAction::swapLayer(first, orphan);
    EXPECT_EQ(first, list->getLayer(0));
    DrawLayer* second = list->getLayer(1);
    OrderAction::swapLayer(first, second);
    EXPECT_EQ(second, list->getLayer(0));
    GraphicsList* raw = list.get();
    // Index 5 lies beyond the three layers, so the call changes nothing.
    OrderAction::swapLayer(raw, 0, 5);
    EXPECT_EQ(second, list->getLayer(0));
    // The orphan was never added to the list and is freed here, unlike the loose object, which has
    // since joined a layer.
    DrawLayerFactory::destroyDrawLayer(orphan);
}

TEST_F(ActionsTest, CopyAndCutIntoALayerUpToItsCount)
{
    GraphicsKitVector<DrawObject*> objects;
    ListPtr list = actionList({{0, 0, 1, 1}, {2, 0, 1, 1}}, objects);
    DrawLayer* target = DrawLayerFactory::createDrawLayer();
    list->addLayer(target, true);
    target->add(square(10, 0, 1, PaintCheck::kRed, 7), true, true);
    DrawObject* a = objects[0];
    // The target holds one object, so position 2 would leave a gap and the copy is refused, while
    // position 1 appends.
    EditAction::copyObjectToLayer(a, 1, 2); // beyond the count
    EXPECT_EQ((std::vector<int>{7}), ids(*target));
    // There is no layer 5, so nothing is copied.
    EditAction::copyObjectToLayer(a, 5, 0);
    EditAction::copyObjectToLayer(a, 1, 1); // at the count
    EXPECT_EQ((std::vector<int>{7, 1}), ids(*target));
    // The copy is a separate object with the same id, and it belongs to the target layer.
    EXPECT_NE(a, target->getObject(1));
    EXPECT_EQ(target, target->getObject(1)->getDrawLayer());
    DrawObject* b = objects[1];
    // Cutting moves the object itself: the same pointer appears in the target and the source layer
    // loses it.
    EditAction::cutObjectToLayer(b, 1, 0);
    EXPECT_EQ((std::vector<int>{2, 7, 1}), ids(*target));
    EXPECT_EQ(b, target->getObject(0));
    EXPECT_EQ((std::vector<int>{1}), ids(*list->getLayer(0)));
    GraphicsKitVector<DrawObject*> found;
    // Both layers' area lookups must follow the move, so the old layer no longer finds it.
    list->getLayer(0)->select(Extent(2, 0, 3, 1), found);
    EXPECT_TRUE(found.empty());
    target->select(Extent(2, 0, 3, 1), found);
    EXPECT_EQ(1u, found.size());
    // Within one layer the object only changes place.
    EditAction::cutObjectToLayer(b, 1, 3);
    EXPECT_EQ((std::vector<int>{7, 1, 2}), ids(*target));
    // The vector still holds the earlier hit, so a count of 1 also shows that select starts the
    // result afresh.
    target->select(Extent(2, 0, 3, 1), found);
    EXPECT_EQ(1u, found.size());
}

} // namespace
