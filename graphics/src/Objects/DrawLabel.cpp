/*
 * Draws, measures and picks text labels, one kind anchored at a point and one laid out in a
 * rectangle. Both follow the same path: check that the style is a label style, bring the text to
 * UTF-8, let DoDrawObject build a cairo path, then paint that path or test a location against it.
 * Picking, and measuring the point label, use a scratch context instead of the visible one, and
 * clear its path afterwards. Outlines returned by the path builder belong to the caller and are
 * destroyed after use.
 */
#include <GraphicsKit/Objects/DrawLabel.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Values/CodePageText.h>

#include <Geometries/GeometryFactory.h>

#include <cairo.h>

#include <algorithm>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

// The style as a label style, or null for any other kind.
const LabelProperties* labelStyle(const GraphicsProperties* style)
{
    if (!style)
        return nullptr;
    // The kind is checked before the cast, so a style of another kind is refused even if its class
    // derives from LabelProperties.
    const DrawProperty kind = style->getDrawProperty();
    if (kind != DrawProperty_Text && kind != DrawProperty_TextAdvance)
        return nullptr;
    return dynamic_cast<const LabelProperties*>(style);
}

bool labelBackRect(const GraphicsProperties* style)
{
    // dynamic_cast passes null through, so a missing style simply means no back rectangle.
    const auto* advance = dynamic_cast<const LabelAdvanceProperties*>(style);
    return advance && advance->getBackRect();
}

// Inside the current path's fill, or within the stroke of width tolerance
// (at least 6) around it.
bool labelPathHolds(cairo_t* cr, const Geometries::Point& at, double tolerance)
{
    if (cairo_in_fill(cr, at.getX(), at.getY()))
        return true;
    // The stroke is centred on the path, so half the width counts on either side: a tolerance of 2
    // is raised to 6 and reaches 3 units out, while 10 reaches 5.
    cairo_set_line_width(cr, std::max(tolerance, 6.0));
    return cairo_in_stroke(cr, at.getX(), at.getY());
}

// Point-in-object of the text kinds: the path a maker builds on the
// scratch context for the client geometry, tested at the client location.
// The client geometry g is destroyed here when owned.
template <class Maker>
bool labelPicks(DrawObject& object, Geometries::Geometry* g, bool owned, DrawObject*& hitObject, int& index,
                const Location& location, double tolerance, Maker make)
{
    Geometries::Point at(location.x, location.y);
    Geometry_Algorithm::translateGeometry(&at, object.getTransformClientImpl(), true);
    // Both outputs are written before the test and stay set on a miss, so callers must go by the
    // returned bool alone.
    hitObject = &object;
    index = 0;
    bool inside = false;
    Context_Vel* scratch = Context_Vel_Underground::getImageContextFromBackgroud(object.getContext());
    if (scratch && scratch->cairo) {
        if (make(scratch, g))
            inside = labelPathHolds(scratch->cairo, at, tolerance);
        // Cairo keeps adding to the current path until it is cleared; left in place, this one
        // would be part of the next pick or measurement on the same context.
        cairo_new_path(scratch->cairo);
    }
    if (owned)
        GeometryFactory::destoryGeometry(g);
    return inside;
}

} // namespace

DrawLabelPoint::DrawLabelPoint(const Point& anchor) { setGeometry(GeometryFactory::createPoint(anchor), true); }

DrawObject* DrawLabelPoint::clone() const
{
    auto* copy = new DrawLabelPoint();
    copy->m_name = m_name;
    copy->m_stringEncoding = m_stringEncoding;
    fillDrawObjectFields(copy);
    return copy;
}

std::string DrawLabelPoint::utf8Name() const
{
    // Text with any other encoding tag is passed on as it is. The conversion result is not stored,
    // so the member and its tag still match.
    if (m_stringEncoding != StringCode_ASCII)
        return m_name;
    return convertLocalStringToUtf8(m_name.c_str());
}

void DrawLabelPoint::normalize()
{
    if (m_stringEncoding != StringCode_ASCII)
        return;
    bool converted = false;
    const std::string text = convertLocalStringToUtf8(m_name.c_str(), &converted);
    // Text and tag change together or not at all. After a failed conversion the name keeps its
    // ASCII tag, so utf8Name goes on converting it at each use.
    if (!converted)
        return;
    m_name = text;
    m_stringEncoding = StringCode_UTF8;
}

