/*
 * Converts lists of integer ids to and from comma-separated text, wraps that text in a
 * length-prefixed blob, and cuts it into pieces that fit columns of limited width. It also derives
 * layer connection strings, path separators and the column names the lists use. The functions keep
 * no state between calls, so they can be used in any order. Writing goes from ids to text, then to
 * a blob or to split pieces; reading goes back through the blob decoder and the list parser.
 */
#include <OverlayOps/TopologyStoreFormat.h>

#include <StoreCore/GeometriesStream.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Vel {
namespace OverlayOps {

using StoreCore::DatastoreType;

// No suffix here is the tail of another, so a layer name can match at most one of the five by its
// ending.
const char* const TopologyStoreFormat::NodeSuffix = "_node_vel";
const char* const TopologyStoreFormat::ArcSuffix = "_arc_vel";
const char* const TopologyStoreFormat::NetPolygonSuffix = "_netPolygon_vel";
const char* const TopologyStoreFormat::IslandPolygonSuffix = "_islandPolygon_vel";
const char* const TopologyStoreFormat::SimpleNodeSuffix = "_simpleNode_vel";

// A type that is not listed counts as a non-folder store, and layerPathSeparator then gives it "."
// instead of "/".
bool TopologyStoreFormat::isFolderStore(DatastoreType type)
{
    switch (type) {
    case StoreCore::DatastoreType_SHP_FDO:
    case StoreCore::DatastoreType_KML_FDO:
    case StoreCore::DatastoreType_OGR_FDO:
    case StoreCore::DatastoreType_GDAL_FDO:
    case StoreCore::DatastoreType_SHP_OGR:
    case StoreCore::DatastoreType_MapInfo_OGR:
    case StoreCore::DatastoreType_File_GDAL:
    case StoreCore::DatastoreType_SHP:
        return true;
    default:
        return false;
    }
}

const char* TopologyStoreFormat::layerPathSeparator(DatastoreType type)
{
    return isFolderStore(type) ? "/" : ".";
}

// Swaps the file name in a file connection for the layer name and keeps folder and extension:
// "/data/a.shp" with "roads" gives "/data/roads.shp". A database connection comes back unchanged.
std::string TopologyStoreFormat::composeLayerConnection(const char* connection, const char* layerName, bool database)
{
    const std::string text = connection != nullptr ? connection : "";
    if (database)
        return text;
    // Paths written on Windows keep their backslashes; either separator ends
    // the folder part.
    const std::size_t slash = text.find_last_of("/\\");
    // Without both a folder and an extension there is nothing to build from, and the result is
    // empty. A dot before the last slash belongs to a folder name, as in "/v1.2/data", so it does
    // not count as an extension.
    if (slash == std::string::npos)
        return std::string();
    const std::size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || dot < slash)
        return std::string();
    return text.substr(0, slash) + "/" + (layerName != nullptr ? layerName : "") + text.substr(dot);
}

