/*
 * Checks the undo history and the commands it replays. Probe commands that write each undo, redo
 * and destruction to a log show which history entries run, which are dropped and in what order.
 * Real add, delete, change and group commands then work on a layer: a test makes the edit itself,
 * describes it in a command, hands that command to the list's history and looks at the objects
 * after undo and redo. Since the edit is made by hand, each snapshot has to be taken on the right
 * side of it.
 */
#include "../Document/DocumentTestSupport.h"

#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Undo/CommondFactory.h>
#include <GraphicsKit/Undo/UndoManager.h>

#include <gtest/gtest.h>

#include <functional>

using namespace DocumentCheck;

namespace {

class UndoManagerTest : public DocumentFixture {};

// Counts its destructions and the undo / redo calls in one shared log.
struct UndoProbe : CommondAdd {
    UndoProbe(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void undo() override { m_log.push_back("undo " + m_name); }
    void redo() override { m_log.push_back("redo " + m_name); }
    ~UndoProbe() override { m_log.push_back("gone " + m_name); }
    // Held by reference, so the log has to outlive the probe, whose destructor still writes to it.
    std::vector<std::string>& m_log;
    std::string m_name;
};

struct UndoManagerRelease {
    void operator()(UndoManager* m) const { UndoManager::destroy(m); }
};
using UndoManagerPtr = std::unique_ptr<UndoManager, UndoManagerRelease>;

TEST_F(UndoManagerTest, HistoryPositionsAndLevels)
{
    struct Case {
        const char* name;
        std::function<void(UndoManager&, std::vector<std::string>&)> run;
        std::size_t length;
        // Index of the newest command still applied: 19 in a full history of 20, -1 once
        // everything is undone or the history is empty.
        int position;
        bool canUndo;
        bool canRedo;
        std::vector<std::string> log; // destructions and calls, in order
    };
    auto add = [](UndoManager& m, std::vector<std::string>& log, const std::string& name) {
        m.addCommandToHistory(new UndoProbe(log, name));
    };
    auto addN = [add](UndoManager& m, std::vector<std::string>& log, int n) {
        for (int i = 1; i <= n; ++i)
            add(m, log, std::to_string(i));
    };
    const std::vector<Case> cases = {
        {"21st command drops the first",
         [&](UndoManager& m, std::vector<std::string>& log) { addN(m, log, 21); }, 20, 19, true, false, {"gone 1"}},
        {"20 undos after 21",
         [&](UndoManager& m, std::vector<std::string>& log) {
             addN(m, log, 21);
             log.clear();
             // One undo more than there are entries: 20 of them run, from command 21 down to 2,
             // and the last finds position -1 and must log nothing. If it did log, the entry kept
             // below would not be "undo 2".
             for (int i = 0; i < 21; ++i)
                 m.undo();
             log.erase(log.begin(), log.end() - 1);
         },
         20, -1, false, true, {"undo 2"}},
        {"new command drops two redo entries",
         [&](UndoManager& m, std::vector<std::string>& log) {
             addN(m, log, 3);
             // After two undos the position is 0 and entries 2 and 3 lie ahead of it; the add
             // destroys them, newest first, and x lands at index 1.
             m.undo();
             m.undo();
             add(m, log, "x");
         },
         2, 1, true, false, {"undo 3", "undo 2", "gone 3", "gone 2"}},
        {"at position -1 a new command is the only one",
         [&](UndoManager& m, std::vector<std::string>& log) {
             addN(m, log, 2);
             m.undo();
             m.undo();
             m.undo();
             add(m, log, "x");
         },
         1, 0, true, false, {"undo 2", "undo 1", "gone 2", "gone 1"}},
        {"redo goes forward once per entry",
         [&](UndoManager& m, std::vector<std::string>& log) {
             addN(m, log, 2);
             m.undo();
             m.redo();
             m.redo();
         },
         2, 1, true, false, {"undo 2", "redo 2"}},
        {"a lowered level trims to the level",
         [&](UndoManager& m, std::vector<std::string>& log) {
             addN(m, log, 5);
             // Six commands against a level of 3: 1, 2 and 3 go, leaving 4, 5 and x with the
             // position on x.
             m.setUndoLevel(3);
             add(m, log, "x");
         },
         3, 2, true, false, {"gone 1", "gone 2", "gone 3"}},
        {"clearHistory",
         [&](UndoManager& m, std::vector<std::string>& log) {
             addN(m, log, 2);
             m.clearHistory();
             m.undo();
         },
         0, -1, false, false, {"gone 1", "gone 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block so that it is still there when the manager, and any
        // probe released with it, goes. The checks run inside the block, so destructions at the
        // manager's end are not part of the expected log.
        std::vector<std::string> log;
        {
            UndoManagerPtr manager(UndoManager::create());
            c.run(*manager, log);
            EXPECT_EQ(c.length, manager->getHistoryCount());
            EXPECT_EQ(c.position, manager->getCurrentPosition());
            EXPECT_EQ(c.canUndo, manager->canUndo());
            EXPECT_EQ(c.canRedo, manager->canRedo());
            EXPECT_EQ(c.log, log);
        }
    }
    UndoManager::destroy(nullptr);
    CommondFactory::destroyCommond(nullptr);
}

TEST_F(UndoManagerTest, CommandsReplayOnLiveObjects)
{
    struct Case {
        const char* name;
        // Records a command on layer A, B, C (ids 1 to 3, top down).
        std::function<Commond*(DrawLayer&)> record;
        std::vector<int> afterUndo;
        std::vector<int> afterRedo;
    };
    const std::vector<Case> cases = {
        {"add at index 0",
         [](DrawLayer& layer) {
             layer.addFirst(square(50, 0, 5, PaintCheck::kRed, 9), true, true);
             CommondAdd* c = CommondFactory::createCommondAdd();
             c->addedObject()->add(layer.getObject(0), true);
             return c;
         },
         {1, 2, 3}, {9, 1, 2, 3}},
        {"delete of the middle object",
         [](DrawLayer& layer) {
             CommondDelete* c = CommondFactory::createCommondDelete();
             // Taken before the removal, while index 1 still holds object 2. Undo brings it back
             // on top, not at its old index: 2, 1, 3.
             c->deletedObject()->add(layer.getObject(1), true);
             layer.remove(std::uint64_t(1), true);
             return c;
         },
         {2, 1, 3}, {1, 3}},
        {"change at index 2",
         [](DrawLayer& layer) {
             CommondChangeState* c = CommondFactory::createCommondChangeState();
             DrawObject* live = layer.getObject(2);
             c->replaceBefore()->add(live, true);
             // The old extent has to be read before the move, because replaceToRTree is told where
             // the object was indexed until now.
             const Extent old = live->getExtent();
             live->move(100, 0, false);
             layer.replaceToRTree(old, live);
             c->replaceAfter()->add(live, true);
             return c;
         },
         {1, 2, 3}, {1, 2, 3}},
        {"group undoes its members in their order",
         [](DrawLayer& layer) {
             // Step by step, 1, 2, 3 loses 3 and then gets 9 on top. On undo 3 comes back above 9,
             // giving 3, 9, 1, 2, so undoing the add cannot simply take away index 0.
             CommondGroup* g = CommondFactory::createCommondGroup();
             CommondDelete* d = CommondFactory::createCommondDelete();
             d->deletedObject()->add(layer.getObject(2), true);
             layer.remove(std::uint64_t(2), true);
             layer.addFirst(square(50, 0, 5, PaintCheck::kRed, 9), true, true);
             CommondAdd* a = CommondFactory::createCommondAdd();
             a->addedObject()->add(layer.getObject(0), true);
             g->addCommond(d);
             g->addCommond(a);
             g->addCommond(nullptr);
             return g;
         },
         // the deleted C returns on top first, then the added object leaves
         {3, 1, 2}, {9, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListPtr list = newList();
        DrawLayer* layer = list->getLayer(0);
        // addFirst puts each object on top, so adding 3, 2, 1 leaves ids 1, 2, 3 from index 0
        // down.
        for (int id = 3; id >= 1; --id)
            layer->addFirst(square(10.0 * id, 0, 5, PaintCheck::kRed, id), true, true);
        list->addCommandToHistory(c.record(*layer));
        list->undo();
        EXPECT_EQ(c.afterUndo, ids(*layer));
        list->redo();
        EXPECT_EQ(c.afterRedo, ids(*layer));
        // The layer's index follows every replayed object.
        GraphicsKitVector<DrawObject*> found;
        // The window spans every square used here, the one moved to 130 as well, so a lost or
        // doubled index entry makes the two counts differ.
        layer->select(Extent(-1000, -1000, 1000, 1000), found);
        EXPECT_EQ(layer->getCount(), found.size());
    }
}

TEST_F(UndoManagerTest, ChangeUndoRestoresTheObjectAtItsIndexAndPlace)
{
    ListPtr list = newList();
    DrawLayer* layer = list->getLayer(0);
    for (int id = 3; id >= 1; --id)
        layer->addFirst(square(10.0 * id, 0, 5, PaintCheck::kRed, id), true, true);
    CommondChangeState* c = CommondFactory::createCommondChangeState();
    DrawObject* live = layer->getObject(2);
    // Object 3 covers x 30 to 35 and goes to 130 to 135. The snapshot has to come before the move,
    // or undo would have no old place to go back to.
    c->replaceBefore()->add(live, true);
    const Extent old = live->getExtent();
    live->move(100, 0, false);
    layer->replaceToRTree(old, live);
    c->replaceAfter()->add(live, true);
    list->addCommandToHistory(c);
    list->undo();
    ASSERT_EQ(3, layer->getObject(2)->getID());
    EXPECT_TRUE(Extent::equal(Extent(30, 0, 35, 5), layer->getObject(2)->getExtent()));
    GraphicsKitVector<DrawObject*> found;
    layer->select(Extent(130, 0, 135, 5), found);
    EXPECT_TRUE(found.empty());
    // A snapshot whose live object has gone changes nothing.
    layer->removeByID(3);
    list->redo();
    EXPECT_EQ((std::vector<int>{1, 2}), ids(*layer));
}

TEST_F(UndoManagerTest, GroupClearThenDestructionDestroysEachMemberOnce)
{
    std::vector<std::string> log;
    CommondGroup* group = CommondFactory::createCommondGroup();
    group->addCommond(new UndoProbe(log, "a"));
    group->addCommond(new UndoProbe(log, "b"));
    group->undo();
    // Members are destroyed once over clear and the group's own destruction together, in the order
    // they were added; the log is read after both.
    group->clear();
    EXPECT_EQ(0u, group->getCount());
    CommondFactory::destroyCommond(group);
    EXPECT_EQ((std::vector<std::string>{"undo a", "undo b", "gone a", "gone b"}), log);
}

} // namespace
