/*
 * Lets a list of drawing objects act as one. State changes go to the children and, for selection,
 * lock, context, client transform and units, to the base object as well; questions are answered by
 * combining what the children answer. The list is also the stacking order: drawing runs from its
 * back and hit searches from its front, so the child painted last is tested first. The group owns
 * its children and deletes them, so an adopted object must not be deleted elsewhere.
 */
#include <GraphicsKit/Objects/DrawGroup.h>

#include <GraphicsKit/Context/DrawContext.h>

#include <cairo.h>

#include <algorithm>
#include <utility>

namespace Vel {
namespace GraphicsKit {

DrawGroup::~DrawGroup()
{
    for (DrawObject* child : m_children)
        delete child;
    m_children.clear();
}

void DrawGroup::setSelected(bool selected)
{
    for (DrawObject* child : m_children)
        child->setSelected(selected);
    DrawObject::setSelected(selected);
}

void DrawGroup::setLocked(bool locked)
{
    for (DrawObject* child : m_children)
        child->setLocked(locked);
    DrawObject::setLocked(locked);
}

void DrawGroup::setTransformClientImpl(TransformClientImpl* client)
{
    for (DrawObject* child : m_children)
        child->setTransformClientImpl(client);
    DrawObject::setTransformClientImpl(client);
}

void DrawGroup::setContext(Context_Vel* context)
{
    for (DrawObject* child : m_children)
        child->setContext(context);
    DrawObject::setContext(context);
}

void DrawGroup::setUnitType(UnitType unitType)
{
    for (DrawObject* child : m_children)
        child->setUnitType(unitType);
    DrawObject::setUnitType(unitType);
}

Extent DrawGroup::getExtent() const
{
    // With no child of usable size, this default-constructed extent is what the caller gets.
    Extent extent;
    for (const DrawObject* child : m_children) {
        const Extent e = child->getExtent();
        // An empty extent's corners would stretch the union over the plane.
        if (e.getWidth() >= 0.0 && e.getHeight() >= 0.0)
            extent.expandToInclude(e);
    }
    return extent;
}

bool DrawGroup::isValid(const Geometry* geometry) const
{
    // all_of is true for an empty range, so an empty group counts as valid.
    // getIsRectangleTransform answers the same way, while intersectsWith is false for an empty
    // group.
    return std::all_of(m_children.begin(), m_children.end(),
                       [geometry](const DrawObject* child) { return child->isValid(geometry); });
}

bool DrawGroup::isValid() const
{
    return std::all_of(m_children.begin(), m_children.end(), [](const DrawObject* child) { return child->isValid(); });
}

DrawObject* DrawGroup::clone() const
{
    auto* copy = new DrawGroup();
    for (const DrawObject* child : m_children) {
        // A child whose clone is null is left out, so the copy can hold fewer children than the
        // group.
        if (DrawObject* made = child->clone()) {
            made->setParent(copy);
            copy->m_children.push_back(made);
        }
    }
    // The children are already in the copy here, so the setters that forward replace the cloned
    // children's own selection, lock, client transform and context with the group's values.
    copy->setSelected(getSelected());
    copy->setID(getID());
    copy->setLocked(getLocked());
    copy->setTool(getTool());
    copy->setTransformClientImpl(getTransformClientImpl());
    copy->setContext(getContext());
    copy->setDrawLayer(getDrawLayer());
    return copy;
}

void DrawGroup::draw(Context_Vel* back, Context_Vel* front)
{
    // An empty group leaves front untouched: not even the back surface is copied onto it.
    if (m_children.empty())
        return;
    if (back && front && back->cairo && front->cairo) {
        cairo_save(front->cairo);
        // With the identity matrix the back surface lands at the origin whatever transform front
        // carries; the restore below brings that transform back before the children draw.
        cairo_identity_matrix(front->cairo);
        cairo_set_source_surface(front->cairo, cairo_get_target(back->cairo), 0, 0);
        cairo_paint(front->cairo);
        cairo_restore(front->cairo);
    }
    draw(front);
}

void DrawGroup::draw(Context_Vel* context)
{
    // Children [A, B, C] are painted C, B, A, which leaves A on top.
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        (*child)->draw(context);
}

void DrawGroup::makePath(Context_Vel* context)
{
    for (DrawObject* child : m_children)
        child->makePath(context);
}

void DrawGroup::replaceColor(const Color& from, const Color& to, char mask)
{
    for (DrawObject* child : m_children)
        child->replaceColor(from, to, mask);
}

void DrawGroup::transform(const Matrix& matrix, bool toGeometry)
{
    for (DrawObject* child : m_children)
        child->transform(matrix, toGeometry);
}

void DrawGroup::setMatrix(const Matrix& matrix)
{
    for (DrawObject* child : m_children)
        child->setMatrix(matrix);
}

const DrawObject::Matrix& DrawGroup::getMatrix() const
{
    // Static because a reference is returned and must outlive the call. When there are children
    // the first one speaks for the group, even if the others were given different matrices one by
    // one.
    static const Matrix identity = Matrix::Identity();
    return m_children.empty() ? identity : m_children.front()->getMatrix();
}

void DrawGroup::identityMatrix()
{
    for (DrawObject* child : m_children)
        child->identityMatrix();
}

double DrawGroup::getScale() const { return m_children.empty() ? 1.0 : m_children.front()->getScale(); }

void DrawGroup::setScale(double scale, UnitType unit, bool apply)
{
    for (DrawObject* child : m_children)
        child->setScale(scale, unit, apply);
}

bool DrawGroup::getIsRectangleTransform() const
{
    return std::all_of(m_children.begin(), m_children.end(),
                       [](const DrawObject* child) { return child->getIsRectangleTransform(); });
}

bool DrawGroup::intersectsWith(const Extent& extent) const
{
    return std::any_of(m_children.begin(), m_children.end(),
                       [&extent](const DrawObject* child) { return child->intersectsWith(extent); });
}

int DrawGroup::hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location,
                       double tolerance, bool reverse, bool firstHit)
{
    (void)reverse;
    int hit = -1;
    // The first child that reports an index of zero or more ends the search; a group without
    // children yields -1.
    for (DrawObject* child : m_children) {
        hit = child->hitTest(hitObject, ringIndex, partIndex, location, tolerance, firstHit, false);
        if (hit >= 0)
            return hit;
    }
    return hit;
}

int DrawGroup::hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                          int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit)
{
    for (DrawObject* child : m_children) {
        if (!child)
            continue;
        // The child writes into a local pointer, so hitObject changes only on a hit. Here a hit is
        // signalled by 0, not by an index as in hitTest.
        DrawObject* working = child;
        if (child->hitOutline(working, location, hitLocation, pointIndex, ringIndex, partIndex, tolerance, reverse,
                              firstHit)
            == 0) {
            hitObject = working;
            return 0;
        }
    }
    return -1;
}

