#pragma once

// One layer of a drawing: an owning list of drawing objects in stacking
// order (index 0 on top, drawn last) with a rectangle index keyed by the
// objects' extents. An object without geometry is keyed at the origin.
// Whoever changes an indexed object's extent re-keys it (replaceToRTree);
// the layer's own transforms do so themselves.

#include <GraphicsKit/Document/GraphicsKitVector.h>
#include <GraphicsKit/Enums/DrawEnums.h>
#include <GraphicsKit/Values/Extent.h>

#include <Geometries/Envelope.h>
#include <Mathematics/Matrix3T.h>

#include <cstdint>
#include <string>

namespace Vel {
namespace GraphicsKit {

struct Context_Vel;
class DrawObject;
class DrawLayerFactory;
class GraphicsList;
class MemoryRTree;

class DrawLayer {
public:
    using Matrix = Mathematics::Matrix3T<double>;

    // Copies would share the objects and the index: clone is the copy.
    DrawLayer(const DrawLayer&) = delete;
    DrawLayer& operator=(const DrawLayer&) = delete;

    virtual void setSelected(bool selected);
    virtual Extent getExtent() const;
    virtual DrawLayer* clone() const;
    virtual void draw(Context_Vel* back, Context_Vel* front) const;
    virtual void draw(Context_Vel* context) const;
    virtual void transform(const Matrix& matrix, bool toGeometry);
    virtual void transformToBaseUnitType();
    // Visible, unlocked objects whose key meets the extent (borders count),
    // in index-search order.
    virtual void select(const Extent& extent, GraphicsKitVector<DrawObject*>& found) const;
    virtual GraphicsKitVector<DrawObject*>* select(const Extent& extent) const;
    // Selected, visible objects in stacking order.
    virtual void getSelection(GraphicsKitVector<DrawObject*>& selection) const;
    virtual GraphicsKitVector<DrawObject*>* getSelection() const;
    virtual void selectInRectangle(const Extent& extent);
    virtual void unselectAll();
    virtual void selectAll();
    virtual bool deleteSelection();
    virtual bool moveSelectionToFront();
    virtual bool moveSelectionToBack();
    virtual bool moveSelectionToFirst();
    virtual bool moveSelectionToEnd();
    virtual bool getOrderShow() const { return m_orderShow; }
    virtual void setOrderShow(bool orderShow) { m_orderShow = orderShow; }
    virtual void setActiveObject(DrawObject* object) { m_activeObject = object; }
    virtual DrawObject* getActiveObject() const { return m_activeObject; }
    virtual ~DrawLayer();

    const char* getName() const { return m_name.c_str(); }
    void setName(const char* name) { m_name = name ? name : ""; }
    std::int32_t getID() const { return m_id; }
    void setID(std::int32_t id) { m_id = id; }
    DrawLayerType getType() const { return m_type; }
    bool getVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool getLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    // May be null.
    GraphicsList* getGraphicsList() const { return m_graphicsList; }
    void setGraphicsList(GraphicsList* list) { m_graphicsList = list; }

    std::uint64_t getCount() const { return m_objects.size(); }
    // Null at an index not below the count.
    DrawObject* getObject(std::uint64_t index) const;
    DrawObject* operator[](std::uint64_t index) const { return getObject(index); }
    bool findByID(std::uint64_t id, std::uint64_t& index) const;
    bool findByPointer(const DrawObject* object, std::uint64_t& index) const;

    void add(DrawObject* object, bool adopt, bool index);
    void addFirst(DrawObject* object, bool adopt, bool index);
    // A position above the count appends.
    void insert(std::uint64_t position, DrawObject* object, bool adopt);
    void replace(std::uint64_t position, DrawObject* object, bool adopt);
    bool remove(std::uint64_t position, bool destroy);
    // A destroyed object leaves the index whatever unindex says.
    bool remove(DrawObject* object, bool unindex, bool destroy);
    bool removeByID(std::uint64_t id);
    void swap(std::uint64_t i, std::uint64_t j);
    void reverse();
    bool moveObject(std::uint64_t from, std::uint64_t to);
    bool moveObject(DrawObject* object, std::uint64_t to);
    // Objects the layer does not hold are left out of the block.
    bool moveObject(const GraphicsKitVector<DrawObject*>& objects, std::uint64_t to);
    void clear(bool record);

    void insertToRTree(DrawObject* object);
    void removeFromRTree(DrawObject* object);
    void replaceToRTree(DrawObject* before, DrawObject* after, bool sameObject);
    void replaceToRTree(const Extent& oldExtent, DrawObject* object);
    void rebuildRTree();

protected:
    friend class DrawLayerFactory;
    DrawLayer();
    explicit DrawLayer(DrawLayerType type);

    // The query drawing draws through.
    void drawObjects(Context_Vel* context) const;
    // The back surface painted over all of the front context.
    static void paintBackOnto(Context_Vel* back, Context_Vel* front);
    // Unions a non-empty part into the total.
    static void expandByExtent(Extent& total, const Extent& part);
    // The index key of an extent.
    static Geometries::Envelope keyOf(const Extent& extent);

private:
    // 0 to the top, 1 to the bottom, 2 one step up, 3 one step down.
    bool moveSelection(int mode);
    void sortDrawObjects(GraphicsKitVector<DrawObject*>& objects) const;
    DrawObject* keep(DrawObject* object, bool adopt);
    // Transforms one object, re-keying it when it is indexed.
    void transformObject(DrawObject* object, const Matrix& matrix, bool toGeometry);

    GraphicsKitVector<DrawObject*> m_objects;
    DrawLayerType m_type = DrawLayerType_Single;
    std::int32_t m_id = 0;
    std::string m_name;
    bool m_visible = true;
    bool m_locked = false;
    bool m_orderShow = true;
    MemoryRTree* m_rtree = nullptr;
    DrawObject* m_activeObject = nullptr;
    GraphicsList* m_graphicsList = nullptr;
};

} // namespace GraphicsKit
} // namespace Vel
