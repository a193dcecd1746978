/*
 * Draws single glyphs from .ttf files through cairo and FreeType, with one cache per drawing
 * context. A cache owns a FreeType library and a linked list of the faces loaded so far, looked up
 * by file path. Counted holds keep the library alive until the cache and its faces have let go, in
 * whatever order that happens. The maps and the font folder are shared statics without locks, so
 * calls must not overlap between threads.
 */
#include <GraphicsKit/TrueType/TrueTypeFaceCache.h>

#include <GraphicsKit/Context/DrawContext.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>

namespace Vel {
namespace GraphicsKit {

namespace {

// Made on first use, not by a static constructor.
std::map<const Context_Vel*, TrueTypeFaceCache*>*& trueTypeCacheMapSlot()
{
    // A pointer rather than a map, so that lookups can see that nothing was cached without
    // creating it, and releaseAllTrueTypeFaceCaches can reset it for later use.
    static std::map<const Context_Vel*, TrueTypeFaceCache*>* map = nullptr;
    return map;
}

std::map<const Context_Vel*, TrueTypeFaceCache*>& trueTypeCacheMap()
{
    auto*& map = trueTypeCacheMapSlot();
    if (!map)
        map = new std::map<const Context_Vel*, TrueTypeFaceCache*>();
    return *map;
}

std::string*& trueTypeFolderSlot()
{
    static std::string* folder = nullptr;
    return folder;
}

// cairo keeps recently used fonts past the destruction of their face, so a
// FreeType face (and the library it came from) may only go when cairo lets
// go of the face: each face holds the library, and cairo's release of the
// face's user data frees the face and drops that hold.
struct TrueTypeLibraryHold {
    FT_Library library;
    // One for the cache plus one for each loaded face. With two faces it is 3; releasing the cache
    // leaves 2, and the library goes with the last face.
    int holds;
};

std::map<FT_Library, TrueTypeLibraryHold*>& trueTypeLibraryHolds()
{
    // Never deleted, because cairo may release a face late, even while static objects are being
    // destroyed.
    static auto* holds = new std::map<FT_Library, TrueTypeLibraryHold*>();
    return *holds;
}

void trueTypeDropLibrary(FT_Library library)
{
    auto& holds = trueTypeLibraryHolds();
    const auto found = holds.find(library);
    if (found == holds.end())
        return;
    if (--found->second->holds == 0) {
        FT_Done_FreeType(library);
        delete found->second;
        holds.erase(found);
    }
}

struct TrueTypeFaceHold {
    FT_Face face;
    FT_Library library;
};

void trueTypeReleaseFaceHold(void* data)
{
    TrueTypeFaceHold* hold = static_cast<TrueTypeFaceHold*>(data);
    // The face must go before the library hold: FT_Done_FreeType also destroys the library's
    // remaining faces, and freeing one after that would touch dead memory.
    FT_Done_Face(hold->face);
    trueTypeDropLibrary(hold->library);
    delete hold;
}

// cairo identifies user data by the address of the key, not by its content.
const cairo_user_data_key_t kTrueTypeFaceHoldKey = {0};

void trueTypeReleaseCache(TrueTypeFaceCache* cache)
{
    TrueTypeFace* face = cache->faces;
    while (face) {
        TrueTypeFace* next = face->next;
        // Drops only the cache's reference; the FreeType face lives on while cairo still holds the
        // font face.
        cairo_font_face_destroy(face->fontFace);
        delete face;
        face = next;
    }
    trueTypeDropLibrary(cache->library);
    delete cache;
}

} // namespace

int TrueTypeFaceCache::getFaceCount() const
{
    int count = 0;
    for (const TrueTypeFace* face = faces; face; face = face->next)
        ++count;
    return count;
}

void setTrueTypeFontFolder(const char* folder)
{
    std::string*& slot = trueTypeFolderSlot();
    if (!slot)
        slot = new std::string();
    slot->assign(folder ? folder : "");
}

// The reference ends with releaseAllTrueTypeFaceCaches, which deletes the string, so don't keep
// it.
const std::string& getTrueTypeFontFolder()
{
    static const std::string unset;
    const std::string* folder = trueTypeFolderSlot();
    return folder ? *folder : unset;
}

// Returns the context's cache, creating it on first use, or null if the context is null or
// FreeType fails to start. The cache keeps the raw context pointer, so release it before the
// context goes away.
TrueTypeFaceCache* findTrueTypeFaceCache(Context_Vel* context)
{
    if (!context)
        return nullptr;
    auto& map = trueTypeCacheMap();
    const auto found = map.find(context);
    if (found != map.end())
        return found->second;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return nullptr;
    trueTypeLibraryHolds()[library] = new TrueTypeLibraryHold{library, 1};
    TrueTypeFaceCache* cache = new TrueTypeFaceCache{nullptr, library, context};
    map.emplace(context, cache);
    return cache;
}

bool hasTrueTypeFaceCache(const Context_Vel* context)
{
    const auto* map = trueTypeCacheMapSlot();
    return map && map->count(context) != 0;
}

TrueTypeFace* findTrueTypeFace(TrueTypeFaceCache* cache, const char* fontName)
{
    if (!cache || !fontName)
        return nullptr;
    // The full path is the key: folder "fonts" and name "symbols" give "fonts/symbols.ttf". After
    // a folder change the same name loads a new face, while the old one stays in the list.
    const std::string path = getTrueTypeFontFolder() + "/" + fontName + ".ttf";
    for (TrueTypeFace* face = cache->faces; face; face = face->next)
        if (face->path == path)
            return face;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(cache->library, path.c_str(), 0, &ftFace) != 0)
        return nullptr;
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    TrueTypeFaceHold* hold = new TrueTypeFaceHold{ftFace, cache->library};
    if (cairo_font_face_status(fontFace) != CAIRO_STATUS_SUCCESS
        || cairo_font_face_set_user_data(fontFace, &kTrueTypeFaceHoldKey, hold, &trueTypeReleaseFaceHold)
            != CAIRO_STATUS_SUCCESS) {
        // The hold was not attached, so cairo will not free the FreeType face; it is freed here by
        // hand. The library count has not been raised yet and needs no undoing.
        cairo_font_face_destroy(fontFace);
        FT_Done_Face(ftFace);
        delete hold;
        return nullptr;
    }
    ++trueTypeLibraryHolds()[cache->library]->holds;
    TrueTypeFace* entry = new TrueTypeFace{fontFace, ftFace, path, cache->faces};
    cache->faces = entry;
    return entry;
}

// Returns 0 if the glyph was drawn and 1 if not. The cairo state is not saved, so font, matrix and
// source stay changed for the caller.
int drawTrueTypeGlyph(double x, double y, double offsetX, double offsetY, double angle, double size, double height,
                      const Color& color, TrueTypeFaceCache* cache, const char* fontName, int glyphIndex)
{
    // Written as negated comparisons so that NaN is rejected too.
    if (!(size > 0) || !(height > 0) || glyphIndex < 0 || !cache || !cache->context || !cache->context->cairo)
        return 1;
    TrueTypeFace* face = findTrueTypeFace(cache, fontName);
    if (!face)
        return 1;
    cairo_t* cr = cache->context->cairo;
    cairo_set_font_face(cr, face->fontFace);
    cairo_set_font_size(cr, size);
    cairo_glyph_t glyph = {static_cast<unsigned long>(glyphIndex), 0.0, 0.0};
    cairo_text_extents_t ink;
    cairo_glyph_extents(cr, &glyph, 1, &ink);

    // Discards the caller's matrix, so x, y and the offsets count as device coordinates.
    cairo_identity_matrix(cr);
    cairo_translate(cr, x + offsetX, y + offsetY);
    cairo_rotate(cr, angle * M_PI / 180.0);
    // Puts the ink centre on the rotation point, plus half the difference between height and size.
    // Ink 10 wide and 8 high with bearings 1 and -8, size 20 and height 24, gives a shift of (-6,
    // 6); the stretch by 1.2 comes after it.
    cairo_translate(cr, -(ink.width / 2 + ink.x_bearing), -(ink.height / 2 + ink.y_bearing) + (height - size) / 2);
    cairo_scale(cr, 1.0, height / size);
    cairo_glyph_path(cr, &glyph, 1);
    cairo_set_source_rgba(cr, color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
    cairo_fill(cr);
    cairo_new_path(cr);
    return 0;
}

void releaseTrueTypeFaceCache(const Context_Vel* context)
{
    auto* map = trueTypeCacheMapSlot();
    if (!map)
        return;
    const auto found = map->find(context);
    if (found == map->end())
        return;
    trueTypeReleaseCache(found->second);
    map->erase(found);
}

// Also forgets the font folder, which must be set again before further use. Library holds stay,
// since cairo may still have faces that need them.
void releaseAllTrueTypeFaceCaches()
{
    std::string*& folder = trueTypeFolderSlot();
    delete folder;
    folder = nullptr;
    auto*& map = trueTypeCacheMapSlot();
    if (!map)
        return;
    for (auto& entry : *map)
        trueTypeReleaseCache(entry.second);
    delete map;
    map = nullptr;
}

} // namespace GraphicsKit
} // namespace Vel
