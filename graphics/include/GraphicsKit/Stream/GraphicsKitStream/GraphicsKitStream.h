#pragma once
// The exported face of drawing document storage: styles as XML elements and
// text files of XML documents. Every operation is static; texts returned are
// new arrays the caller releases with freeString, null standing for the
// empty text. Readers never let bad input end the process: a text that does
// not parse (or nests deeper than outside documents may) writes one line to
// the error log "GraphicsKitError.text" of the working directory and gives
// the empty result.
#include <GraphicsKit/Document/GraphicsKitVector.h>

#include <Geometries/Geometry.h>

#include <string>
#include <vector>

namespace Vel {
namespace GraphicsKit {

class DrawLayer;
class DrawObject;
class FillProperties;
class GraphicsList;
class GraphicsProperties;
class LabelProperties;
class LineProperties;
class PatternProperties;
class ShadowProperties;

class GraphicsKitStream {
public:
    GraphicsKitStream() = delete;

    static LineProperties* loadLinePropertiesFromXML(const char* text);
    static char* saveLinePropertiesToXML(LineProperties* line);
    static FillProperties* loadFillPropertiesFromXML(const char* text);
    static char* saveFillPropertiesToXML(FillProperties* fill);
    // byStoredId: with the pool switch on, a nested line reference names the
    // pooled line carrying that id (true) or the pool position (false).
    // nestedByReference: with the pool switch on, the nested line is a
    // reference element instead of a complete one.
    static PatternProperties* loadPatternPropertiesFromXML(const char* text, bool byStoredId, bool nestedByReference);
    static char* savePatternPropertiesToXML(PatternProperties* pattern, bool nestedByReference);
    static ShadowProperties* loadShadowPropertiesFromXML(const char* text, bool byStoredId, bool nestedByReference);
    static char* saveShadowPropertiesToXML(ShadowProperties* shadow, bool nestedByReference);
    // Fills the target (a label style, else null and the target unchanged),
    // or gives a new label style for a null target.
    static GraphicsProperties* loadLabelPropertiesFromXML(const char* text, GraphicsProperties* target,
                                                          bool byStoredId, bool nestedByReference);
    static char* saveLabelPropertiesToXML(LabelProperties* label, bool nestedByReference);
    // asReference: with the pool switch on, the style itself is a reference
    // to a pooled style (not owned by the caller).
    static GraphicsProperties* loadGraphicsPropertiesFromXML(const char* text, bool asReference, bool byStoredId,
                                                             bool nestedByReference);
    static char* saveGraphicsPropertiesToXML(GraphicsProperties* style, bool asReference, bool nestedByReference);

    static Geometries::Geometry* loadGeometryFromXML(const char* text);
    static char* saveGeometryToXML(Geometries::Geometry* geometry);
    // byStoredId: with the pool switch on, the object's style reference names
    // the pooled style carrying that id (true, after a style block was read)
    // or the pool position (false).
    static DrawObject* loadDrawObjectFromXML(const char* text, bool byStoredId);
    static char* saveDrawObjectToXML(DrawObject* object);
    // Resets every pooled id to -1 and gives the pooled styles of the block
    // the ids of the file.
    static bool loadStylesFromXML(const char* text);
    static char* saveStylesToXML(GraphicsKitVector<GraphicsProperties*>& styles);
    static char* saveDrawObjectPropertyToXML(GraphicsKitVector<DrawObject*>& objects);
    // Appends the document's layers, creating the list when it is null.
    static void loadGraphicsListFromXML(const char* text, GraphicsList*& list);
    // Null for a null list or one without layers.
    static char* saveGraphicsListToXML(GraphicsList* list);
    static void loadFromXML(const char* path, GraphicsList*& list);
    // As saveStreamToXMLFile for the document text; false for a list
    // without layers, no file touched.
    static bool saveToXML(const char* path, GraphicsList* list);

    // The whole file up to its first NUL byte; null for an empty or
    // unreadable file.
    static char* loadStreamFromXMLFile(const char* path);
    // Writes the text as parsed (one element a line, tab indentation, no
    // declaration) under a temporary name beside the target and renames it
    // over the target only once completely written; false when the text is
    // empty, does not parse or the file could not be written, the previous
    // file then kept as it was.
    static bool saveStreamToXMLFile(const char* text, const char* path);

    // SQLite databases: a describing row of the list, the table of layer
    // names and ids, one table a non-empty layer (its style block row with
    // the pool on, then one object text a row). A document is written into
    // a temporary file beside the target in one transaction and renamed over
    // it only when every step succeeded; a layer whose table name would
    // collide with another's (SQLite ignores case) or a describing table's
    // gets "_" and its position appended. Readers open existing files only.
    static bool saveGraphicsListToSqlite(const char* path, GraphicsList* list);
    static void loadGraphicsListFromSqlite(const char* path, GraphicsList*& list);
    static bool saveGraphicsListDescribeToSqlite(const char* path, const char* table, const char* columns,
                                                 const char* insert, GraphicsList* list);
    // A list without layers whose active layer is a placeholder outside its
    // layer list, carrying the stored active id and name: the caller
    // releases both.
    static GraphicsList* loadGraphicsListDescribeFromSqlite(const char* path, const char* table);
    static bool saveDrawLayerDescribeToSqlite(const char* path, const char* table, const char* columns,
                                              const char* insert, GraphicsList* list);
    static std::vector<std::string> loadDrawLayerDescribeFromSqlite(const char* path, const char* table);
    static bool saveDrawLayerToSqlite(const char* path, const char* table, const char* columns, const char* insert,
                                      DrawLayer* layer);
    static DrawLayer* loadDrawLayerFromSqlite(const char* path, const char* table);

    static void freeString(char* text);
};

// The same element texts as standard strings, for the element code of the
// library ("" for null).
namespace StreamElements {
std::string saveLineProperties(const LineProperties* line);
std::string saveFillProperties(const FillProperties* fill);
std::string savePatternProperties(const PatternProperties* pattern, bool nestedByReference);
std::string saveShadowProperties(const ShadowProperties* shadow, bool nestedByReference);
// "" for a style that is no label style.
std::string saveLabelProperties(const GraphicsProperties* style, bool nestedByReference);
std::string saveGraphicsProperties(const GraphicsProperties* style, bool asReference, bool nestedByReference);
std::string saveStyles(const std::vector<GraphicsProperties*>& entries);
std::string saveDrawObjectProperty(const std::vector<DrawObject*>& objects);
std::string saveDrawObject(DrawObject* object);
std::string saveDrawLayer(DrawLayer* layer);
std::string saveGraphicsList(GraphicsList* list);
// With the pool on, a style the object (or a group member) holds outside
// the pool is replaced by its pooled equal, so that references resolve.
void internObjectStyles(DrawObject* object);
// The message and a line end appended to "GraphicsKitError.text".
void writeErrorLog(const std::string& message);
// "<operation>: 字符串不是合法的xml格式！"
std::string parseFailureMessage(const char* operation);
// New array holding the text, null for "".
char* copyToNewString(const std::string& text);
} // namespace StreamElements

} // namespace GraphicsKit
} // namespace Vel
