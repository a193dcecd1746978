#pragma once

// Kind 20: an ordered list of owned child objects with no geometry of its
// own. Child 0 is the front: drawing runs from the last child to the first,
// hit tests from the first to the last.

#include <GraphicsKit/Objects/DrawObject.h>

#include <vector>

namespace Vel {
namespace GraphicsKit {

class DrawObjectFactory;

class DrawGroup : public DrawObject {
public:
    void setSelected(bool selected) override;
    void setLocked(bool locked) override;
    void setTransformClientImpl(TransformClientImpl* client) override;
    void setContext(Context_Vel* context) override;
    // The group's own parent: its children's parent is the group itself.
    DrawObject* getParent() const override { return DrawObject::getParent(); }
    void setUnitType(UnitType unitType) override;
    // Children with an empty extent add nothing.
    Extent getExtent() const override;
    bool isValid(const Geometry* geometry) const override;
    bool isValid() const override;
    int getType() const override { return DrawObjectType_Group; }
    // Children that cannot be copied are left out.
    DrawObject* clone() const override;
    void draw(Context_Vel* back, Context_Vel* front) override;
    void draw(Context_Vel* context) override;
    using DrawObject::makePath;
    void makePath(Context_Vel* context) override;
    void replaceColor(const Color& from, const Color& to, char mask) override;
    void transform(const Matrix& matrix, bool toGeometry) override;
    void setMatrix(const Matrix& matrix) override;
    const Matrix& getMatrix() const override;
    void identityMatrix() override;
    double getScale() const override;
    void setScale(double scale, UnitType unit, bool apply) override;
    bool getIsRectangleTransform() const override;
    bool intersectsWith(const Extent& extent) const override;
    int hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location, double tolerance,
                bool reverse, bool firstHit) override;
    int hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                   int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit) override;
    bool pointInObject(DrawObject*& hitObject, int& index, const Location& location, double tolerance) override;
    ~DrawGroup() override;

    // Adopt true stores the object itself, false its clone.
    void addChild(DrawObject* object, bool adopt);
    // Nothing at an index not below the count: appending is addChild's.
    void insertChild(std::uint64_t index, DrawObject* object, bool adopt);
    void swapChild(std::uint64_t i, std::uint64_t j);
    std::uint64_t getChildCount() const { return m_children.size(); }
    // Deletes the child.
    bool remove(std::uint64_t index);
    // Removes every entry of the object and deletes it once.
    bool remove(DrawObject* object);
    void reverse();
    DrawObject* getChild(std::uint64_t index) const;
    DrawObject* operator[](std::uint64_t index) const { return getChild(index); }

protected:
    friend class DrawObjectFactory;
    DrawGroup() = default;

private:
    std::vector<DrawObject*> m_children;
};

} // namespace GraphicsKit
} // namespace Vel
