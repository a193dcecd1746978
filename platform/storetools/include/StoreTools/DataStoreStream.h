#ifndef VEL_STORETOOLS_DATASTORESTREAM_H
#define VEL_STORETOOLS_DATASTORESTREAM_H

#include <StoreCore/Enumerations.h>
#include <StoreCore/Variant.h>

namespace Vel {
namespace Geometries {
class Envelope;
}
namespace StoreCore {
class Field;
class SpatialDataStore;
}

namespace StoreTools {

// Values and their texts.
class DataStoreStream {
public:
    // A value of the type holding the number or text: integers are cut
    // toward zero (and held within the type's range), texts are read as
    // numbers, "true"/"1"/"yes" as true, "2020-05-01 10:30:00" or "20200501"
    // as date-times; a number asked for as text gets its shortest text.
    // Types without values (Decimal, Geometry, ...) give an Invalid value.
    static StoreCore::Variant getVariantValue(StoreCore::DataType type, int value);
    static StoreCore::Variant getVariantValue(StoreCore::DataType type, double value);
    static StoreCore::Variant getVariantValue(StoreCore::DataType type, const char* text);

    // A new text of the value, released with freeString; null for an empty
    // value (Invalid, or no text, bytes, date or geometry). Numbers get the
    // shortest text that reads back to the same number, booleans "true" or
    // "false", date-times "2020-05-01 10:30:00", bytes hexadecimal,
    // geometries WKT, wide texts UTF-8. The same value always gives the same
    // text.
    static char* getVariantString(const StoreCore::Variant& value);
    static void freeString(char* text);

    // Opens the store that xml describes (a store element whose
    // ConnectionString and LayerName children name it; a relative
    // connection text is joined to path, the base, and gets ".shp" when it
    // has no extension), or, without xml, the store that path names: a
    // SQLite layer as "<database>.sqlite;<layer>" (any letter case), else a
    // file of the given store type whose layer is its file title. update
    // opens for writing, shared through a connection shared with other
    // callers; encoding is the connection's code page for texts (a
    // shapefile's ".cpg" still decides). The store is a feature layer
    // (StoreCore::DataStore), released with DataStoreImport::
    // releaseDataStoreAndConnection(store, true). Null when nothing opens,
    // with nothing left open.
    static StoreCore::SpatialDataStore* loadDataStoreFromXML(const char* xml, const char* path, bool update,
        bool shared, StoreCore::DatastoreType type, StoreCore::Encoding encoding);

    // Fills envelope from the minx, miny, maxx and maxy attributes of the
    // element named tagName in the XML text (the outermost element of that
    // name, the root included). True when all four are numbers with min not
    // above max; otherwise envelope is left invalid (also for broken XML or
    // text nesting deeper than a mission file may).
    static bool loadBoundingBoxFromXML(const char* xml, Geometries::Envelope& envelope, const char* tagName);
    // One field definition from the XML text of a Field element: its name,
    // type, width and precision, each an attribute or a child element of
    // that name ("name", "type", "width", "precision"). The type is a
    // StoreCore::DataType name without its prefix ("String", "Int32",
    // "Double", ...) or its number; width and precision default to 0. The
    // name is read as UTF-8 and given in the encoding (Encoding_ASCII: the
    // data code page). Null, with the reason in StoreCore::LastError, for a
    // text that is no such element, a missing name, an unknown type or a
    // width or precision that is not a whole number from 0; the caller
    // releases the field with StoreCore::Field::DestroyField.
    static StoreCore::Field* loadFieldFromXML(const char* xml, StoreCore::Encoding encoding);

    DataStoreStream() = delete;
};

} // namespace StoreTools
} // namespace Vel

#endif
