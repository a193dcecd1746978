/*
 * Keeps an ordered list of strings together with one encoding tag that holds for the whole list.
 * Editing works by index or by content and ignores indexes out of range. The tag starts as UTF-8
 * and changes only when a conversion of the entire list succeeds, so strings of two encodings are
 * not mixed by converting.
 */
#include <GraphicsKit/Values/ConstStringContainer.h>

#include <GraphicsKit/Values/CodePageText.h>

#include <cstring>
#include <utility>

namespace Vel {
namespace GraphicsKit {

ConstStringContainer::ConstStringContainer() : m_stringEncoding(StringCode_UTF8) {}

ConstStringContainer::~ConstStringContainer() = default;

ConstStringContainer* ConstStringContainer::create() { return new ConstStringContainer(); }

void ConstStringContainer::destroy(ConstStringContainer* list) { delete list; }

const char* ConstStringContainer::getString(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    // The pointer belongs to the stored string and ends when that entry is changed or removed or
    // the list reallocates.
    return m_strings[static_cast<size_t>(index)].c_str();
}

void ConstStringContainer::add(const char* text) { m_strings.emplace_back(text ? text : ""); }

void ConstStringContainer::insert(int index, const char* text)
{
    // The index must name an existing entry: with three strings 0 to 2 are accepted and 3 is not,
    // so appending goes through add().
    if (index < 0 || index >= getCount())
        return;
    m_strings.insert(m_strings.begin() + index, std::string(text ? text : ""));
}

void ConstStringContainer::swap(int i, int j)
{
    if (i < 0 || j < 0 || i >= getCount() || j >= getCount())
        return;
    std::swap(m_strings[static_cast<size_t>(i)], m_strings[static_cast<size_t>(j)]);
}

bool ConstStringContainer::remove(int index)
{
    if (index < 0 || index >= getCount())
        return false;
    m_strings.erase(m_strings.begin() + index);
    return true;
}

bool ConstStringContainer::remove(const char* text)
{
    // Null stands for the empty string, as in add(), and only the first match is removed.
    const char* wanted = text ? text : "";
    const size_t length = strlen(wanted);
    for (auto it = m_strings.begin(); it != m_strings.end(); ++it) {
        if (it->size() == length && memcmp(it->data(), wanted, length) == 0) {
            m_strings.erase(it);
            return true;
        }
    }
    return false;
}

bool ConstStringContainer::convertAll(StringEnCoding from, StringEnCoding to,
                                      std::string (*convert)(const char*, bool*))
{
    // A list not in the source encoding is left alone and still reports success, so converting
    // twice does no harm.
    if (m_stringEncoding != from)
        return true;
    // Results are gathered aside, so a failure at any string leaves both the list and its tag as
    // they were.
    std::vector<std::string> converted;
    converted.reserve(m_strings.size());
    for (const std::string& text : m_strings) {
        bool ok = false;
        converted.push_back(convert(text.c_str(), &ok));
        if (!ok)
            return false;
    }
    m_strings = std::move(converted);
    m_stringEncoding = to;
    return true;
}

bool ConstStringContainer::convertAsciiToUTF8()
{
    return convertAll(StringCode_ASCII, StringCode_UTF8, &convertLocalStringToUtf8);
}

bool ConstStringContainer::convertUTF8ToAscii()
{
    return convertAll(StringCode_UTF8, StringCode_ASCII, &convertUtf8StringToLocal);
}

ConstStringContainer* ConstStringContainer::clone() const
{
    ConstStringContainer* copy = new ConstStringContainer(*this);
    // The copy comes out tagged UTF-8 whatever the original holds; the original keeps its own
    // encoding.
    if (m_stringEncoding == StringCode_ASCII) {
        for (std::string& text : copy->m_strings)
            text = convertLocalStringToUtf8(text.c_str());
    }
    copy->m_stringEncoding = StringCode_UTF8;
    return copy;
}

} // namespace GraphicsKit
} // namespace Vel
