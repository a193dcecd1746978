/*
 * Manages what a drawing object holds and how it is placed. The geometry and the matrix belong to
 * the object, while the style belongs to it only when the property pool is off; with the pool on,
 * the pointer refers to an instance that others may share. Move, scale, rotate and shear all go
 * through transform, which changes either the coordinates or the matrix. Stored coordinates stay
 * free of the matrix, so readers such as getExtent apply it on demand.
 */
#include <GraphicsKit/Objects/DrawObject.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Layers/DrawLayer.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>
#include <GraphicsKit/Tools/Tool.h>

#include <Geometries/GeometryFactory.h>

#include <cfloat>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;

namespace {

bool lifecyclePoolOn() { return Context_Vel_Underground::getPropertyPoolManager()->getUsePool(); }

// Callers must keep the pointer that add returns, not the one they passed in.
GraphicsProperties* lifecyclePooled(GraphicsProperties* properties)
{
    return Context_Vel_Underground::getPropertyPoolManager()->getGraphicsPropertiesPool()->add(properties);
}

} // namespace

DrawObject::DrawObject() : m_matrix(new Matrix(Matrix::Identity())) {}

DrawObject::~DrawObject()
{
    // clear writes through the matrix, so the matrix can be deleted only afterwards.
    clear();
    delete m_matrix;
}

void DrawObject::clear()
{
    if (m_geometry)
        GeometryFactory::destoryGeometry(m_geometry);
    m_geometry = nullptr;
    // Every operation reads the matrix, so a cleared object keeps one: the
    // identity.
    if (m_matrix)
        *m_matrix = Matrix::Identity();
    else
        m_matrix = new Matrix(Matrix::Identity());
    // A pooled style may be in use by other objects, so only an unpooled one is destroyed.
    if (!lifecyclePoolOn() && m_graphicsProperties) {
        PropertyFactory::destroyProperties(m_graphicsProperties, false);
        m_graphicsProperties = nullptr;
    }
    m_context = nullptr;
}

// With adopt the object takes over the pointer and later destroys it; without it the caller keeps
// the original and the object holds a clone. Null drops the geometry held.
void DrawObject::setGeometry(Geometry* geometry, bool adopt)
{
    // The geometry held handed back again stays as it is: destroying it
    // first would leave the object holding a freed pointer.
    if (geometry && geometry == m_geometry)
        return;
    // The clone is taken before the old geometry goes, so a source that is part of the old one is
    // still alive while it is copied.
    Geometry* next = geometry ? (adopt ? geometry : geometry->clone()) : nullptr;
    if (m_geometry)
        GeometryFactory::destoryGeometry(m_geometry);
    m_geometry = next;
}

void DrawObject::replaceGeometry(Geometry* geometry) { setGeometry(geometry, true); }

// With the pool on, the old pointer is simply overwritten, since the object does not own it. With
// the pool off, the old style is destroyed here.
void DrawObject::setGraphicsProperties(GraphicsProperties* properties, bool adopt)
{
    if (lifecyclePoolOn()) {
        if (!properties) {
            m_graphicsProperties = nullptr;
            return;
        }
        m_graphicsProperties = lifecyclePooled(adopt ? properties : properties->clone(true));
        return;
    }
    // Adopting the style already held would destroy it and then keep the freed pointer. Without
    // adopt the same pointer is fine, because it is cloned before the old one is destroyed.
    if (properties == m_graphicsProperties && adopt)
        return;
    GraphicsProperties* next = properties ? (adopt ? properties : properties->clone(true)) : nullptr;
    if (m_graphicsProperties)
        PropertyFactory::destroyProperties(m_graphicsProperties, false);
    m_graphicsProperties = next;
}

// With the pool on, the pointer is stored as it is, without going through add, and adopt has no
// effect. It is meant for a style that stays alive as long as the object uses it.
void DrawObject::setGraphicsProperties2(GraphicsProperties* properties, bool adopt)
{
    if (!lifecyclePoolOn()) {
        setGraphicsProperties(properties, adopt);
        return;
    }
    m_graphicsProperties = properties;
}

