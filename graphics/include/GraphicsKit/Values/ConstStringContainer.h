#ifndef VEL_GRAPHICSKIT_VALUES_CONSTSTRINGCONTAINER_H
#define VEL_GRAPHICSKIT_VALUES_CONSTSTRINGCONTAINER_H

#include <GraphicsKit/Enums/StringEnCoding.h>

#include <string>
#include <vector>

namespace Vel {
namespace GraphicsKit {

// An owned list of text lines (the lines of a label) with the code page of
// all of them. Made with create, released with destroy; a new list is empty
// and tagged UTF-8. Indices at or past the count are ignored or answered with
// false or null; a null text stands for the empty text.
class ConstStringContainer {
public:
    static ConstStringContainer* create();
    static void destroy(ConstStringContainer* list);

    ConstStringContainer(const ConstStringContainer& other) = default;
    ConstStringContainer& operator=(const ConstStringContainer& other) = default;
    virtual ~ConstStringContainer();

    int getCount() const { return static_cast<int>(m_strings.size()); }
    // Valid until the list changes.
    const char* getString(int index) const;

    void add(const char* text);
    // Only before an existing string: add appends.
    void insert(int index, const char* text);
    void swap(int i, int j);
    bool remove(int index);
    // Removes the first string equal to the text.
    bool remove(const char* text);
    void clear() { m_strings.clear(); }

    StringEnCoding getStringEnCoding() const { return m_stringEncoding; }
    // Converts nothing.
    void setStringEnCoding(StringEnCoding encoding) { m_stringEncoding = encoding; }

    // Local code page to UTF-8, only on a list tagged StringCode_ASCII, and
    // back, only on a list tagged StringCode_UTF8. When a string does not
    // convert the list and its tag stay as they were and the answer is
    // false; otherwise (also when nothing was to be done) true.
    bool convertAsciiToUTF8();
    bool convertUTF8ToAscii();

    // A new list tagged UTF-8 whose strings are UTF-8: a list tagged local
    // is converted on the way (a string that does not convert is empty).
    ConstStringContainer* clone() const;

protected:
    ConstStringContainer();

private:
    bool convertAll(StringEnCoding from, StringEnCoding to, std::string (*convert)(const char*, bool*));

    std::vector<std::string> m_strings;
    StringEnCoding m_stringEncoding;
};

} // namespace GraphicsKit
} // namespace Vel

#endif
