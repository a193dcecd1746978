#pragma once

// A plain ordered list of drawing-object pointers passed between the drawing
// area, its tools and the undo commands. It owns no object: only the calls
// told to destroy delete them. Copies share the objects.

#include <cstdint>
#include <vector>

namespace Vel {
namespace GraphicsKit {

class DrawObject;

class DrawObjectContainer {
public:
    static DrawObjectContainer* create() { return new DrawObjectContainer(); }
    static void destroy(DrawObjectContainer* container) { delete container; }

    DrawObjectContainer(const DrawObjectContainer&) = default;
    DrawObjectContainer& operator=(const DrawObjectContainer&) = default;
    virtual ~DrawObjectContainer() = default;

    // True stores the object's clone.
    void add(DrawObject* object, bool clone);
    // Nothing at an index not below the count.
    void insert(std::uint64_t index, DrawObject* object, bool clone);
    bool remove(std::uint64_t index, bool destroy);
    // Removes every entry of the object; destroy deletes it once.
    bool remove(DrawObject* object, bool destroy);
    void clear(bool destroy);
    // One clone of every object, in order; the flag changes nothing.
    DrawObjectContainer* clone(bool deep) const;
    std::uint64_t getCount() const { return m_objects.size(); }
    DrawObject* getObject(std::uint64_t index) const
    {
        return index < m_objects.size() ? m_objects[index] : nullptr;
    }
    void swap(std::uint64_t i, std::uint64_t j);

protected:
    DrawObjectContainer() = default;

private:
    std::vector<DrawObject*> m_objects;
};

} // namespace GraphicsKit
} // namespace Vel