bool DrawLabelPoint::makePath2(Context_Vel* context, const Geometry* geometry, Geometry*& outline,
                               bool background) const
{
    // Cleared before the first early return, so callers can test outline whatever the result. They
    // must destroy a non-null outline even when false is returned.
    outline = nullptr;
    const LabelProperties* style = labelStyle(getGraphicsProperties());
    if (!context || !geometry || !style)
        return false;
    const auto* anchor = dynamic_cast<const Point*>(geometry);
    if (!anchor)
        return false;
    // The box needs both the caller's request and a style that asks for it: drawing passes true,
    // while makePath passes false and gets the text path alone.
    const bool box = background && labelBackRect(style);
    const std::string text = utf8Name();
    const bool made = DoDrawObject::makePointLabelPath(context, anchor, text.c_str(), style, outline, box, false,
                                                       getScale(), false, true);
    // Cairo stores path points already transformed, so resetting the matrix now does not move the
    // path; it only keeps a transform left from building it out of later calls.
    cairo_identity_matrix(context->cairo);
    return made;
}

bool DrawLabelPoint::makePath(Context_Vel* context, Geometry* geometry) const
{
    Geometry* outline = nullptr;
    const bool made = makePath2(context, geometry, outline, false);
    if (outline)
        GeometryFactory::destoryGeometry(outline);
    return made;
}

void DrawLabelPoint::drawOnce(Context_Vel* context, Geometry* geometry, GraphicsProperties* properties)
{
    if (!context || !context->cairo)
        return;
    cairo_identity_matrix(context->cairo);
    Geometry* outline = nullptr;
    // The outline made along with the path is handed to drawLabel, so it can be destroyed only
    // after painting.
    if (makePath2(context, geometry, outline, true))
        DoDrawObject::drawLabel(context, properties, outline, drawScale());
    if (outline)
        GeometryFactory::destoryGeometry(outline);
}

Extent DrawLabelPoint::getExtent() const
{
    Extent extent;
    Context_Vel* scratch = Context_Vel_Underground::getImageContextFromBackgroud(getContext());
    const LabelProperties* style = labelStyle(getGraphicsProperties());
    const auto* own = dynamic_cast<const Point*>(getGeometry());
    if (!scratch || !own || !style)
        return extent;
    // A copy is transformed, so measuring does not alter the stored anchor.
    Point anchor = *own;
    if (!matrixIsIdentity())
        Geometry_Algorithm::transformGeometry(getMatrix(), &anchor);
    const std::string text = utf8Name();
    Geometry* outline = nullptr;
    // The box is requested here whatever the style says, unlike in makePath2, because the extent
    // is read from the outline's envelope. Without an outline the extent stays as
    // default-constructed.
    if (DoDrawObject::makePointLabelPath(scratch, &anchor, text.c_str(), style, outline, true, true, getScale(), true,
                                         true)
        && outline) {
        const Geometries::Envelope e = outline->getEnvelope();
        extent = Extent(e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY());
    }
    if (outline)
        GeometryFactory::destoryGeometry(outline);
    if (scratch->cairo)
        cairo_new_path(scratch->cairo);
    return extent;
}