bool DrawGroup::pointInObject(DrawObject*& hitObject, int& index, const Location& location, double tolerance)
{
    for (DrawObject* child : m_children) {
        if (child->pointInObject(hitObject, index, location, tolerance))
            return true;
    }
    return false;
}

void DrawGroup::addChild(DrawObject* object, bool adopt)
{
    if (!object)
        return;
    // Adopting takes over the caller's pointer; otherwise the group keeps a clone and the caller
    // still owns the original.
    DrawObject* child = adopt ? object : object->clone();
    if (!child)
        return;
    child->setParent(this);
    m_children.push_back(child);
}

void DrawGroup::insertChild(std::uint64_t index, DrawObject* object, bool adopt)
{
    // Only an existing position is accepted: with three children 0 to 2 work and 3 is refused, so
    // appending is left to addChild. An object refused here still belongs to the caller, even with
    // adopt set.
    if (!object || index >= m_children.size())
        return;
    DrawObject* child = adopt ? object : object->clone();
    if (!child)
        return;
    child->setParent(this);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), child);
}

void DrawGroup::swapChild(std::uint64_t i, std::uint64_t j)
{
    if (i < m_children.size() && j < m_children.size())
        std::swap(m_children[i], m_children[j]);
}

bool DrawGroup::remove(std::uint64_t index)
{
    if (index >= m_children.size())
        return false;
    // The slot holds the pointer needed for the deletion, so the object goes first and the slot
    // after it.
    delete m_children[index];
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool DrawGroup::remove(DrawObject* object)
{
    if (!object)
        return false;
    // std::remove shifts the kept pointers forward and leaves the tail unspecified, so the
    // deletion goes through the argument and not through the tail. An object that is not in the
    // list is not deleted.
    const auto kept = std::remove(m_children.begin(), m_children.end(), object);
    if (kept == m_children.end())
        return false;
    m_children.erase(kept, m_children.end());
    delete object;
    return true;
}

// Turns the stacking order round: the child that was on top is now painted first.
void DrawGroup::reverse() { std::reverse(m_children.begin(), m_children.end()); }

DrawObject* DrawGroup::getChild(std::uint64_t index) const
{
    return index < m_children.size() ? m_children[index] : nullptr;
}

} // namespace GraphicsKit
} // namespace Vel
