#pragma once

// Test support of the painting functions: image contexts with antialiasing
// off, the current path as a list of cairo operations, and styles of device
// pixels owned by the test (pool switch off).

#include "../Geometry/GeometryFixture.h"
#include "../RenderCheck.h"
#include "../Styles/StyleTestSupport.h"

#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PatternProperties.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace PaintCheck {

using namespace Vel::GraphicsKit;
using RenderCheck::ContextPtr;

// Opaque ink of the painting tests.
const Color kInk(255, 0, 0, 0);
const Color kRed(255, 255, 0, 0);
const Color kBlue(255, 0, 0, 255);
const Color kGreen(255, 0, 160, 0);

// Pixel-exact drawing: no antialiasing.
inline ContextPtr sharpContext(int width, int height)
{
    ContextPtr context = RenderCheck::imageContext(width, height);
    cairo_set_antialias(context->cairo, CAIRO_ANTIALIAS_NONE);
    return context;
}

struct PathOp {
    cairo_path_data_type_t type;
    std::vector<Vel::Geometries::Point> points;
};

inline std::vector<PathOp> pathOps(Context_Vel* context)
{
    std::vector<PathOp> ops;
    cairo_path_t* path = cairo_copy_path(context->cairo);
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        PathOp op{path->data[i].header.type, {}};
        for (int j = 1; j < path->data[i].header.length; ++j)
            op.points.emplace_back(path->data[i + j].point.x, path->data[i + j].point.y);
        ops.push_back(op);
    }
    cairo_path_destroy(path);
    return ops;
}

inline int opCount(const std::vector<PathOp>& ops, cairo_path_data_type_t type)
{
    int count = 0;
    for (const PathOp& op : ops)
        count += op.type == type ? 1 : 0;
    return count;
}

inline bool inked(Context_Vel* context, int x, int y) { return RenderCheck::pixel(context, x, y).alpha() >= 128; }

// A solid line of the width in pixels.
inline LineProperties* pixelLine(const Color& color, double width)
{
    LineProperties* line = PropertyFactory::createLineProperties();
    line->setUnitType(UintType_Pixel);
    line->setColor(color);
    line->setWidth(width);
    line->setLineJoin(LineJoin_Miter);
    return line;
}

inline SolidFillProperties* solidFill(const Color& color)
{
    SolidFillProperties* fill = PropertyFactory::createSolidFillProperties();
    fill->setColor(color);
    return fill;
}

// A pattern of lines or a grid, its spacing and line in pixels.
inline PatternProperties* pixelPattern(PatternStyle style, double angle, double spacing, const Color& color)
{
    PatternProperties* pattern = PropertyFactory::createPatternProperties();
    pattern->setPatternStyle(style);
    pattern->setAngle(angle);
    pattern->setDistance(spacing);
    pattern->setUnitType(UintType_Pixel);
    pattern->setLineProperties(pixelLine(color, 1.0), true, false);
    return pattern;
}

// A style owning what it is given (any may be null).
inline StyleCheck::OwnedGraphicsPtr<> style(LineProperties* line, FillProperties* fill = nullptr,
                                            PatternProperties* pattern = nullptr)
{
    GraphicsProperties* graphics = PropertyFactory::createGraphicsProperties();
    if (line)
        graphics->setLineProperties(line, true, false);
    if (fill)
        graphics->setFillProperties(fill, true, false);
    if (pattern)
        graphics->setPatternProperties(pattern, true, false);
    return StyleCheck::OwnedGraphicsPtr<>(graphics);
}

// Label tests select "DejaVu Sans" through fontconfig; a configuration
// naming only the copy beside the program pins the family to that file,
// whatever fonts the machine has. Made on the first call, before
// fontconfig starts; false when the font is not there (fonts-dejavu-core).
inline const std::string& pinnedFontFolder()
{
    static std::string folder;
    return folder;
}

inline bool pinnedFontReady()
{
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path fonts = fs::read_symlink("/proc/self/exe").parent_path() / "TrueType";
        if (!fs::exists(fonts / "DejaVuSans.ttf"))
            return false;
        std::string pattern = (fs::temp_directory_path() / "graphics-fonts-XXXXXX").string();
        if (!mkdtemp(&pattern[0]))
            return false;
        const_cast<std::string&>(pinnedFontFolder()) = pattern;
        const std::string conf = pattern + "/fonts.conf";
        std::ofstream out(conf);
        out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>"
            << fonts.string() << "</dir>\n  <cachedir>" << pattern << "/cache</cachedir>\n</fontconfig>\n";
        out.close();
        return out.good() && setenv("FONTCONFIG_FILE", conf.c_str(), 1) == 0;
    }();
    return ready;
}

class PaintFixture : public StyleCheck::StyleFixture {
protected:
    void SetUp() override
    {
        StyleCheck::StyleFixture::SetUp();
        poolOff();
    }
};

} // namespace PaintCheck
