#pragma once

// Reads line symbols, scarp symbols, symbol libraries and symbol geometries
// from XML text, and writes single symbols and geometries as XML text.
//
// A library document has the root "PolylineSymbolStream" holding one
// "PolylineSymbol" element per symbol; the element's "type" attribute names
// the kind ("FeatureLineSymbolType_LineSimple", ...) and "name" the symbol.
// A symbol geometry stands as a "SymbolGeometry" element whose "type"
// attribute names the geometry kind ("GeometryType_Polygon", ...) and which
// holds the kind's element ("Polygon", ...) directly.
//
// The readers parse the text they are given in place and alter it. A text
// that is not well-formed XML makes the reader append one line (its name,
// ": " and a note) to "GraphicsKitError.text" in the working folder and
// return null; any other mismatch gives null quietly. Everything returned
// is new and the caller's: geometries are released with
// GeometryFactory::destoryGeometry, symbols with destroy, libraries with
// FeatureLineSymbolManager::destroy, texts with freeString.
//
// Angles ("RotateTheta", "PointAngle") are degrees in the text and reach the
// setters as v / 180 * 3.14; the writers write v * 180 / 3.14. Numbers are
// written in the shortest form that reads back to the same value.

#include <OrnamentKernel/FeatureLineSymbol/FeatureLineSymbol.h>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace OrnamentKernel {

class FeatureLineSymbolManager;
class LineLocationSymbol;
class LineSymbolGeneration;
class ScarpGeneration;
class ScarpSymbolGeneration;

class PolylineGraphicsKitStream {
public:
    // Root "SymbolGeometry"; null when no geometry results.
    static Geometries::Geometry* loadGeometryFromXML(char* text);
    // A "SymbolGeometry" element; null for a null geometry or a kind without
    // a text (the kinds with z values).
    static char* saveGeometryToXML(const Geometries::Geometry* geometry);

    // Root "PolylineSymbol" of the reader's own kind. A symbol geometry read
    // here is shared by the symbol and its clones, released with the last.
    static LineLocationSymbol* loadFeatureLineSingleSymbolFromXML(char* text);
    // Null unless the symbol's stored kind is the single line kind.
    static char* saveFeatureLineSingleSymbolToXML(const FeatureLineSymbol* symbol);
    static ScarpGeneration* loadFeatureScarpSingleSymbolFromXML(char* text);
    // Null unless the symbol's stored kind is the single scarp kind.
    static char* saveFeatureScarpSingleSymbolToXML(const FeatureLineSymbol* symbol);

    // Groups read their "PolylineSymbol" children of the group's single kind
    // (others are skipped), then their own flags, which reach every child.
    static LineSymbolGeneration* loadFeatureLineGroupSymbolFromXML(char* text);
    static ScarpSymbolGeneration* loadFeatureScarpGroupSymbolFromXML(char* text);

    // Root "PolylineSymbol" of any of the four kinds; null otherwise.
    static FeatureLineSymbol* loadPolylineSymbolFromXML(char* text);
    // Root "PolylineSymbolStream": a library, empty when no symbol was read.
    static FeatureLineSymbolManager* loadFeatureLineSymbolManagerFromXML(char* text);
    // Null when the file cannot be opened (logged), is empty or does not read.
    static FeatureLineSymbolManager* loadPolylineSymbolStreamFromXMLFile(const char* path);
    // Writes a library document holding the one symbol (single line or
    // scarp kind) beside the target under a temporary name and renames it
    // into place; a file it replaces keeps its mode, a new one gets the
    // usual mode. False for a null symbol or path, a kind without a writer,
    // or a failed write (its reason logged); the target is then untouched.
    static bool savePolylineSymbolStreamToXMLFile(const FeatureLineSymbol* symbol, const char* path);

    // Releases a text returned by a writer; null does nothing.
    static void freeString(char* text);
};

} // namespace OrnamentKernel
} // namespace Vel