int DrawLabelPoint::hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location,
                            double tolerance, bool reverse, bool firstHit)
{
    (void)firstHit;
    const Geometry* g = getGeometry();
    if (!g || g->getGeometryType() != Geometries::GeometryType_LineString)
        return -1;
    hitObject = this;
    ringIndex = 0;
    partIndex = 0;
    const auto* line = static_cast<const LineString*>(g);
    Geometries::Envelope envelope = line->getEnvelope();
    envelope.expandBy(tolerance);
    const Point at(location.x, location.y);
    if (!envelope.contain(at))
        return -1;
    const std::uint64_t n = line->getPointsCount();
    std::vector<Point> handles(line->getPoints().begin(), line->getPoints().end());
    // The midpoints follow the n vertices, so the midpoint after vertex k has index n + k. With
    // four vertices, 0 to 3 are the vertices and 4 to 7 the midpoints; the modulo makes 7 the
    // middle between vertex 3 and vertex 0.
    for (std::uint64_t k = 0; k < n; ++k) {
        const Point& a = line->getPoint(k);
        const Point& b = line->getPoint((k + 1) % n);
        handles.emplace_back((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
    }
    // Squared, to compare without a square root. A tolerance of 10 gives about 199.94, so a handle
    // off by 10 and 9 (181) is accepted, while one off by 10 both ways (200) just misses.
    const double limit = (1.414 * tolerance) * (1.414 * tolerance);
    int best = -1;
    double bestDistance = limit;
    const int count = static_cast<int>(handles.size());
    for (int v = 0; v < count; ++v) {
        const int i = reverse ? count - 1 - v : v;
        const double dx = handles[i].getX() - at.getX(), dy = handles[i].getY() - at.getY();
        if (std::fabs(dx) > tolerance || std::fabs(dy) > tolerance)
            continue;
        const double d = dx * dx + dy * dy;
        // The strict comparison lets the first handle visited win a tie, so reverse decides
        // between coincident handles: the lowest index normally, the highest when reversed.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

bool DrawLabelPoint::pointInObject(DrawObject*& hitObject, int& index, const Location& location, double tolerance)
{
    const Geometry* own = getGeometry();
    if (!own || own->getGeometryType() != Geometries::GeometryType_LineString)
        return false;
    Geometry* g = getGeometry();
    const bool owned = getGeometryMapClient(g, true, true);
    return labelPicks(*this, g, owned, hitObject, index, location, tolerance,
                      [this](Context_Vel* scratch, Geometry* client) { return makePath(scratch, client); });
}

DrawLabel::DrawLabel() : m_content(ConstStringContainer::create()) {}

// Delegating first makes sure the text container exists before the rectangle is set up.
DrawLabel::DrawLabel(const Point& p1, const Point& p2) : DrawLabel() { DrawRectangle::init(p1, p2); }

DrawLabel::~DrawLabel() { ConstStringContainer::destroy(m_content); }

DrawObject* DrawLabel::clone() const
{
    // The constructor gives the copy a container of its own, and the lines are added one by one.
    // Sharing the pointer would have both destructors destroy the same container.
    auto* copy = new DrawLabel();
    // The copy's lines are tagged as they were: a local text stays local.
    copy->m_content->setStringEnCoding(m_content->getStringEnCoding());
    for (int i = 0; i < m_content->getCount(); ++i)
        copy->m_content->add(m_content->getString(i));
    fillDrawObjectFields(copy);
    return copy;
}

bool DrawLabel::makePath(Context_Vel* context, Geometry* geometry) const
{
    const LabelProperties* style = labelStyle(getGraphicsProperties());
    if (!context || !geometry || !style)
        return false;
    // This converts the stored lines themselves, although the method is const: after the first
    // path is built, the label holds the converted text.
    m_content->convertAsciiToUTF8();
    const bool made = DoDrawObject::makeLabelPath(context, geometry, m_content, style);
    cairo_identity_matrix(context->cairo);
    return made;
}

void DrawLabel::drawOnce(Context_Vel* context, Geometry* geometry, GraphicsProperties* properties)
{
    if (!context || !context->cairo)
        return;
    cairo_identity_matrix(context->cairo);
    // The geometry itself serves as the outline for drawLabel, so nothing has to be freed here,
    // unlike in the point label.
    if (makePath(context, geometry))
        DoDrawObject::drawLabel(context, properties, geometry, drawScale());
}

bool DrawLabel::pointInObject(DrawObject*& hitObject, int& index, const Location& location, double tolerance)
{
    const Geometry* own = getGeometry();
    if (!own)
        return false;
    const auto type = own->getGeometryType();
    if (type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint
        || static_cast<int>(type) == 0)
        return false;
    const bool box = labelBackRect(getGraphicsProperties());
    Geometry* g = getGeometry();
    // The call may replace g with a client-side geometry; the result says whether labelPicks has
    // to destroy it.
    const bool owned = getGeometryMapClient(g, true, true);
    return labelPicks(*this, g, owned, hitObject, index, location, tolerance,
                      [this, box](Context_Vel* scratch, Geometry* client) {
                          // With a back rectangle the whole box can be picked, otherwise the text
                          // path. The qualified call is needed because plain makePath would choose
                          // the label's own version.
                          return box ? DrawRectangle::makePath(scratch, client) : makePath(scratch, client);
                      });
}

} // namespace GraphicsKit
} // namespace Vel
