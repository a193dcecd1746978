#ifndef VEL_GRAPHICSKIT_TRUETYPE_TRUETYPEFACECACHE_H
#define VEL_GRAPHICSKIT_TRUETYPE_TRUETYPEFACECACHE_H

#include <GraphicsKit/Color.h>

#include <string>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct _cairo_font_face cairo_font_face_t;

namespace Vel {
namespace GraphicsKit {

struct Context_Vel;

// One opened font file of a context.
struct TrueTypeFace {
    cairo_font_face_t* fontFace;
    FT_Face face;
    std::string path;
    TrueTypeFace* next;
};

// The fonts one context has opened, newest first; each file is opened once
// and kept open until the context is released.
struct TrueTypeFaceCache {
    TrueTypeFace* faces;
    FT_Library library;
    Context_Vel* context;

    int getFaceCount() const;
};

// The folder of the symbol fonts, "<name>.ttf" in it; empty until set.
void setTrueTypeFontFolder(const char* folder);
const std::string& getTrueTypeFontFolder();

// The cache of the context, made on first use; null for a null context.
TrueTypeFaceCache* findTrueTypeFaceCache(Context_Vel* context);
// Whether the context has a cache (for the release checks).
bool hasTrueTypeFaceCache(const Context_Vel* context);
// The face of "<font folder>/<fontName>.ttf", opened and kept on first
// use; null when the file does not open (tried again on the next call).
TrueTypeFace* findTrueTypeFace(TrueTypeFaceCache* cache, const char* fontName);

// Draws glyph `glyphIndex` of the font, its ink box centred on
// (x + offsetX, y + offsetY), turned by `angle` degrees, `size` high and
// stretched vertically to `height`. 0 when drawn; 1 when nothing was drawn
// (size or height not above 0, a negative glyph, no cache, no font), the
// context's path and source then untouched.
int drawTrueTypeGlyph(double x, double y, double offsetX, double offsetY, double angle, double size, double height,
                      const Color& color, TrueTypeFaceCache* cache, const char* fontName, int glyphIndex);

// Releases the context's cache, if any: a later context at the same address
// must not draw with faces of the old one.
void releaseTrueTypeFaceCache(const Context_Vel* context);
// Releases every cache and clears the font folder.
void releaseAllTrueTypeFaceCaches();

} // namespace GraphicsKit
} // namespace Vel

#endif