// Gives the target its own clone of the geometry, while the tool, layer and context remain shared
// pointers.
void DrawObject::fillDrawObjectFields(DrawObject* target) const
{
    if (!target)
        return;
    target->setSelected(m_selected);
    target->setLocked(m_locked);
    target->setVisible(m_visible);
    target->m_id = m_id;
    target->m_tool = m_tool;
    target->setTransformClientImpl(m_transformClientImpl);
    target->setMatrix(getMatrix());
    target->setContext(m_context);
    target->m_drawLayer = m_drawLayer;
    // An unknown unit with apply off copies the bare factor: setScale then neither converts it nor
    // rescales a style.
    target->setScale(getScale(), UintType_Uknown, false);
    target->setGeometry(m_geometry, false);
    if (!m_graphicsProperties) {
        target->setGraphicsProperties(nullptr, true);
    } else if (lifecyclePoolOn()) {
        target->m_graphicsProperties = m_graphicsProperties;
    } else {
        target->setGraphicsProperties(m_graphicsProperties, false);
    }
}

// Gives two answers: shadow receives the shadow style even when it is switched off, and the return
// value tells whether to paint it. draw relies on the result, replaceColor on the pointer.
bool DrawObject::shadowDraw(GraphicsProperties* properties, GraphicsProperties*& shadow) const
{
    shadow = nullptr;
    if (!properties)
        return false;
    ShadowProperties* found = nullptr;
    if (properties->getDrawProperty() == DrawProperty_Shadow)
        found = dynamic_cast<ShadowProperties*>(properties);
    else if (properties->getDrawProperty() == DrawProperty_ShadowSelf) {
        if (auto* both = dynamic_cast<GraphicsShadowProperties*>(properties))
            found = both->getShadowProperties();
    }
    shadow = found;
    return found && found->getShadow();
}

// The geometry arrives already in client coordinates, so a matrix left in the context would
// transform it a second time.
bool DrawObject::pathContextReady(Context_Vel* context, const Geometry* geometry)
{
    if (!context || !geometry)
        return false;
    DoDrawObject::identityMatrix(context);
    return true;
}

// A geometry without line strings fails, instead of passing because there was nothing to test.
bool DrawObject::everyLineString(const Geometry* geometry, bool (*test)(const Geometries::LineString* line))
{
    if (!geometry)
        return false;
    Geometries::GeoVectorT<const Geometries::LineString*> lines;
    Geometry_Algorithm::geometry2LineStringAryConst(geometry, lines);
    if (lines.empty())
        return false;
    for (const Geometries::LineString* line : lines)
        if (!line || !test(line))
            return false;
    return true;
}

bool DrawObject::matrixIsIdentity() const { return Matrix::Equals(*m_matrix, Matrix::Identity()); }

double DrawObject::drawScale() const
{
    double list = 1.0;
    if (m_drawLayer && m_drawLayer->getGraphicsList())
        list = m_drawLayer->getGraphicsList()->getScale();
    return getScale() * list;
}

DrawObject::Point DrawObject::toolMapLocation() const
{
    Point location;
    if (!m_tool)
        return location;
    location = m_tool->getMouseEventArgs().location();
    Geometry_Algorithm::translateGeometry(&location, m_transformClientImpl, false);
    return location;
}

// Transforms a clone and measures that, because transforming the envelope would give too large a
// box. A line from (0,0) to (10,10) turned by 45 degrees has almost no thickness, while its turned
// box is about 14 wide.
Extent DrawObject::getExtent() const
{
    Extent extent;
    if (!m_geometry)
        return extent;
    Geometries::Envelope envelope = m_geometry->getEnvelope();
    if (!matrixIsIdentity()) {
        Geometry* copy = m_geometry->clone();
        Geometry_Algorithm::transformGeometry(*m_matrix, copy);
        envelope = copy->getEnvelope();
        GeometryFactory::destoryGeometry(copy);
    }
    return Extent(envelope.getMinX(), envelope.getMinY(), envelope.getMaxX(), envelope.getMaxY());
}

// The base accepts no geometry, so draw paints nothing for a kind that does not supply its own
// check.
bool DrawObject::isValid(const Geometry* geometry) const
{
    (void)geometry;
    return false;
}

