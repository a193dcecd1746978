#ifndef VEL_GRAPHICSKIT_PAINT_DODRAWOBJECT_H
#define VEL_GRAPHICSKIT_PAINT_DODRAWOBJECT_H

#include <GraphicsKit/Color.h>

#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/Matrix3T.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Vel {
namespace GraphicsKit {

struct Context_Vel;
class ConstStringContainer;
class DrawObject;
class Extent;
class FillProperties;
class GraphicsProperties;
class LabelProperties;
class LineProperties;
class PatternProperties;

// Every cairo call of the drawing core. Builders append the shape of a
// geometry, in the context's user space, to its current path and answer
// whether they appended anything; painters paint that path with a style,
// every style size turned into device units. Every function does nothing
// (false) for a null context. No painting call leaves the cairo context in
// error: a text or an image that cairo cannot take is skipped.
class DoDrawObject {
public:
    using Point = Geometries::Point;
    using Geometry = Geometries::Geometry;
    using LineString = Geometries::LineString;
    using Matrix = Mathematics::Matrix3T<double>;

    // Path, transformation, clip and rendering switches: one cairo call each.
    static void newPath(Context_Vel* context);
    static void newSubPath(Context_Vel* context);
    static void closePath(Context_Vel* context);
    static void moveto(Context_Vel* context, const Point& point);
    static void lineto(Context_Vel* context, const Point& point);
    static void rellineto(Context_Vel* context, const Point& offset);
    static void curveto(Context_Vel* context, const Point& c1, const Point& c2, const Point& end);
    static void identityMatrix(Context_Vel* context);
    static void setMatrix(Context_Vel* context, const Matrix& matrix);
    static void translate(Context_Vel* context, double dx, double dy);
    static void scale(Context_Vel* context, double sx, double sy);
    // Radians.
    static void rotate(Context_Vel* context, double angle);
    static void setClip(Context_Vel* context);
    static void resetClip(Context_Vel* context);
    static void setAntialias(Context_Vel* context, bool on);
    static void setTolerance(Context_Vel* context, double tolerance);
    static void strokePath(Context_Vel* context, bool keep);
    static void fillPath(Context_Vel* context, bool keep);
    // Winding when true, even-odd when false.
    static void fillRule(Context_Vel* context, bool winding);

    // Shape builders. Line-string builders take the line strings of the
    // geometry (its parts and rings); polygon builders its polygons and their
    // rings, and switch the fill rule to even-odd after a polygon with holes.
    // P0 the centre, P1 the start, P2 the end direction; kind
    // DrawObjectType_Pie and _Arch close the arc, _Pie through the centre.
    static bool makeArcPath(Context_Vel* context, const Geometry* geometry, int kind);
    static bool makeArcPath(Context_Vel* context, const Point& centre, double radius, double startAngle,
                            double endAngle);
    static bool makeCirclePath(Context_Vel* context, const Point& centre, const double& radius);
    // Around P0 through P1.
    static bool makeCirclePath(Context_Vel* context, const Geometry* geometry);
    // The envelope's ellipse; with a transform, P0 and P2 are the transformed
    // corners of the ellipse's own box, so a line string needs three points.
    static bool makeEllipsePath(Context_Vel* context, const Geometry* geometry, const Matrix& transform);
    // The box of P0 and P1.
    static bool makeRectanglePath(Context_Vel* context, const Geometry* geometry);
    static bool makeRectanglePath(Context_Vel* context, const Extent& extent);
    static bool makeRoundedRectanglePath(Context_Vel* context, const Extent& extent, double radius);
    static bool makePolylinePath(Context_Vel* context, const Geometry* geometry);
    // A line string or ring of three or more points is taken as one ring.
    static bool makePolygonPath(Context_Vel* context, const Geometry* geometry);
    static bool makeBezierPath(Context_Vel* context, const Geometry* geometry);
    static bool makeBezierClosedPath(Context_Vel* context, const Geometry* geometry);
    static bool makeCurvePath(Context_Vel* context, const Geometry* geometry, float tension);
    static bool makeCurveClosedPath(Context_Vel* context, const Geometry* geometry, float tension);
    // The current path, flattened, as a new line string or polygon (the
    // caller releases it with GeometryFactory::destoryGeometry); null when
    // it holds no such shape. The path stays.
    static void flattenPath(Context_Vel* context, Geometry*& result);

    // Lets the object draw itself on the context (its one-context draw);
    // nothing when either is null.
    static void draw(Context_Vel* context, DrawObject* object);

