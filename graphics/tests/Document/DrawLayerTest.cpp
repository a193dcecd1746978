/*
 * Checks the order, drawing, selection and window lookup of a draw layer, both on its own and
 * inside a list. Index 0 is the top of the stack, and the tests read the order back as object ids.
 * Most of them start from layerAbcd, change the layer and compare the id order or what select
 * finds. Window lookups go through an index kept beside the object list, so tests that remove or
 * transform objects query it afterwards to see that the two still agree.
 */
#include "DocumentTestSupport.h"

#include <GraphicsKit/Undo/UndoManager.h>

#include <gtest/gtest.h>

using namespace DocumentCheck;
using ObjectCheck::FlipView;
using RenderCheck::ContextPtr;

namespace {

class DrawLayerTest : public DocumentFixture {};

// A, B, C, D with ids 1 to 4 from the top down, apart from each other.
LayerPtr layerAbcd()
{
    LayerPtr layer = newLayer();
    // Each square goes in at the end, the bottom of the stack, so in a fresh layer an id is one
    // more than its index. Squares are 5 wide and 10 apart, which lets a window pick out one
    // alone.
    for (int id = 1; id <= 4; ++id)
        layer->add(square(10.0 * id, 0, 5, PaintCheck::kRed, id), true, true);
    return layer;
}

TEST_F(DrawLayerTest, AddFirstPaintsTheLastAddedOnTopInAndOutsideAList)
{
    // Declared before the list and the layers, so it outlives everything that is given its
    // address.
    FlipView view;
    ListPtr list = newList();
    // The stacking has to come out the same in both passes. Only the way the transform arrives
    // differs: through the list, or object by object.
    for (bool inList : {false, true}) {
        SCOPED_TRACE(inList ? "in a list" : "alone");
        LayerPtr owned = newLayer();
        DrawLayer* layer = owned.get();
        // In both axes A covers 20 to 60, B 30 to 70 and C 40 to 80. Each addFirst pushes the
        // earlier squares one index down.
        layer->addFirst(square(20, 20, 40, PaintCheck::kRed, 1), true, true);
        layer->addFirst(square(30, 30, 40, PaintCheck::kGreen, 2), true, true);
        layer->addFirst(square(40, 40, 40, PaintCheck::kBlue, 3), true, true);
        // Locking stops editing only: C stays drawn.
        layer->getObject(0)->setLocked(true);
        EXPECT_EQ((std::vector<int>{3, 2, 1}), ids(*layer));
        if (inList) {
            // The raw pointer in layer stays usable after release, because the list now keeps the
            // object alive.
            list->addLayer(owned.release(), true);
            list->setTransformClientImpl(&view);
        } else {
            for (std::uint64_t i = 0; i < layer->getCount(); ++i)
                layer->getObject(i)->setTransformClientImpl(&view);
        }
        ContextPtr ctx = PaintCheck::sharpContext(100, 100);
        layer->draw(ctx.get());
        RenderCheck::keepRender(ctx.get(), inList ? "list" : "alone");
        // All three cover map (45, 45); red shows where A is alone.
        EXPECT_EQ(PaintCheck::kBlue, RenderCheck::pixel(ctx.get(), 45, 55));
        // The view flips y on the canvas of height 100, so pixel (35, 65) is map (35, 35): inside
        // A and B, but short of C, which starts at 40. Pixel (25, 75) is map (25, 25), inside A
        // only.
        EXPECT_EQ(PaintCheck::kGreen, RenderCheck::pixel(ctx.get(), 35, 65));
        EXPECT_EQ(PaintCheck::kRed, RenderCheck::pixel(ctx.get(), 25, 75));
        layer->setVisible(false);
        // A new context is needed, since the first already carries the ink of the visible pass.
        ContextPtr hidden = PaintCheck::sharpContext(100, 100);
        layer->draw(hidden.get());
        EXPECT_EQ(0, RenderCheck::inkCount(hidden.get(), 0, 0, 100, 100));
        if (inList)
            owned.reset(); // the list owns it
    }
}

TEST_F(DrawLayerTest, StackingMovesOfOneEntryAndOfBlocks)
{
    struct Case {
        const char* name;
        std::vector<int> block; // empty: a single move from `from`
        std::uint64_t from;
        // An insertion point counted before anything is taken out: the entry lands in front of
        // what stood at this index, and the count itself means the end. A from 0 to 3 lands in
        // front of D, giving B, C, A, D.
        std::uint64_t to;
        std::vector<int> expected;
    };
    // A block is gathered in stacking order, and entries ahead of the target that are not part of
    // it stay ahead. For A and C to 2, only B qualifies, so the result is B, A, C, D.
    const std::vector<Case> cases = {
        {"one from 0 to 3", {}, 0, 3, {2, 3, 1, 4}},
        {"one from 3 to 0", {}, 3, 0, {4, 1, 2, 3}},
        {"one to the count", {}, 1, 4, {1, 3, 4, 2}},
        {"A and C to 4", {1, 3}, 0, 4, {2, 4, 1, 3}},
        {"A and C to 2", {1, 3}, 0, 2, {2, 1, 3, 4}},
        {"B and D to 0", {2, 4}, 0, 0, {2, 4, 1, 3}},
        {"C and D to 1", {3, 4}, 0, 1, {1, 3, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerPtr layer = layerAbcd();
        if (c.block.empty()) {
            EXPECT_TRUE(layer->moveObject(c.from, c.to));
        } else {
            GraphicsKitVector<DrawObject*> objects;
            // Turns an id into an index, which works only while the layer still has its initial
            // order.
            for (int id : c.block)
                objects.push_back(layer->getObject(static_cast<std::uint64_t>(id - 1)));
            EXPECT_TRUE(layer->moveObject(objects, c.to));
        }
        EXPECT_EQ(c.expected, ids(*layer));
    }
    LayerPtr layer = layerAbcd();
    // Index 4 is one past the last entry. The explicit types choose between the overloads for an
    // index, a block and a single object, and a refused call must leave the order alone.
    EXPECT_FALSE(layer->moveObject(std::uint64_t(4), 0));
    EXPECT_FALSE(layer->moveObject(GraphicsKitVector<DrawObject*>(), 0));
    EXPECT_FALSE(layer->moveObject(static_cast<DrawObject*>(nullptr), 0));
    EXPECT_EQ(nullptr, layer->getObject(4));
    EXPECT_FALSE(layer->remove(std::uint64_t(4), true));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ids(*layer));
}

TEST_F(DrawLayerTest, SelectionMovesKeepTheBlockAtTheEnds)
{
    struct Case {
        const char* name;
        std::vector<std::uint64_t> selected;
        // A pointer to member lets one loop run the four different moves.
        bool (DrawLayer::*move)();
        std::vector<int> expected;
    };
    // Front and back gather the selected entries into one block and shift it a single step,
    // stopping at the ends. With B and D selected, front puts the block ahead of A: B, D, A, C.
    // With A and C selected, A is already on top, so C just closes up behind it: A, C, B, D.
    const std::vector<Case> cases = {
        {"front at the top", {0, 2}, &DrawLayer::moveSelectionToFront, {1, 3, 2, 4}},
        {"front one step", {1, 3}, &DrawLayer::moveSelectionToFront, {2, 4, 1, 3}},
        {"back reaching the bottom", {1, 3}, &DrawLayer::moveSelectionToBack, {1, 3, 2, 4}},
        {"back one step", {0, 1}, &DrawLayer::moveSelectionToBack, {3, 1, 2, 4}},
        {"first", {2, 3}, &DrawLayer::moveSelectionToFirst, {3, 4, 1, 2}},
        {"end", {0, 2}, &DrawLayer::moveSelectionToEnd, {2, 4, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerPtr layer = layerAbcd();
        for (std::uint64_t i : c.selected)
            layer->getObject(i)->setSelected(true);
        EXPECT_TRUE(((*layer).*c.move)());
        EXPECT_EQ(c.expected, ids(*layer));
    }
    LayerPtr none = layerAbcd();
    // With nothing selected there is nothing to move, and the answer is false.
    EXPECT_FALSE(none->moveSelectionToFirst());
}

TEST_F(DrawLayerTest, RemoveByIdTakesTheFirstOfTwoEqualIds)
{
    LayerPtr layer = layerAbcd();
    layer->getObject(2)->setID(2);
    // Once C also has id 2, ids can't tell it from B, so the pointer is kept to prove which of
    // them survived.
    DrawObject* second = layer->getObject(2);
    ASSERT_TRUE(layer->removeByID(2));
    EXPECT_EQ((std::vector<int>{1, 2, 4}), ids(*layer));
    EXPECT_EQ(second, layer->getObject(1));
    EXPECT_FALSE(layer->removeByID(9));
    // Destroyed without unindexing: the index lets go of it all the same.
    ASSERT_TRUE(layer->remove(layer->getObject(0), false, true));
    GraphicsKitVector<DrawObject*> atA;
    // The window is exactly the square of the destroyed object, so a stale index entry would show
    // up here.
    layer->select(Extent(10, 0, 15, 5), atA);
    EXPECT_TRUE(atA.empty());
    // Handed back: the caller owns it, the layer's back-reference stays.
    DrawObject* handed = layer->getObject(0);
    ASSERT_TRUE(layer->remove(handed, true, false));
    EXPECT_EQ(layer.get(), handed->getDrawLayer());
    // The layer no longer holds the object, so the test must destroy it itself.
    DrawObjectFactory::destroyDrawObject(handed);
    // The removed objects left the index with the list.
    GraphicsKitVector<DrawObject*> found;
    // Spans all four original squares, 10 to 45, with a margin of 1. Only D is still in the layer.
    layer->select(Extent(9, -1, 46, 6), found);
    EXPECT_EQ((std::vector<int>{4}), sortedIds(found));
}

TEST_F(DrawLayerTest, SelectFindsBorderTouchesAndNeverLockedOrInvisibleObjects)
{
    LayerPtr layer = layerAbcd(); // squares [10i, 10i + 5] x [0, 5]
    layer->getObject(1)->setLocked(true);
    layer->getObject(2)->setVisible(false);
    // Never given a shape, yet it is indexed and found at the origin. That is why the wide window
    // below starts at x = 1.
    DrawObject* empty = DrawObjectFactory::createDrawRectangle();
    empty->setID(9);
    layer->add(empty, true, true);
    struct Case {
        const char* name;
        Extent window;
        std::vector<int> expected;
    };
    // Windows are closed: one that shares just the corner (45, 5) with D still finds it. B and C
    // lie inside the wide window but are passed over, B as locked and C as invisible.
    const std::vector<Case> cases = {
        {"touching A's right border", Extent(15, 5, 18, 9), {1}},
        {"touching D's corner", Extent(45, 5, 50, 9), {4}},
        {"over every square", Extent(1, 0, 50, 5), {1, 4}},
        {"over the origin", Extent(-1, -1, 1, 1), {9}},
        {"between", Extent(16, 0, 19, 5), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsKitVector<DrawObject*> found;
        layer->select(c.window, found);
        EXPECT_EQ(c.expected, sortedIds(found));
        // This overload answers a new vector that the caller owns, and must agree with the one
        // that fills a vector.
        std::unique_ptr<GraphicsKitVector<DrawObject*>> fresh(layer->select(c.window));
        EXPECT_EQ(c.expected, sortedIds(*fresh));
    }
    // Selecting in a rectangle passes over locked and invisible objects;
    // selectAll reaches them.
    layer->selectInRectangle(Extent(1, 0, 50, 5));
    EXPECT_EQ((std::vector<int>{1, 4}), sortedIds(*std::unique_ptr<GraphicsKitVector<DrawObject*>>(layer->getSelection())));
    layer->selectAll();
    EXPECT_TRUE(layer->getObject(2)->getSelected());
    GraphicsKitVector<DrawObject*> selection;
    layer->getSelection(selection);
    // C is selected but invisible, so getSelection leaves it out, while the locked B is reported.
    EXPECT_EQ((std::vector<int>{1, 2, 4, 9}), sortedIds(selection));
}

TEST_F(DrawLayerTest, DeleteSelectionAndRecordingClearOutsideAndInsideAList)
{
    LayerPtr alone = layerAbcd();
    EXPECT_FALSE(alone->deleteSelection());
    alone->getObject(1)->setSelected(true);
    // Being invisible does not spare a selected object from deletion, although getSelection would
    // not report it.
    alone->getObject(1)->setVisible(false);
    EXPECT_TRUE(alone->deleteSelection());
    EXPECT_EQ((std::vector<int>{1, 3, 4}), ids(*alone));
    alone->clear(true);
    EXPECT_EQ(0u, alone->getCount());
    EXPECT_FALSE(LayerPtr(newLayer())->deleteSelection());

    ListPtr list = newList();
    // The list takes ownership on addLayer, so the raw pointer is enough from here on.
    DrawLayer* layer = layerAbcd().release();
    list->addLayer(layer, true);
    EXPECT_FALSE(layer->deleteSelection());
    // A deletion that finds nothing selected must not leave an empty step in the history.
    EXPECT_FALSE(list->getCanUndo());
    layer->clear(true);
    EXPECT_EQ(0u, layer->getCount());
    ASSERT_TRUE(list->getCanUndo());
    list->undo();
    // The cleared objects come back reversed.
    EXPECT_EQ((std::vector<int>{4, 3, 2, 1}), ids(*layer));
    GraphicsKitVector<DrawObject*> found;
    // Undo has to put the objects back into the index too, not only into the list.
    layer->select(Extent(0, 0, 50, 5), found);
    EXPECT_EQ(4u, found.size());
    list->redo();
    EXPECT_EQ(0u, layer->getCount());
}

TEST_F(DrawLayerTest, CloneHasDefaultsAndEqualIndexedObjects)
{
    LayerPtr layer = layerAbcd();
    layer->setName("roads");
    layer->setID(7);
    layer->setVisible(false);
    // Name, id and visibility are not carried over: the copy starts with the defaults, and only
    // the objects are duplicated.
    LayerPtr copy(layer->clone());
    EXPECT_STREQ("", copy->getName());
    EXPECT_EQ(0, copy->getID());
    EXPECT_TRUE(copy->getVisible());
    EXPECT_EQ(DrawLayerType_Single, copy->getType());
    ASSERT_EQ(ids(*layer), ids(*copy));
    // Each object must be a separate but equal one, and point back to the copy rather than to the
    // source layer.
    for (std::uint64_t i = 0; i < copy->getCount(); ++i) {
        EXPECT_NE(layer->getObject(i), copy->getObject(i));
        EXPECT_TRUE(*layer->getObject(i) == *copy->getObject(i));
        EXPECT_EQ(copy.get(), copy->getObject(i)->getDrawLayer());
    }
    GraphicsKitVector<DrawObject*> found;
    copy->select(Extent(0, 0, 50, 5), found);
    EXPECT_EQ(4u, found.size());
    layer->setName(nullptr);
    EXPECT_STREQ("", layer->getName());
    Extent all = layer->getExtent();
    EXPECT_TRUE(Extent::equal(Extent(10, 0, 45, 5), all));
    // An empty layer answers an inverted extent, with minimum above maximum, which is how callers
    // can recognise it.
    EXPECT_GT(newLayer()->getExtent().getMinX(), newLayer()->getExtent().getMaxX());
}

TEST_F(DrawLayerTest, TransformReKeysEveryIndexedObject)
{
    for (bool toGeometry : {false, true}) {
        SCOPED_TRACE(toGeometry ? "geometry" : "matrix");
        LayerPtr layer = layerAbcd();
        layer->transform(DrawLayer::Matrix::Translation(1000.0, 500.0), toGeometry);
        GraphicsKitVector<DrawObject*> found;
        // A moves from x = 10 to 1010 and D ends at 1045, so the window holds all four squares at
        // their new place.
        layer->select(Extent(1000, 500, 1050, 505), found);
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), sortedIds(found));
        // select replaces what the vector held, so found can be reused and is empty when the old
        // place has no entries left.
        layer->select(Extent(0, 0, 50, 5), found);
        EXPECT_TRUE(found.empty());
        // A removal under the new key leaves no entry behind.
        ASSERT_TRUE(layer->remove(std::uint64_t(0), true));
        layer->select(Extent(1000, 500, 1050, 505), found);
        EXPECT_EQ((std::vector<int>{2, 3, 4}), sortedIds(found));
    }
}

TEST_F(DrawLayerTest, BaseUnitScalingReKeysObjectsOfAKnownUnit)
{
    ListPtr list = newList();
    DrawLayer* layer = layerAbcd().release();
    list->addLayer(layer, true);
    // Only A gets a unit. The other three keep an unknown one and must not be scaled.
    layer->getObject(0)->setUnitType(UintType_Centimeter);
    list->setUnitType(UintType_Millimeter);
    layer->transformToBaseUnitType();
    // Centimetres are ten millimetres: A at [10, 15] moves to [100, 150].
    GraphicsKitVector<DrawObject*> found;
    // The height is scaled as well, from 5 to 50, hence the taller window.
    layer->select(Extent(100, 0, 150, 50), found);
    EXPECT_EQ((std::vector<int>{1}), sortedIds(found));
    layer->select(Extent(10, 0, 15, 5), found);
    EXPECT_TRUE(found.empty());
    // B, C and D still stand at 20 to 45, at their original size.
    layer->select(Extent(20, 0, 45, 5), found);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), sortedIds(found));
}

} // namespace
