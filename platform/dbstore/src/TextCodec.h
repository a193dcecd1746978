#ifndef VEL_DBSTORE_TEXTCODEC_H
#define VEL_DBSTORE_TEXTCODEC_H

#include <StoreCore/Enumerations.h>

#include <string>

namespace Vel {
namespace DbStore {

// Between the UTF-8 the database holds and the code page a store's callers
// use: Encoding_ASCII is the data code page (IO::StringConvert), every other
// encoding is taken as UTF-8.
class TextCodec {
public:
    explicit TextCodec(StoreCore::Encoding encoding = StoreCore::Encoding_UTF8);

    StoreCore::Encoding encoding() const { return m_encoding; }
    // True when texts pass unchanged.
    bool isUtf8() const { return m_utf8; }

    // False when the text has no UTF-8 form (bytes that are no text of the
    // code page).
    bool toUtf8(const char* text, std::string& utf8) const;
    // False when the text has no form in the code page; the UTF-8 text is
    // then given unchanged.
    bool fromUtf8(const char* utf8, std::string& text) const;

    // Wide texts (32-bit wchar_t) and UTF-8.
    static std::string wideToUtf8(const wchar_t* text);
    static std::wstring utf8ToWide(const char* text, size_t length);

private:
    StoreCore::Encoding m_encoding;
    bool m_utf8;
};

} // namespace DbStore
} // namespace Vel

#endif
