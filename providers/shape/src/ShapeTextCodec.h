#pragma once

#include <StoreCore/Enumerations.h>

#include <iconv.h>

#include <string>

namespace Vel {
namespace StoreCore {

// The code page of a shapefile's attribute texts. A ".cpg" beside the layer
// names it; a layer in UTF-8 or in the data code page is handed out as it is
// stored (schema encoding 2 or 1), while a layer in any other code page
// (ISO-8859-1, Windows-1250, ...) is decoded to UTF-8 when read and encoded
// back when written, so that its letters are not garbled.
class ShapeTextCodec {
public:
    ShapeTextCodec();
    ~ShapeTextCodec();
    ShapeTextCodec(const ShapeTextCodec&) = delete;
    ShapeTextCodec& operator=(const ShapeTextCodec&) = delete;

    // The iconv name of the code page that the ".cpg" beside the ".shp" path
    // names; "" when there is none or it names nothing. A ".cpg" naming a
    // code page iconv does not know gives "" too, with that name in *unknown
    // (left empty otherwise): its texts cannot be read in any code page the
    // caller could choose instead.
    static std::string readCodePageFile(const std::string& shpPath, std::string* unknown = nullptr);
    // An iconv name for the code page names found in ".cpg" files ("936",
    // "UTF8", "88591", "GBK", ...); "" for an empty or unusable name.
    static std::string canonicalName(const std::string& name);
    static bool isUTF8(const std::string& canonical);
    static bool isDataCodePage(const std::string& canonical);
    // What a new layer's ".cpg" says for texts of the given encoding: UTF-8
    // or the data code page; "" for encodings that name no code page.
    static std::string codePageOfEncoding(Encoding encoding);

    // The schema encoding of a layer whose ".cpg" names canonical, and the
    // decoding it needs: UTF-8 (2) for UTF-8 and foreign code pages, the data
    // code page (1) for that one.
    Encoding useCodePage(const std::string& canonical);
    void reset();

    bool isForeign() const { return !m_foreign.empty(); }
    const std::string& foreignCodePage() const { return m_foreign; }

    // Foreign code page to UTF-8 and back; false when the text does not
    // convert (out is then undefined).
    bool decode(const char* text, std::string& out) const;
    bool encode(const char* text, std::string& out) const;

private:
    static bool convert(iconv_t& channel, const char* to, const char* from, const char* text, std::string& out);

    std::string m_foreign;
    mutable iconv_t m_decoder;
    mutable iconv_t m_encoder;
};

}  // namespace StoreCore
}  // namespace Vel
