// Commands of the undo history and their factory.

#include <GraphicsKit/Undo/Commond.h>
#include <GraphicsKit/Undo/CommondFactory.h>

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>

namespace Vel {
namespace GraphicsKit {

namespace {

// A clone of each snapshot with a layer comes back on top of its layer, in
// container order.
void commondRestore(const DrawObjectContainer* snapshots)
{
    for (std::uint64_t i = 0; i < snapshots->getCount(); ++i) {
        DrawObject* snapshot = snapshots->getObject(i);
        if (!snapshot || !snapshot->getDrawLayer())
            continue;
        snapshot->getDrawLayer()->addFirst(snapshot, false, true);
    }
}

// The first live object with each snapshot's id is removed and destroyed.
void commondRemoveLive(const DrawObjectContainer* snapshots)
{
    // Live objects are matched by id and not by pointer, because undo and redo swap them for
    // clones and a stored address would not last.
    for (std::uint64_t i = 0; i < snapshots->getCount(); ++i) {
        DrawObject* snapshot = snapshots->getObject(i);
        if (!snapshot || !snapshot->getDrawLayer())
            continue;
        snapshot->getDrawLayer()->removeByID(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(snapshot->getID())));
    }
}

// Each live object named by the source is replaced in place by a clone of
// the target at the same position; a live object the layer no longer holds
// is left alone.
void commondReplace(const DrawObjectContainer* source, const DrawObjectContainer* target)
{
    // The two containers run in parallel: entry i of the target is the other state of entry i of
    // the source. The source's count bounds the loop, so further target entries are not used.
    for (std::uint64_t i = 0; i < source->getCount(); ++i) {
        DrawObject* snapshot = source->getObject(i);
        if (!snapshot || !snapshot->getDrawLayer())
            continue;
        DrawLayer* layer = snapshot->getDrawLayer();
        std::uint64_t index = 0;
        // The position is looked up afresh for each snapshot, since a removal earlier in the loop
        // shifts the objects behind it.
        if (!layer->findByID(static_cast<std::uint64_t>(static_cast<std::int64_t>(snapshot->getID())), index))
            continue;
        // A null partner means the object does not exist in the target state, so the live one is
        // removed.
        DrawObject* replacement = target->getObject(i);
        if (replacement)
            layer->replace(index, replacement, false);
        else
            layer->remove(index, true);
    }
}

void commondDestroySnapshots(DrawObjectContainer* container) { container->clear(true); }

// Layers are compared by address only, so the layer is not dereferenced. A null layer matches a
// snapshot that has none.
bool commondNames(const DrawObjectContainer* container, const DrawLayer* layer)
{
    for (std::uint64_t i = 0; i < container->getCount(); ++i) {
        const DrawObject* snapshot = container->getObject(i);
        if (snapshot && snapshot->getDrawLayer() == layer)
            return true;
    }
    return false;
}

} // namespace

// Tells the history whether this command depends on the layer; UndoManager::dropCommandsOf deletes
// those that do, as their snapshots hold layer pointers that undo and redo follow. A command type
// without a branch here counts as independent, so a new type needs its own.
bool Commond::refersTo(const DrawLayer* layer) const
{
    if (auto* add = dynamic_cast<const CommondAdd*>(this))
        return commondNames(add->addedObject(), layer);
    if (auto* deleted = dynamic_cast<const CommondDelete*>(this))
        return commondNames(deleted->deletedObject(), layer);
    if (auto* change = dynamic_cast<const CommondChangeState*>(this))
        return commondNames(change->replaceBefore(), layer) || commondNames(change->replaceAfter(), layer);
    if (auto* group = dynamic_cast<const CommondGroup*>(this)) {
        for (const Commond* member : group->m_members)
            if (member->refersTo(layer))
                return true;
    }
    return false;
}

CommondAdd::CommondAdd() : m_added(DrawObjectContainer::create()) {}

CommondAdd::~CommondAdd()
{
    commondDestroySnapshots(m_added);
    DrawObjectContainer::destroy(m_added);
}

// Objects are destroyed here, so pointers to them held elsewhere end; redo puts clones from the
// snapshots back.
void CommondAdd::undo() { commondRemoveLive(m_added); }

void CommondAdd::redo() { commondRestore(m_added); }

void CommondAdd::clear() { commondDestroySnapshots(m_added); }

CommondDelete::CommondDelete() : m_deleted(DrawObjectContainer::create()) {}

CommondDelete::~CommondDelete()
{
    commondDestroySnapshots(m_deleted);
    DrawObjectContainer::destroy(m_deleted);
}

void CommondDelete::undo() { commondRestore(m_deleted); }

void CommondDelete::redo() { commondRemoveLive(m_deleted); }

void CommondDelete::clear() { commondDestroySnapshots(m_deleted); }

CommondChangeState::CommondChangeState()
    : m_before(DrawObjectContainer::create()), m_after(DrawObjectContainer::create())
{
}

CommondChangeState::~CommondChangeState()
{
    clear();
    DrawObjectContainer::destroy(m_before);
    DrawObjectContainer::destroy(m_after);
}

// The live objects are in the after state, so their ids come from m_after and their replacements
// from m_before; redo swaps the roles.
void CommondChangeState::undo() { commondReplace(m_after, m_before); }

void CommondChangeState::redo() { commondReplace(m_before, m_after); }

void CommondChangeState::clear()
{
    commondDestroySnapshots(m_before);
    commondDestroySnapshots(m_after);
}

CommondGroup::~CommondGroup() { clear(); }

void CommondGroup::undo()
{
    for (Commond* member : m_members)
        member->undo();
}

void CommondGroup::redo()
{
    for (Commond* member : m_members)
        member->redo();
}

// The group takes ownership: clear() and the destructor delete its members. A null is dropped here
// because the loops call members unchecked.
void CommondGroup::addCommond(Commond* command)
{
    if (command)
        m_members.push_back(command);
}

void CommondGroup::clear()
{
    // Swapping first leaves m_members empty before the first delete, so the group holds no pointer
    // to a deleted member.
    std::vector<Commond*> members;
    members.swap(m_members);
    for (Commond* member : members)
        delete member;
}

CommondAdd* CommondFactory::createCommondAdd() { return new CommondAdd(); }

CommondDelete* CommondFactory::createCommondDelete() { return new CommondDelete(); }

CommondChangeState* CommondFactory::createCommondChangeState() { return new CommondChangeState(); }

CommondGroup* CommondFactory::createCommondGroup() { return new CommondGroup(); }

// A command in an UndoManager history is deleted by that history and must not be passed here as
// well.
void CommondFactory::destroyCommond(Commond* command) { delete command; }

} // namespace GraphicsKit
} // namespace Vel
