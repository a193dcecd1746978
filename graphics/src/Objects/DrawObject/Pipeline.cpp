/*
 * Paints an object onto a cairo context. The geometry passes through the object's matrix and the
 * map-to-client transform, is checked by isValid, becomes a path through makePath and is painted
 * by DoDrawObject. The shadow comes first, then the object, then the tracker if it is selected.
 * The two geometry helpers report whether they handed back a copy, which the caller must then
 * destroy.
 */
#include <GraphicsKit/Objects/DrawObject.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>

#include <Geometries/GeometryFactory.h>

#include <cairo.h>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;

namespace {

// Painting moves only what is made after a shadow's offset, and every kind
// builds its path from the identity: the path already made is carried to
// the offset here, or the shadow would lie hidden under the object.
void pipelineOffsetShadowPath(Context_Vel* context, const ShadowProperties* shadow)
{
    // The offset is in the style's unit: 2 with a display factor of 4 moves the path by 8.
    const double w = Context_Vel_Underground::getWorld2Display(shadow->getUnitType(), true);
    const double dx = shadow->getOffsetX() * w, dy = shadow->getOffsetY() * w;
    if (dx == 0.0 && dy == 0.0)
        return;
    cairo_t* cr = context->cairo;
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    // Cairo applies the current matrix as points are appended, so the translation shifts the whole
    // copy. The path is not part of the saved state, so restore drops the translation and keeps
    // the moved path.
    cairo_save(cr);
    cairo_translate(cr, dx, dy);
    cairo_append_path(cr, path);
    cairo_restore(cr);
    cairo_path_destroy(path);
}

} // namespace

// Returns true only if the pointer now refers to a clone that the caller must destroy. Without
// copy the caller's geometry is changed in place, and an identity matrix leaves the pointer alone.
bool DrawObject::getGeometryTransform(Geometry*& geometry, bool copy, bool forward) const
{
    if (!geometry || matrixIsIdentity())
        return false;
    if (copy)
        geometry = geometry->clone();
    Geometry_Algorithm::transformGeometry(forward ? *m_matrix : Matrix::Invert(*m_matrix), geometry);
    return copy;
}

bool DrawObject::getGeometryMapClient(Geometry*& geometry, bool copy, bool forward) const
{
    if (!geometry)
        return false;
    bool owned = getGeometryTransform(geometry, copy, forward);
    if (!m_transformClientImpl)
        return owned;
    // With an identity matrix the pointer still refers to the original, so it is cloned here;
    // otherwise client coordinates would overwrite the stored ones.
    if (copy && !owned) {
        geometry = geometry->clone();
        owned = true;
    }
    Geometry_Algorithm::translateGeometry(geometry, m_transformClientImpl, true);
    return owned;
}

void DrawObject::draw(Context_Vel* context)
{
    if (!m_visible || !context || !m_geometry)
        return;
    Geometry* g = m_geometry;
    const bool owned = getGeometryMapClient(g, true, true);
    draw(context, g);
    if (m_selected)
        drawTracker(context, g);
    if (owned)
        GeometryFactory::destoryGeometry(g);
}

void DrawObject::draw(Context_Vel* context, Geometry* geometry)
{
    if (!context || !m_graphicsProperties || !isValid(geometry))
        return;
    // The shadow is painted first so that the object covers it.
    GraphicsProperties* shadow = nullptr;
    if (shadowDraw(m_graphicsProperties, shadow))
        drawOnce(context, geometry, shadow);
    drawOnce(context, geometry, m_graphicsProperties);
}

void DrawObject::drawOnce(Context_Vel* context, Geometry* geometry, GraphicsProperties* properties)
{
    if (!makePath(context, geometry))
        return;
    if (properties && properties->getDrawProperty() == DrawProperty_Shadow)
        pipelineOffsetShadowPath(context, static_cast<const ShadowProperties*>(properties));
    DoDrawObject::drawOnce(context, geometry, getType(), properties, drawScale());
    // A style that paints nothing leaves the path behind; the next object
    // starts a path of its own.
    DoDrawObject::newPath(context);
}

// Copies the back surface to the front one and paints the object over it; with only one context it
// paints there. The geometry from getDrawGeometry is changed in place and destroyed at the end, so
// it must not be the stored one.
void DrawObject::draw(Context_Vel* back, Context_Vel* front)
{
    if (!m_visible)
        return;
    Geometry* g = getDrawGeometry();
    if (!g)
        return;
    getGeometryMapClient(g, false, true);
    if (back && front && back->cairo && front->cairo) {
        cairo_save(front->cairo);
        // The identity matrix makes the copied surface line up pixel for pixel.
        cairo_identity_matrix(front->cairo);
        cairo_set_source_surface(front->cairo, cairo_get_target(back->cairo), 0, 0);
        cairo_paint(front->cairo);
        cairo_restore(front->cairo);
    }
    Context_Vel* target = front ? front : back;
    if (target) {
        draw(target, g);
        if (m_selected)
            drawTracker(target, g);
    }
    GeometryFactory::destoryGeometry(g);
}

void DrawObject::makePath(Context_Vel* context)
{
    if (!context || !m_geometry)
        return;
    Geometry* g = m_geometry;
    const bool owned = getGeometryMapClient(g, true, true);
    makePath(context, g);
    if (owned)
        GeometryFactory::destoryGeometry(g);
}

// The base builds no path, and false makes drawOnce stop before painting.
bool DrawObject::makePath(Context_Vel* context, Geometry* geometry) const
{
    (void)context;
    (void)geometry;
    return false;
}

void DrawObject::drawTracker(Context_Vel* context, Geometry* geometry)
{
    if (!isValid(geometry) || !context || !context->cairo)
        return;
    cairo_t* cr = context->cairo;
    cairo_identity_matrix(cr);
    Geometries::GeoVectorT<Point*> vertices;
    Geometry_Algorithm::geometry2PointAry(geometry, vertices);
    cairo_new_path(cr);
    // Each handle is a square centred on its vertex: (100, 50) gives 95 to 105 by 45 to 55.
    for (const Point* p : vertices)
        cairo_rectangle(cr, p->getX() - 5.0, p->getY() - 5.0, 10.0, 10.0);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    // Preserving the path lets the stroke below outline the same squares.
    cairo_fill_preserve(cr);
    // A dash left over from the object's own style would otherwise break up the handle outlines.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_width(cr, 0.1);
    cairo_stroke(cr);
}

} // namespace GraphicsKit
} // namespace Vel