    // Painting with styles. Fill, stroke, hatch and arrow caps in that
    // order; line types are never filled or hatched. The fill rule is
    // winding again afterwards.
    static void drawOnce(Context_Vel* context, const Geometry* geometry, int drawType, GraphicsProperties* style,
                         double scale);
    // caps false: the line becomes the context's stroke; true: the arrow
    // caps are drawn along the geometry.
    static void setLineProperty(Context_Vel* context, LineProperties* line, const Geometry* geometry, double scale,
                                bool caps);
    // False when the fill cannot become the source (a texture that does not
    // load); the source is then unchanged.
    static bool setFillProperty(Context_Vel* context, FillProperties* fill, const Geometry* geometry);
    // Sizes in device units. A join outside 0 to 2 is a mitre.
    static void strokeSimple(Context_Vel* context, const Color& color, double width, int join, double* dashes,
                             int dashCount, double dashOffset, bool keepPath);
    static void fillSimple(Context_Vel* context, const Color& color, bool keepPath);
    static void drawRectangle(Context_Vel* context, const Extent& extent, const Color& fill, const Color& line,
                              double width);
    static void drawPolyline(Context_Vel* context, const Geometry* geometry, const Color& color, double width,
                             int join, double* dashes, int dashCount, double dashOffset);
    // Each polygon on its own.
    static void drawPolygon(Context_Vel* context, const Geometry* geometry, const Color& fill, const Color& line,
                            double width);
    // Against the current path: its inside (testFill), the geometry's outline
    // (testOutlineByGeometry) or a stroke of the tolerance, at least 6 wide.
    static bool pointInObject(Context_Vel* context, Geometry* geometry, const Point& point, double tolerance,
                              bool testFill, bool testOutlineByGeometry);
    // Paints the source through the polygon onto the target; the clip stays.
    static void clipContext(Context_Vel* source, Geometry* polygon, Context_Vel* target);

    // The segments of parallel hatch lines over a box, on a grid fixed to the
    // origin; spacing above 0. At most kMaxHatchLines segments: false (and
    // none) when more would be needed.
    static constexpr std::size_t kMaxHatchLines = 100000;
    struct Segment {
        Point from;
        Point to;
    };
    static bool makeHatchLines(double minX, double minY, double maxX, double maxY, double angle, double spacing,
                               std::vector<Segment>& segments);

    // Labels. A text that is not valid UTF-8 lays out nothing (false).
    static bool makePointLabelPath(Context_Vel* context, const Point* anchor, const char* text,
                                   const LabelProperties* style, Geometry*& box, bool makeBox, bool boxOnly,
                                   double scale, bool pixelUnits, bool subPathPerCharacter);
    // A container tagged local answers false.
    static bool makeLabelPath(Context_Vel* context, const Geometry* boxes, const ConstStringContainer* texts,
                              const LabelProperties* style);
    // P3 the start of the baseline, P3-P2 the width, P3 from P0-P1 the
    // height; a box of fewer than four points answers false.
    static bool makeLabelPath(Context_Vel* context, const LineString* box, const char* text,
                              const LabelProperties* style);
    static void drawLabel(Context_Vel* context, GraphicsProperties* style, const Geometry* box, double scale);
    static void drawTruetypeSymbol(Context_Vel* context, double x, double y, double dx, double dy, double angle,
                                   double size, double height, const Color& color, const char* fontName, int glyph);

    // Images, placed into the target extent moved by (dx, dy) and turned by
    // angle degrees about the moved centre.
    static bool drawImage(Context_Vel* context, const char* pngFile, const Extent& target, double dx, double dy,
                          double angle);
    // ARGB32 premultiplied pixels, rows of cairo's stride; drawn from the
    // caller's buffer.
    static bool drawImage(Context_Vel* context, unsigned char* pixels, int width, int height, const Extent& target,
                          double dx, double dy, double angle, bool mask);
    // The pixels of the transparent colour (and of its near colour on the
    // border) left out; an alpha-0 colour keys nothing.
    static bool drawImage(Context_Vel* context, unsigned char* pixels, int width, int height,
                          const Color& transparent, const Extent& target, double dx, double dy, double angle);
    // Colours row by row from the bottom of the picture.
    static bool drawImage(Context_Vel* context, Color* pixels, int width, int height, const Color& transparent,
                          const Extent& target, double dx, double dy, double angle);
    static void drawBackground(Context_Vel* context, const Color& color);
    static void swapContextBuffer(Context_Vel* from, Context_Vel* to);
    // Copies the rectangle of a device-surface context onto `to` (or onto
    // the surface registered under hdc); nothing from other kinds.
    static void progressRefresh(Context_Vel* from, Context_Vel* to, double x, double y, double width, double height,
                                long hdc);
    static void flushSurface(Context_Vel* context);

    // The near colour of a colour key, whose blends with the transparent
    // surroundings on a stretched image's border are keyed too.
    static Color keyNearColor(const Color& key);
    // Whole pixels of a scratch length: up, unless the fraction is 0.01 or less.
    static int scratchLength(double length);

    DoDrawObject() = delete;
};

// Code-page and Unicode conversions of label texts. The bounded forms
// always terminate within their buffer and answer the length the complete
// conversion needs (terminator not counted).
std::size_t encodeUtf16ToUtf8(const char16_t* text, std::size_t length, char* out, std::size_t size);
// Bytes that start no valid sequence become the Windows-1252 character of
// a byte from 0x80 to 0x9F, else the character of the byte's value.
std::size_t decodeUtf8ToUtf16(const char* text, std::size_t length, char16_t* out, std::size_t size);
// One code point of valid UTF-8 at text; 0 bytes read for an invalid sequence.
std::size_t decodeUtf8Char(const char* text, std::size_t length, char32_t& codePoint);
bool isValidUtf8(const char* text);
std::u16string convertUtf8StringToWide(std::string text);
std::string convertWideStringToUtf8(std::u16string text);
std::u16string convertLocalStringToWide(std::string text);

} // namespace GraphicsKit
} // namespace Vel

#endif