std::string TopologyStoreFormat::formatIdList(const int* values, std::size_t count)
{
    std::string text;
    // Room for about five characters and a comma per id; longer ids only make the string grow.
    text.reserve(count * 6);
    char digits[16];
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        // Written by hand: a stream per list costs more than the list.
        unsigned int magnitude = values[i] < 0 ? 0u - static_cast<unsigned int>(values[i])
                                               : static_cast<unsigned int>(values[i]);
        int length = 0;
        // Digits come out lowest first, so 120 is stored as 0, 2, 1 and then copied backwards. The
        // do loop runs at least once, which is what writes "0" for zero. Unsigned magnitude lets
        // INT_MIN through, since its positive value does not fit an int.
        do {
            digits[length++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (values[i] < 0)
            text += '-';
        while (length > 0)
            text += digits[--length];
    }
    return text;
}

std::string TopologyStoreFormat::formatIdList(const std::vector<int>& values)
{
    return formatIdList(values.data(), values.size());
}

// Layout is a 4-byte count, the text, then a NUL. The count includes the NUL: "1,2" gives 8 bytes
// with a count of 4. Empty text gives an empty blob with no header, which decodeIdListBlob reads
// back as empty text.
std::vector<unsigned char> TopologyStoreFormat::encodeIdListBlob(const std::string& text)
{
    std::vector<unsigned char> blob;
    if (text.empty())
        return blob;
    blob.resize(text.size() + 5);
    StoreCore::GeometriesStream::velExportU32(blob.data(), static_cast<unsigned int>(text.size() + 1), 1,
                                              StoreCore::GeometriesStream::velEndianArch());
    std::memcpy(blob.data() + 4, text.data(), text.size());
    blob.back() = 0;
    return blob;
}

// Accepts an optional minus and decimal digits only; a plus sign, a space, a lone "-" or empty
// input fails. The output value is written only on success.
bool TopologyStoreFormat::parseId(const char* begin, const char* end, int& value)
{
    const char* p = begin;
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    if (p == end)
        return false;
    long long magnitude = 0;
    for (; p != end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        magnitude = magnitude * 10 + (*p - '0');
        // Checking after each digit keeps the long long from overflowing on long input. The limit
        // is one above INT_MAX so that -2147483648 passes; the range check after the loop refuses
        // the same magnitude without a minus.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

bool TopologyStoreFormat::parseId(const char* text, int& value)
{
    return text != nullptr && parseId(text, text + std::strlen(text), value);
}

// Appends to values without clearing it, and numbers read before a bad one stay there when it
// returns false. Null or empty text is a valid empty list.
bool TopologyStoreFormat::parseIdList(const char* text, std::vector<int>& values)
{
    if (text == nullptr || *text == '\0')
        return true;
    // One pass over the text: each number is read where it stands, with
    // the rules of parseId, and must end at a comma or the end.
    const char* p = text;
    for (;;) {
        const bool negative = *p == '-';
        if (negative)
            ++p;
        if (*p < '0' || *p > '9')
            return false;
        long long magnitude = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            magnitude = magnitude * 10 + (*p - '0');
            if (magnitude > static_cast<long long>(INT_MAX) + 1)
                return false;
        }
        const long long signedValue = negative ? -magnitude : magnitude;
        // No lower bound is needed, because the magnitude is capped at INT_MAX + 1 and its
        // negative is exactly INT_MIN.
        if (signedValue > INT_MAX || (*p != '\0' && *p != ','))
            return false;
        values.push_back(static_cast<int>(signedValue));
        // Steps over the comma, so the next round must find a number: "5," fails at the digit
        // check.
        if (*p++ == '\0')
            return true;
    }
}

// Null or zero length is an empty list and succeeds, while one to three bytes cannot hold the
// count and fail.
bool TopologyStoreFormat::decodeIdListBlob(const unsigned char* bytes, std::uint64_t length, std::string& text)
{
    text.clear();
    if (bytes == nullptr || length == 0)
        return true;
    if (length < 4)
        return false;
    // The count is not trusted: the text ends at its NUL or at the last byte.
    const char* begin = reinterpret_cast<const char*>(bytes + 4);
    const std::size_t available = static_cast<std::size_t>(length - 4);
    const void* nul = std::memchr(begin, '\0', available);
    text.assign(begin, nul != nullptr ? static_cast<const char*>(nul) - begin : available);
    return true;
}

// Several lists share a column name, so the name alone does not tell which list a column holds. An
// unknown value gives an empty string, not null.
const char* TopologyStoreFormat::listFieldName(ListField field)
{
    switch (field) {
    case List_NodeArcs:
    case List_NetPolygonArcs:
    case List_IslandArcs:
        return "VL_ARCLIST";
    case List_ArcCommon:
    case List_SimpleNodeCommon:
        return "VL_COMID";
    case List_ArcLink:
        return "VL_LNKID";
    case List_ArcSharedName:
        return "VL_SNAMEID";
    case List_NetPolygonIslands:
        return "VL_ISLLIST";
    default:
        return "";
    }
}

std::string TopologyStoreFormat::overflowFieldName(const char* listField, int index)
{
    // dBASE column names hold 10 characters.
    const std::string number = std::to_string(index);
    const std::string base = listField != nullptr ? listField : "";
    // The base is cut to leave room for the underscore and number: "VL_ARCLIST" becomes
    // "VL_ARCLI_1" for index 1 and "VL_ARCL_12" for index 12.
    const std::size_t room = number.size() + 1 < 10 ? 10 - number.size() - 1 : 0;
    return base.substr(0, room) + "_" + number;
}

// Inverse of overflowFieldName; 0 means the name is not an overflow column of this list, so valid
// indexes start at 1.
int TopologyStoreFormat::overflowFieldIndex(const char* name, const char* listField)
{
    if (name == nullptr || listField == nullptr)
        return 0;
    const char* underscore = std::strrchr(name, '_');
    if (underscore == nullptr || underscore[1] < '1' || underscore[1] > '9')
        return 0;
    int index = 0;
    for (const char* p = underscore + 1; *p != '\0'; ++p) {
        // The cap is tested before multiplying, so index cannot overflow an int.
        if (*p < '0' || *p > '9' || index > 100000)
            return 0;
        index = index * 10 + (*p - '0');
    }
    // Rebuilding the name checks the shortened base too: "VL_ARCLI_1" matches "VL_ARCLIST", but
    // "VL_ARCLIST_1" does not. Letter case is ignored.
    return strcasecmp(overflowFieldName(listField, index).c_str(), name) == 0 ? index : 0;
}

namespace {

// The end of the piece that starts at start: the end of the text when the
// rest fits width, else the last comma that leaves at most width characters
// before it; npos when one number alone is longer than width.
std::size_t pieceEnd(const std::string& text, std::size_t start, std::size_t width)
{
    if (text.size() - start <= width)
        return text.size();
    // The search starts at start + width because a comma there still leaves width characters
    // before it. In "12,345,6", width 6 cuts after "12,345" and width 5 after "12". A comma at or
    // before start would give an empty piece or belong to an earlier cut, so it counts as no fit.
    const std::size_t comma = width == 0 ? std::string::npos : text.rfind(',', start + width);
    return comma == std::string::npos || comma <= start ? std::string::npos : comma;
}

} // namespace

// Empty text gives one empty piece. On failure, pieces keeps what was cut so far.
bool TopologyStoreFormat::splitIdListText(const std::string& text, std::size_t width, std::vector<std::string>& pieces)
{
    pieces.clear();
    for (std::size_t start = 0;;) {
        const std::size_t end = pieceEnd(text, start, width);
        if (end == std::string::npos)
            return false;
        pieces.push_back(text.substr(start, end - start));
        if (end == text.size())
            return true;
        start = end + 1;
    }
}

// Must cut exactly as splitIdListText does for a single width, so that the count equals its number
// of pieces; hence both use pieceEnd. 0 means some number does not fit, and empty text still needs
// one column.
std::size_t TopologyStoreFormat::idListColumnCount(const std::string& text, std::size_t width)
{
    for (std::size_t start = 0, count = 1;; ++count) {
        const std::size_t end = pieceEnd(text, start, width);
        if (end == std::string::npos)
            return 0;
        if (end == text.size())
            return count;
        start = end + 1;
    }
}

// Fills columns in order, each with its own width, and gives one piece per column; columns after
// the end of the text stay empty. With widths 6 and 3, "12,345,6" becomes "12,345" and "6".
bool TopologyStoreFormat::splitIdListText(const std::string& text, const std::vector<int>& widths,
                                          std::vector<std::string>& pieces)
{
    pieces.assign(widths.size(), std::string());
    std::size_t start = 0;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        // A width of zero or less holds no text. A column too narrow for the next number fails the
        // whole split, even if a later one is wider.
        const std::size_t end = pieceEnd(text, start, widths[k] > 0 ? static_cast<std::size_t>(widths[k]) : 0);
        if (end == std::string::npos)
            return false;
        pieces[k] = text.substr(start, end - start);
        if (end == text.size())
            return true;
        start = end + 1;
    }
    // The columns ran out before the text did; with no columns at all, even empty text ends here.
    return false;
}

} // namespace OverlayOps
} // namespace Vel
