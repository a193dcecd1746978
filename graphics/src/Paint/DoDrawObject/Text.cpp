/*
 * Converts text between UTF-8, UTF-16 and the local code page, and lays out and paints labels
 * through cairo. The converters rest on decodeUtf8Char, which takes one character at a time and
 * reports bad bytes by returning 0. Drawing a label takes two steps that share the cairo context:
 * a path maker selects the font, measures the text and appends glyph outlines to the current path,
 * then drawLabel fills or strokes that path and clears it. The path must therefore be laid before
 * drawLabel runs, with no other drawing between them.
 */
#include <GraphicsKit/Paint/DoDrawObject.h>

#include "PaintState.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/TrueType/TrueTypeFaceCache.h>
#include <GraphicsKit/Values/CodePageText.h>
#include <GraphicsKit/Values/ConstStringContainer.h>

#include <Geometries/GeometryFactory.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace GraphicsKit {

using Geometries::Point;
using GA = Geometry_Algorithm;

namespace {

// True for bytes of the form 10xxxxxx, which in UTF-8 can follow a lead byte but not start a
// character.
bool textContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Windows-1252 for 0x80 to 0x9F; its five unassigned bytes keep their value.
const char16_t kTextCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// Returns the number of bytes read, or 0 for null, empty, cut-off or malformed input, in which
// case codePoint is left as it was. Traced for E2 82 AC: the lead gives 2, the second byte makes
// it 0x82, the third 0x20AC, and 3 is returned.
std::size_t decodeUtf8Char(const char* text, std::size_t length, char32_t& codePoint)
{
    if (!text || length == 0)
        return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    std::size_t count = 0;
    // The range allowed for the second byte. It is narrowed after four lead bytes: E0 and F0 would
    // otherwise admit overlong forms, ED surrogates, and F4 values above 0x10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // Leads C0 and C1 are left out because they could only spell characters below 0x80 in two
    // bytes; they end in the refusing branch, as do stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        count = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        count = 3;
        if (b0 == 0xE0)
            low = 0xA0;
        if (b0 == 0xED)
            high = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        count = 4;
        if (b0 == 0xF0)
            low = 0x90;
        if (b0 == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length test has to come first: it keeps s[1] and the bytes read by the loop inside the
    // input.
    if (length < count || s[1] < low || s[1] > high)
        return 0;
    char32_t value = b0 & (count == 2 ? 0x1F : count == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < count; ++i) {
        if (!textContinuation(s[i]))
            return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    codePoint = value;
    return count;
}

// Walks the string one decoded character at a time up to its terminator. Null is refused, while an
// empty string passes, so callers that need some text test for that themselves.
bool isValidUtf8(const char* text)
{
    if (!text)
        return false;
    std::size_t length = std::char_traits<char>::length(text);
    while (length > 0) {
        char32_t codePoint = 0;
        const std::size_t used = decodeUtf8Char(text, length, codePoint);
        if (used == 0)
            return false;
        text += used;
        length -= used;
    }
    return true;
}

// Returns the number of UTF-16 units the whole text needs, without the terminator, whatever the
// size of out. A null out therefore just measures. A buffer that is too small receives a
// terminated prefix, and a result of size or more tells the caller that text was cut.
std::size_t decodeUtf8ToUtf16(const char* text, std::size_t length, char16_t* out, std::size_t size)
{
    std::size_t needed = 0;
    std::size_t written = 0;
    // Once one character does not fit, nothing more is written. Without this flag a shorter
    // character further on could still slip in after the gap, and the output would no longer be a
    // prefix of the text.
    bool cut = false;
    auto put = [&](const char16_t* units, std::size_t count) {
        // The strict comparison keeps one unit free for the terminator: with a size of 4, at most
        // 3 units are stored. A surrogate pair goes in whole or not at all.
        if (!cut && out && written + count < size) {
            for (std::size_t i = 0; i < count; ++i)
                out[written++] = units[i];
        } else {
            cut = true;
        }
        needed += count;
    };
    std::size_t at = 0;
    while (text && at < length) {
        char32_t cp = 0;
        std::size_t used = decodeUtf8Char(text + at, length - at, cp);
        // A byte that does not decode is taken alone as Windows-1252 text, so decoding goes on and
        // each pass consumes at least one byte. Byte 0x80 becomes 0x20AC through the table, and
        // 0xE9 keeps its value.
        if (used == 0) {
            const unsigned char byte = static_cast<unsigned char>(text[at]);
            cp = byte >= 0x80 && byte <= 0x9F ? kTextCp1252[byte - 0x80] : byte;
            used = 1;
        }
        at += used;
        // Characters above 0xFFFF need two units. For 0x1F600 the remainder is 0xF600: its upper
        // part 0x3D gives 0xD83D and its lower ten bits 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            const char16_t pair[2] = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                                      static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
            put(pair, 2);
        } else {
            const char16_t unit = static_cast<char16_t>(cp);
            put(&unit, 1);
        }
    }
    if (out && size > 0)
        out[written] = 0;
    return needed;
}

// The counterpart of decodeUtf8ToUtf16 with the same contract: it returns the bytes needed without
// the terminator, measures when out is null, and stores a terminated prefix of whole characters
// when the buffer is short.
std::size_t encodeUtf16ToUtf8(const char16_t* text, std::size_t length, char* out, std::size_t size)
{
    std::size_t needed = 0;
    std::size_t written = 0;
    bool cut = false;
    for (std::size_t i = 0; text && i < length; ++i) {
        char32_t cp = text[i];
        // A high surrogate followed by a low one is joined into one character and both units are
        // consumed. The i + 1 test keeps the look-ahead inside the text.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        char bytes[4];
        std::size_t count = 0;
        if (cp < 0x80) {
            bytes[count++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            bytes[count++] = static_cast<char>(0xC0 | (cp >> 6));
            bytes[count++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            bytes[count++] = static_cast<char>(0xE0 | (cp >> 12));
            bytes[count++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            bytes[count++] = static_cast<char>(0xF0 | (cp >> 18));
            bytes[count++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
        if (!cut && out && written + count < size) {
            for (std::size_t b = 0; b < count; ++b)
                out[written++] = bytes[b];
        } else {
            cut = true;
        }
        needed += count;
    }
    if (out && size > 0)
        out[written] = '\0';
    return needed;
}

// Runs the decoder twice, first to measure and then to fill. The extra unit is needed because the
// decoder reserves room for a terminator; with exactly needed units the last character would be
// dropped. The final resize removes that terminator again.
std::u16string convertUtf8StringToWide(std::string text)
{
    const std::size_t needed = decodeUtf8ToUtf16(text.data(), text.size(), nullptr, 0);
    std::u16string out(needed + 1, u'\0');
    decodeUtf8ToUtf16(text.data(), text.size(), &out[0], out.size());
    out.resize(needed);
    return out;
}

// Measures and then fills, with one spare byte for the terminator that encodeUtf16ToUtf8 writes
// and the resize takes off.
std::string convertWideStringToUtf8(std::u16string text)
{
    const std::size_t needed = encodeUtf16ToUtf8(text.data(), text.size(), nullptr, 0);
    std::string out(needed + 1, '\0');
    encodeUtf16ToUtf8(text.data(), text.size(), &out[0], out.size());
    out.resize(needed);
    return out;
}

// Goes through UTF-8, so the local code page is handled in one conversion and the rest is shared
// with convertUtf8StringToWide.
std::u16string convertLocalStringToWide(std::string text)
{
    return convertUtf8StringToWide(convertLocalStringToUtf8(text.c_str()));
}

namespace {

struct TextFont {
    cairo_font_slant_t slant = CAIRO_FONT_SLANT_NORMAL;
    cairo_font_weight_t weight = CAIRO_FONT_WEIGHT_NORMAL;
};

// Maps the style's font style to cairo's slant and weight. A style gets anything but the normal
// face just when its draw property says advanced and the cast confirms the class; unlisted font
// styles also stay normal.
TextFont textFontOf(const LabelProperties* style)
{
    TextFont font;
    const auto* advance = style->getDrawProperty() == DrawProperty_TextAdvance
                              ? dynamic_cast<const LabelAdvanceProperties*>(style)
                              : nullptr;
    if (!advance)
        return font;
    switch (advance->getFontStyle()) {
    case FontStyle_BOLD: font.weight = CAIRO_FONT_WEIGHT_BOLD; break;
    case FontStyle_SLANT_ITALIC: font.slant = CAIRO_FONT_SLANT_ITALIC; break;
    case FontStyle_SLANT_OBLIQUE: font.slant = CAIRO_FONT_SLANT_OBLIQUE; break;
    case FontStyle_SLANT_ITALIC_BOLD:
        font.slant = CAIRO_FONT_SLANT_ITALIC;
        font.weight = CAIRO_FONT_WEIGHT_BOLD;
        break;
    case FontStyle_SLANT_OBLIQUE_BOLD:
        font.slant = CAIRO_FONT_SLANT_OBLIQUE;
        font.weight = CAIRO_FONT_WEIGHT_BOLD;
        break;
    default: break;
    }
    return font;
}

// Selects the style's font at the size; false for a name that is empty or
// does not convert to UTF-8.
bool textSelectFont(Context_Vel* context, const LabelProperties* style, double size)
{
    cairo_t* cr = context->cairo;
    std::string name = style->getFontName();
    // Names in the local code page are converted first, because cairo takes family names as UTF-8.
    if (style->getStringEnCoding() == StringCode_ASCII) {
        bool converted = false;
        name = convertLocalStringToUtf8(style->getFontName(), &converted);
        if (!converted)
            return false;
    }
    if (name.empty() || !isValidUtf8(name.c_str()))
        return false;
    const TextFont font = textFontOf(style);
    // Unhinted outlines and metrics, so that the measured extents are those
    // of the outlines laid out, at any scale.
    cairo_set_font_options(cr, static_cast<cairo_font_options_t*>(Context_Vel_Underground::getFontOptions(context)));
    cairo_select_font_face(cr, name.c_str(), font.slant, font.weight);
    cairo_set_font_size(cr, size);
    // A cairo error stays on the context once it is raised, so this one test covers the three
    // calls above.
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Text worth laying out: not null, not empty and valid UTF-8. Cairo puts its context into an error
// state when it is given invalid UTF-8, so such text is stopped before it gets there.
bool textUsable(const char* text) { return text && *text && isValidUtf8(text); }

// Turning the origin about (px, py) by c.
Point textTurnedOrigin(double px, double py, double c)
{
    return Point(px - px * std::cos(c) + py * std::sin(c), py - px * std::sin(c) - py * std::cos(c));
}

// Applies the shear in the current user space, before the existing transform, as
// cairo_matrix_multiply takes its first matrix first. By cairo's argument order shearX feeds y and
// shearY feeds x: a point (x, y) goes to (x + shearY * y, y + shearX * x).
void textApplyShear(cairo_t* cr, double shearX, double shearY)
{
    cairo_matrix_t shear, current, product;
    cairo_matrix_init(&shear, 1.0, shearX, shearY, 1.0, 0.0, 0.0);
    cairo_get_matrix(cr, &current);
    cairo_matrix_multiply(&product, &shear, &current);
    cairo_set_matrix(cr, &product);
}

} // namespace

// Lays a label out around an anchor point, in steps: measure, place the block by its alignment,
// build the box if asked, then append the glyphs. The box is null after an early failure. It is
// built before the glyphs, so a false caused by the glyph step can still come with a box that the
// caller has to deal with.
bool DoDrawObject::makePointLabelPath(Context_Vel* context, const Point* anchor, const char* text,
                                      const LabelProperties* style, Geometry*& box, bool makeBox, bool boxOnly,
                                      double scale, bool pixelUnits, bool subPathPerCharacter)
{
    box = nullptr;
    cairo_t* cr = paintCairo(context);
    if (!cr || !anchor || !style || !textUsable(text) || !*style->getFontName())
        return false;
    // Turns the style's units into display units, or leaves them alone for pixel units. The scale
    // argument enters the font size alone; offsets and character spacing are multiplied by f
    // without it.
    const double f = pixelUnits ? 1.0 : Context_Vel_Underground::getWorld2Display(style->getUnitType(), true);
    // A label of the advanced kind that is not of the advanced class has none
    // of its fields: it is laid out as a plain label.
    const auto* advance = style->getDrawProperty() == DrawProperty_TextAdvance
                              ? dynamic_cast<const LabelAdvanceProperties*>(style)
                              : nullptr;
    const double toRadians = GA::SGA_M_PI / 180.0;
    double shearX = style->getShearX(), shearY = style->getShearY();
    // A figure other than the regular one replaces the style's own shear on both axes. A left
    // slant, for example, sets shearX to 0.267 and shearY to 0, so a point 10 along x moves 2.67
    // in y.
    if (advance && advance->getFontFigure() != FontFigure_Regular) {
        const double slant = 0.267;
        const FontFigure figure = advance->getFontFigure();
        shearX = figure == FontFigure_LeftSlant ? slant : figure == FontFigure_RightSlant ? -slant : 0.0;
        shearY = figure == FontFigure_LeftShrug ? slant : figure == FontFigure_RightShrug ? -slant : 0.0;
    }
    const double spaceWidth = advance ? advance->getSpaceWidth() : 0.0;
    const double characterAngle = advance ? advance->getCharacterAngle() * toRadians : 0.0;
    const double angle = style->getAngle() * toRadians;
    const double widthScale = style->getWidthScale(), heightScale = style->getHeightScale();

    if (!textSelectFont(context, style, style->getFontSize() * f * scale))
        return false;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    // Cairo's extents cover the ink, so text made of spaces alone has no width and is refused
    // here. This also keeps the cell width below from being zero.
    if (paintRecover(context) || extents.width < GA::SGA_MAXZERO || extents.height < GA::SGA_MAXZERO)
        return false;
    // Bearings run from the text origin to the top left corner of the ink. As y grows downwards,
    // yb is negative for ink that rises above the baseline.
    const double xb = extents.x_bearing * widthScale, yb = extents.y_bearing * heightScale;
    const double h = extents.height * heightScale, W = extents.width * widthScale;
    const double ax = anchor->getX() + style->getOffsetX() * f, ay = anchor->getY() + style->getOffsetY() * f;

    const std::u16string characters = convertUtf8StringToWide(text);
    const double n = static_cast<double>(characters.size());
    double m = 0.0;
    // Characters up to 255 count as half a cell and the others as a full one. With four
    // characters, two of them narrow, and W = 60, a full cell u is 60 / (2 + 1) = 20 and a narrow
    // one takes 10.
    for (char16_t c : characters)
        m += c <= 255 ? 1.0 : 0.0;
    const double u = W / ((n - m) + 0.5 * m);
    // The length of the block along the baseline: the ink plus one gap between neighbouring
    // characters, with none after the last.
    const double L = (n - 1.0) * spaceWidth * f + W;

    // v is the left edge and w the bottom edge of the unturned block. The alignment names the side
    // of the anchor on which the label lies. With the anchor at (100, 50), L = 60 and h = 20,
    // Center gives v = 70 and w = 60, so the block spans 70 to 130 and 40 to 60. An unlisted
    // alignment acts like UpRight.
    double v = ax, w = ay;
    switch (style->getLabelAlignment()) {
    case LabelAlignment_Left: v = ax - L; w = ay + h / 2.0; break;
    case LabelAlignment_Center: v = ax - L / 2.0; w = ay + h / 2.0; break;
    case LabelAlignment_Right: w = ay + h / 2.0; break;
    case LabelAlignment_UpLeft: v = ax - L; break;
    case LabelAlignment_UpCenter: v = ax - L / 2.0; break;
    case LabelAlignment_UpRight: break;
    case LabelAlignment_DownLeft: v = ax - L; w = ay + h; break;
    case LabelAlignment_DownCenter: v = ax - L / 2.0; w = ay + h; break;
    case LabelAlignment_DownRight: w = ay + h; break;
    default: break;
    }

    if (makeBox) {
        Geometries::GeoVectorT<Point> corners;
        // The corners run bottom left, bottom right, top right, top left before the turn.
        if (std::fabs(std::cos(angle)) >= GA::SGA_MAXZERO) {
            corners.push_back(Point(v, w));
            corners.push_back(Point(v + L, w));
            corners.push_back(Point(v + L, w - h));
            corners.push_back(Point(v, w - h));
        } else {
            // Upright, the label stands one cell wide.
            const double e = w + (u - h) / 2.0;
            corners.push_back(Point(v, e));
            corners.push_back(Point(v + L, e));
            corners.push_back(Point(v + L, e - u));
            corners.push_back(Point(v, e - u));
        }
        Geometries::LineString* boxLine = Geometries::GeometryFactory::createLineString(corners);
        // The translations on both sides make the anchor the fixed point of the turn, the same
        // point the glyphs are turned about below.
        const Matrix turn = Matrix::Translation(-ax, -ay) * Matrix::Rotation(2.0 * GA::SGA_M_PI - angle)
                            * Matrix::Translation(ax, ay);
        GA::transformGeometry(turn, boxLine);
        box = boxLine;
        // This is reached just when makeBox is set; boxOnly without makeBox still lays the glyphs.
        if (boxOnly)
            return true;
    }

    const double ox = v - ax - xb, oy = w - ay - yb - h;
    const double I = ox * std::cos(angle) - oy * std::sin(angle);
    const double E = ox * std::sin(angle) + oy * std::cos(angle);
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);

    // Without turned or sheared characters and without extra gaps, the string can go to cairo in
    // one piece and keeps the font's own advances. Spacing does not matter for a single character,
    // which has no neighbour.
    const bool wholeString =
        characterAngle == 0.0 && shearX == 0.0 && shearY == 0.0 && (spaceWidth == 0.0 || characters.size() < 2);
    if (wholeString) {
        // Cairo applies the latest transform to the points first, so the glyphs are scaled, then
        // rotated, then moved. Another order would scale along the turned axes.
        cairo_translate(cr, ax + I, ay + E);
        if (angle != 0.0)
            cairo_rotate(cr, angle);
        cairo_scale(cr, widthScale, heightScale);
        cairo_move_to(cr, 0.0, 0.0);
        cairo_text_path(cr, text);
        return !paintRecover(context);
    }

    // How far the ink reaches below the baseline after scaling.
    const double hPrime = extents.height * heightScale + yb;
    double J = ax;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char16_t c = characters[i];
        if (i > 0) {
            if (subPathPerCharacter)
                cairo_new_sub_path(cr);
            // The step depends on the character before, not on the current one. With u = 20, no
            // spacing and a narrow character before a wide one, the first three characters start
            // at ax, ax + 10 and ax + 30.
            J += (characters[i - 1] <= 255 ? u / 2.0 : u) + spaceWidth * f;
        }
        // Characters are placed from the same starting matrix; otherwise the moves, turns and
        // scales of earlier ones would add up.
        cairo_set_matrix(cr, &saved);
        if (angle != 0.0) {
            cairo_translate(cr, ax + (J - ax) * std::cos(angle) + I, ay + (J - ax) * std::sin(angle) + E);
            cairo_rotate(cr, angle);
        } else {
            cairo_translate(cr, J + I, ay + E);
        }
        if (characterAngle != 0.0) {
            // Narrow characters and the two full-width parentheses get a quarter turn on top of
            // the character angle.
            const bool upright = c <= 255 || c == 0xFF08 || c == 0xFF09;
            const double turn = upright ? characterAngle + GA::SGA_M_PI / 2.0 : characterAngle;
            const Point centre = textTurnedOrigin(u / 2.0, -h / 2.0, turn);
            const Point base = textTurnedOrigin(xb, hPrime, turn);
            // The move has to come before the rotation. Cairo keeps the current point in device
            // space, so the start stays put while the rotation, shear and scale that follow change
            // the glyph's shape and direction alone.
            cairo_move_to(cr, centre.getX() + base.getX(), centre.getY() + base.getY());
            cairo_rotate(cr, turn);
        } else {
            cairo_move_to(cr, 0.0, 0.0);
        }
        textApplyShear(cr, shearX, shearY);
        cairo_scale(cr, widthScale, heightScale);
        cairo_text_path(cr, convertWideStringToUtf8(std::u16string(1, c)).c_str());
    }
    return !paintRecover(context);
}

// Stretches the text to fill a four-cornered box. Points 0 and 1 form the top edge, and points 3
// and 2 the bottom edge, on which the ink stands. The font size affects the measuring but not the
// drawn size, since the extents are scaled to the box: ink 50 wide in a box 100 wide gives sx = 2.
bool DoDrawObject::makeLabelPath(Context_Vel* context, const LineString* box, const char* text,
                                 const LabelProperties* style)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !box || !style || !textUsable(text) || !*style->getFontName() || box->getPointsCount() < 4)
        return false;
    const Point& p0 = box->getPoint(0);
    const Point& p1 = box->getPoint(1);
    const Point& p2 = box->getPoint(2);
    const Point& p3 = box->getPoint(3);
    const double boxWidth = GA::cacPtDist(p3, p2, true);
    const double boxHeight = GA::cacPtDistToLine(p0, p1, p3, true, true);
    if (boxWidth < GA::SGA_MAXZERO || boxHeight < GA::SGA_MAXZERO)
        return false;
    if (!textSelectFont(context, style,
                        style->getFontSize() * Context_Vel_Underground::getWorld2Display(style->getUnitType(), true)))
        return false;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    if (paintRecover(context) || extents.width < GA::SGA_MAXZERO || extents.height < GA::SGA_MAXZERO)
        return false;
    const double sx = boxWidth / extents.width, sy = boxHeight / extents.height;
    // A scale of almost zero would leave cairo with a matrix it cannot invert, which is an error
    // for the context.
    if (sx < GA::SGA_MAXZERO || sy < GA::SGA_MAXZERO)
        return false;
    const double a = GA::cacOrientationAngle(p0, p1);
    // k is how far the left side departs from a right angle with the top edge, 0 for a rectangle.
    // With a = 0 and the side from p0 to p3 at 135 degrees, k is 45 degrees, H is 1 and the shear
    // of -H moves a point 10 above the baseline 10 to the right. An exact quarter turn counts as
    // no lean, as its tangent is unbounded.
    double k = GA::cacOrientationAngle(p0, p3) - (GA::SGA_M_PI / 2.0 + a);
    if (k == GA::SGA_M_PI / 2.0)
        k = 0.0;
    const double H = std::tan(k);
    const double y0 = p3.getY() - (extents.y_bearing + extents.height) * sy;
    const Point baseStart(p3.getX() - extents.x_bearing * sx, y0);
    const double P = GA::cacPtDistToLine(p0, p1, baseStart, true, true);
    // Starts the ink at the left side, then adds what the leaning side has shifted by at the
    // height of the baseline.
    const double I = -(extents.x_bearing * sx) + (boxHeight - P) * H;
    const double dy = y0 - p3.getY();
    cairo_translate(cr, p3.getX() + I * std::cos(a) - dy * std::sin(a), p3.getY() + I * std::sin(a) + dy * std::cos(a));
    cairo_rotate(cr, a);
    textApplyShear(cr, 0.0, -H);
    cairo_scale(cr, sx, sy);
    cairo_move_to(cr, 0.0, 0.0);
    cairo_text_path(cr, text);
    // The outlines were stored in device space when they were appended, so resetting the matrix
    // does not move them.
    cairo_identity_matrix(cr);
    return !paintRecover(context);
}

// Pairs line i with text i and ignores whatever is left over in the longer list. The texts must
// not be in the local code page, as they are passed on without conversion. True means that at
// least one label was laid.
bool DoDrawObject::makeLabelPath(Context_Vel* context, const Geometry* boxes, const ConstStringContainer* texts,
                                 const LabelProperties* style)
{
    if (!paintCairo(context) || !boxes || !texts || texts->getStringEnCoding() == StringCode_ASCII)
        return false;
    Geometries::GeoVectorT<const LineString*> lines;
    GA::geometry2LineStringAryConst(boxes, lines);
    const std::size_t count = std::min<std::size_t>(lines.size(), static_cast<std::size_t>(texts->getCount()));
    bool any = false;
    bool first = true;
    for (std::size_t i = 0; i < count; ++i) {
        const char* text = texts->getString(static_cast<int>(i));
        if (!lines[i] || !text)
            continue;
        if (!first)
            cairo_new_sub_path(context->cairo);
        first = false;
        // The call stands before the || on purpose: with the operands swapped, the first success
        // would keep the remaining labels from being laid.
        any = makeLabelPath(context, lines[i], text, style) || any;
    }
    return any;
}

// Paints the glyphs in the current path. A plain label is filled or, if hollow, stroked with a
// thin line. An advanced label goes through fill, outline and background in that order, and the
// path has to survive until the last of these steps that applies. The box matters just for the
// background.
void DoDrawObject::drawLabel(Context_Vel* context, GraphicsProperties* style, const Geometry* box, double scale)
{
    cairo_t* cr = paintCairo(context);
    if (!cr || !style)
        return;
    const DrawProperty kind = style->getDrawProperty();
    const auto* label = kind == DrawProperty_Text || kind == DrawProperty_TextAdvance
                            ? dynamic_cast<const LabelProperties*>(style)
                            : nullptr;
    if (!label)
        return;
    const auto* advance = kind == DrawProperty_TextAdvance ? dynamic_cast<const LabelAdvanceProperties*>(style) : nullptr;
    const double hollowWidth = scale * 0.1;
    const Color& color = label->getFontColor();
    if (!advance) {
        if (!label->getHollow())
            fillSimple(context, color, false);
        else if (hollowWidth != 0.0 && color.alpha() != 0)
            strokeSimple(context, color, hollowWidth, LineJoin_Round, nullptr, 0, 0.0, false);
        cairo_new_path(cr);
        return;
    }
    // An outline needs line properties as well as the flag; without them a hollow label falls back
    // to the thin stroke.
    const bool outline = advance->getOutline() && style->getLineProperties();
    const bool back = advance->getBackRect();
    if (!label->getHollow())
        fillSimple(context, color, outline || back);
    if (outline) {
        setLineProperty(context, style->getLineProperties(), nullptr, scale, false);
        // The background reuses the glyph outlines, so the stroke may consume the path just when
        // no background follows.
        back ? cairo_stroke_preserve(cr) : cairo_stroke(cr);
        if (!back)
            return;
    } else if (label->getHollow()) {
        strokeSimple(context, color, hollowWidth, LineJoin_Round, nullptr, 0, 0.0, back);
    }
    // The type is tested before the cast, and fewer than three points enclose no area to fill.
    const bool boxRing = box
                         && (box->getGeometryType() == Geometries::GeometryType_LineString
                             || box->getGeometryType() == Geometries::GeometryType_LinearRing)
                         && static_cast<const LineString*>(box)->getPointsCount() > 2;
    if (back && boxRing && style->getFillProperties()) {
        // Laying the glyphs may have left a transform on the context, while the box is already in
        // its final coordinates.
        cairo_identity_matrix(cr);
        makePolygonPath(context, box);
        // Even-odd keeps the glyphs open inside the background.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        if (setFillProperty(context, style->getFillProperties(), box))
            cairo_fill(context->cairo);
        // Winding is cairo's default rule and is put back for later fills on this context.
        cairo_set_fill_rule(context->cairo, CAIRO_FILL_RULE_WINDING);
    }
    cairo_new_path(context->cairo);
}

// Draws a glyph by its number through the face cache kept for this context, not through cairo's
// text calls. Nothing happens without a usable cairo context.
void DoDrawObject::drawTruetypeSymbol(Context_Vel* context, double x, double y, double dx, double dy, double angle,
                                      double size, double height, const Color& color, const char* fontName, int glyph)
{
    if (!paintCairo(context))
        return;
    drawTrueTypeGlyph(x, y, dx, dy, angle, size, height, color, findTrueTypeFaceCache(context), fontName, glyph);
}

} // namespace GraphicsKit
} // namespace Vel