bool DrawObject::isValid() const { return m_geometry && isValid(m_geometry); }

// The comparisons are strict, so boxes that only touch count as intersecting: 0 to 10 and 10 to 20
// share the edge at 10.
bool DrawObject::intersectsWith(const Extent& extent) const
{
    const Extent own = getExtent();
    return !(own.getMinX() > extent.getMaxX() || extent.getMinY() > own.getMaxY() || extent.getMinX() > own.getMaxX()
             || own.getMinY() > extent.getMaxY());
}

// With toGeometry the coordinates change and the matrix stays. Otherwise the new matrix goes on
// the right of the product; swapping the operands would alter any mix of moves and rotations.
void DrawObject::transform(const Matrix& matrix, bool toGeometry)
{
    if (toGeometry) {
        Geometry_Algorithm::transformGeometry(matrix, m_geometry);
        return;
    }
    *m_matrix = *m_matrix * matrix;
}

void DrawObject::transform(const Matrix& matrix, Geometry* geometry)
{
    Geometry_Algorithm::transformGeometry(matrix, geometry);
}

void DrawObject::setMatrix(const Matrix& matrix) { *m_matrix = matrix; }

void DrawObject::identityMatrix() { *m_matrix = Matrix::Identity(); }

// Relies on the order of the enumerators: a kind placed between Circle and Arch is excluded as
// well.
bool DrawObject::getIsRectangleTransform() const
{
    const int kind = getType();
    return kind < DrawObjectType_Circle || kind > DrawObjectType_Arch;
}

void DrawObject::move(double dx, double dy, bool toGeometry) { transform(Matrix::Translation(dx, dy), toGeometry); }

void DrawObject::scale(double sx, double sy, bool toGeometry) { transform(Matrix::Scaling(sx, sy, 1.0), toGeometry); }

// No centre is passed, so turning about another point takes a move before and a move after.
void DrawObject::rotate(double angle, bool toGeometry) { transform(Matrix::Rotation(angle), toGeometry); }

void DrawObject::shear(double shx, double shy, bool toGeometry) { transform(Matrix::Shear(shx, shy), toGeometry); }

// Undoes the drawing steps in reverse: first client to map, then the inverse of the matrix. The
// result can be compared directly with the stored coordinates.
void DrawObject::transformToNoMatrix(Point& point, bool fromClient) const
{
    if (fromClient)
        Geometry_Algorithm::translateGeometry(&point, m_transformClientImpl, false);
    if (!matrixIsIdentity())
        Geometry_Algorithm::transformGeometry(Matrix::Invert(*m_matrix), &point);
}

bool operator==(const DrawObject& a, const DrawObject& b)
{
    if (a.getType() != b.getType() || a.getLocked() != b.getLocked()
        || !DrawObject::Matrix::Equals(a.getMatrix(), b.getMatrix()))
        return false;
    const Extent ea = a.getExtent();
    const Extent eb = b.getExtent();
    if (ea.getMinX() != eb.getMinX() || ea.getMinY() != eb.getMinY() || ea.getMaxX() != eb.getMaxX()
        || ea.getMaxY() != eb.getMaxY())
        return false;
    // Geometries match by dimension, type and envelope; vertices are not compared.
    const Geometries::Geometry* ga = a.getGeometry();
    const Geometries::Geometry* gb = b.getGeometry();
    // The negations turn the pointers into booleans, so this passes when both are set or both are
    // null.
    if (!ga != !gb)
        return false;
    if (ga) {
        if (ga->getDimension() != gb->getDimension() || ga->getGeometryType() != gb->getGeometryType())
            return false;
        const Geometries::Envelope va = ga->getEnvelope();
        const Geometries::Envelope vb = gb->getEnvelope();
        if (va.getMinX() != vb.getMinX() || va.getMinY() != vb.getMinY() || va.getMaxX() != vb.getMaxX()
            || va.getMaxY() != vb.getMaxY())
            return false;
    }
    const GraphicsProperties* pa = a.getGraphicsProperties();
    const GraphicsProperties* pb = b.getGraphicsProperties();
    if (!pa != !pb)
        return false;
    return !pa || *pa == *pb;
}

} // namespace GraphicsKit
} // namespace Vel
