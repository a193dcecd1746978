#pragma once

// Commands of the undo history. A command keeps snapshots (clones carrying
// the id and layer of their live object) in containers it owns, and finds
// the live objects again by layer and id; undo and redo make and destroy
// live objects through the layers, never the snapshots.

#include <vector>

namespace Vel {
namespace GraphicsKit {

class DrawLayer;
class DrawObjectContainer;

class Commond {
public:
    virtual void undo() {}
    virtual void redo() {}
    // Copies would share the snapshots.
    Commond(const Commond&) = delete;
    Commond& operator=(const Commond&) = delete;

    // Whether a snapshot of the command (or of a member) names the layer.
    bool refersTo(const DrawLayer* layer) const;

protected:
    Commond() = default;
    virtual ~Commond() = default;
    friend class CommondFactory;
    friend class CommondGroup;
    friend class UndoManager;
};

class CommondAdd : public Commond {
public:
    void undo() override;
    void redo() override;
    ~CommondAdd() override;
    DrawObjectContainer* addedObject() const { return m_added; }
    void clear();

protected:
    friend class CommondFactory;
    CommondAdd();

private:
    DrawObjectContainer* m_added;
};

class CommondDelete : public Commond {
public:
    void undo() override;
    void redo() override;
    ~CommondDelete() override;
    DrawObjectContainer* deletedObject() const { return m_deleted; }
    void clear();

protected:
    friend class CommondFactory;
    CommondDelete();

private:
    DrawObjectContainer* m_deleted;
};

// Before and after snapshots paired by position.
class CommondChangeState : public Commond {
public:
    void undo() override;
    void redo() override;
    ~CommondChangeState() override;
    DrawObjectContainer* replaceBefore() const { return m_before; }
    DrawObjectContainer* replaceAfter() const { return m_after; }
    void clear();

protected:
    friend class CommondFactory;
    CommondChangeState();

private:
    DrawObjectContainer* m_before;
    DrawObjectContainer* m_after;
};

// Members are undone and redone in the order they were added.
class CommondGroup : public Commond {
public:
    void undo() override;
    void redo() override;
    ~CommondGroup() override;
    // The group owns the member from then on; null is ignored.
    void addCommond(Commond* command);
    void clear();
    std::size_t getCount() const { return m_members.size(); }

protected:
    friend class CommondFactory;
    CommondGroup() = default;

private:
    friend class Commond;
    std::vector<Commond*> m_members;
};

} // namespace GraphicsKit
} // namespace Vel
