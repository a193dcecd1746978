/*
 * Reads a level tree and, on request, its proximity pairs from an XML file, answers lookups
 * between LevelIDs, nodes and position codes, and writes the tree back as XML. The path has to be
 * set before the read, which drops the former content, checks nesting and encoding, parses in
 * place and builds the nodes together with two maps, LevelID to node and node to LevelID. The
 * getters work on those maps and on the code kept in a node's info, so pointers they return last
 * until the next read or reset. A failed read or write returns false with its reason in m_error.
 */
#include <RefineKernel/LandUse/LevelTreeProcessor.h>

#include <IO/FileReplace.h>
#include <IO/StringConvert.h>
#include <IO/XmlNesting.h>

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>

namespace Vel {
namespace RefineKernel {

namespace {

using XmlNode = rapidxml::xml_node<char>;
using XmlDocument = rapidxml::xml_document<char>;
using LevelNode = LevelTreeProcessor::LevelNode;

// Says "the file does not exist"; the two texts below say that the string is not legal XML.
constexpr const char* kFileMissing = "文件不存在！";
constexpr const char* kNotXml = "字符串不是合法的xml格式！！";
constexpr const char* kWrittenNotXml = "saveContentToXMLFile: 字符串不是合法的xml格式！";

// Fetched by index through constants such as kTrees and kLevelID, so the order here and the values
// of those constants must agree.
constexpr const char* kDefaultNames[] = {"BranchTrees", "BranchTree", "Level", "treeName", "treeID", "LevelName",
    "LevelID", "ProximityTree", "LevelProximity"};

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(const unsigned char* p, std::size_t size)
{
    const unsigned char* end = p + size;
    while (p < end) {
        const unsigned char c = *p;
        std::size_t length;
        // Range allowed for the second byte. It narrows for a few lead bytes and is the plain
        // continuation range 80 to BF otherwise; later bytes are tested against the plain range.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // After E0 a second byte below A0 would be an overlong form (E0 80 80), and after ED
            // one above 9F would be a surrogate (ED A0 80).
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // After F0 a second byte below 90 is overlong; after F4 one above 8F lies past
            // U+10FFFF.
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test has to come first: it keeps p[1] and the loop below inside the buffer
        // when a sequence is cut off at the end.
        if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high)
            return false;
        for (std::size_t i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += length;
    }
    return true;
}

bool nameIs(const XmlNode* node, const std::string& name)
{
    // An exact, case-sensitive match. Comparing the sizes first keeps memcmp within both names,
    // which are taken by length and not by terminator.
    return node->type() == rapidxml::node_element && node->name_size() == name.size() &&
           std::memcmp(node->name(), name.data(), name.size()) == 0;
}

// Tests the given node itself before moving on, so both helpers below pass a node that is already
// one step ahead. Null goes in and comes out as null, which ends their loops.
const XmlNode* nextElementNamed(const XmlNode* node, const std::string& name)
{
    while (node != nullptr && !nameIs(node, name))
        node = node->next_sibling();
    return node;
}

const XmlNode* firstChildNamed(const XmlNode* parent, const std::string& name)
{
    return nextElementNamed(parent->first_node(), name);
}

const XmlNode* nextSiblingNamed(const XmlNode* node, const std::string& name)
{
    return nextElementNamed(node->next_sibling(), name);
}

// Attribute values in UTF-8, converted from the data code page when the
// document is in it. A value that does not convert marks the read failed.
class AttributeText {
public:
    explicit AttributeText(bool fromDataCodePage) : m_convert(fromDataCodePage) {}

    std::string operator()(const XmlNode* element, const std::string& name)
    {
        // A missing attribute and an empty one both come back as an empty string, so callers can't
        // tell them apart.
        const rapidxml::xml_attribute<char>* attribute = element->first_attribute(name.data(), name.size());
        if (attribute == nullptr || attribute->value_size() == 0)
            return std::string();
        // A character reference to NUL ends the value, as it ends the text
        // handed on through the C-string getters.
        if (!m_convert)
            return std::string(attribute->value(), strnlen(attribute->value(), attribute->value_size()));
        // Takes a C string: this relies on the terminator that the in-place parse writes behind
        // the value, and so on the parse flags leaving terminators on.
        char* converted = IO::StringConvert::convertAscii_To_UTF8(attribute->value());
        if (converted == nullptr) {
            // Keeps the first value that failed, for the error message. An empty m_failed can
            // stand for "no failure" because empty values returned earlier. The caller goes on
            // reading and asks failed() at the end.
            if (m_failed.empty())
                m_failed = std::string(attribute->value(), attribute->value_size());
            return std::string();
        }
        std::string text(converted);
        IO::StringConvert::freeString(converted);
        return text;
    }

    bool failed() const { return !m_failed.empty(); }
    const std::string& failedValue() const { return m_failed; }

private:
    bool m_convert;
    std::string m_failed;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The tree ID text: the leading decimal integer as a signed 32-bit value,
// a negative one as the unsigned 64-bit text of its sign extension; 0 when
// the text does not start with a number. That unsigned text (what the
// writer writes for a negative ID) reads back as the negative value; other
// values beyond the 32-bit range are clamped to it.
std::string treeIdText(const std::string& text)
{
    // Examples: " 12ab" gives "12", "abc" gives "0", "3000000000" is clamped to "2147483647", and
    // "-5" gives "18446744073709551611", which read again gives the same text.
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    constexpr unsigned long long kMax = ~0ULL;
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests whether magnitude * 10 + digit would pass kMax before computing it. Once set,
        // overflow stays set and magnitude stays at kMax, while the loop still runs over the
        // remaining digits.
        overflow = overflow || magnitude > (kMax - digit) / 10;
        magnitude = overflow ? kMax : magnitude * 10 + digit;
    }
    // Signed 32-bit limits held in 64 bits. Cast to unsigned, kLow is 18446744071562067968, the
    // smallest text taken as a sign-extended negative value.
    constexpr long long kLow = -(1LL << 31);
    constexpr long long kHigh = (1LL << 31) - 1;
    long long value;
    // The overflow test in the middle case matters: a number too long for 64 bits sits at kMax,
    // which would otherwise pass for the sign extension of -1 instead of being clamped to kHigh.
    if (negative)
        value = magnitude > static_cast<unsigned long long>(-kLow) ? kLow : -static_cast<long long>(magnitude);
    else if (magnitude >= static_cast<unsigned long long>(kLow) && !overflow)
        value = static_cast<long long>(magnitude); // the sign extension of a negative 32-bit value
    else
        value = magnitude > static_cast<unsigned long long>(kHigh) ? kHigh : static_cast<long long>(magnitude);
    if (value < 0)
        return std::to_string(static_cast<unsigned long long>(value));
    return std::to_string(value);
}

// The leading decimal number of the text; 0 when it does not start with one.
double leadingNumber(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && isBlank(*p))
        ++p;
    // from_chars takes no leading plus, so one is skipped here. In "+-5" it is left in place, so
    // that the text counts as no number and gives 0.
    if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-')
        ++p;
    double value = 0;
    // Works independently of the locale, with a point as decimal separator: "2.5abc" gives 2.5. A
    // number outside the range of double, such as "1e999", also gives 0.
    if (std::from_chars(p, end, value, std::chars_format::general).ec != std::errc())
        return 0;
    return value;
}

// Two digits for positions 0 to 99: 3 gives "03", 12 gives "12". The fixed width is what lets a
// code be cut back into positions without separators.
std::string positionText(std::size_t position)
{
    return (position < 10 ? "0" : "") + std::to_string(position);
}

// How the attribute values of a document are taken, from its declared
// encoding; the reason for a document that is not read.
std::string valuesFromDataCodePage(const std::string& declared, bool validUtf8, bool& fromDataCodePage)
{
    // With no declared encoding the bytes decide: valid UTF-8 is taken as it stands, everything
    // else as the data code page.
    if (declared.empty()) {
        fromDataCodePage = !validUtf8;
        return std::string();
    }
    for (const char* name : {"UTF-8", "UTF8", "US-ASCII", "ASCII"})
        if (strcasecmp(declared.c_str(), name) == 0) {
            // Taken as it stands, invalid text would be handed on as UTF-8.
            fromDataCodePage = false;
            return validUtf8 ? std::string() : "declares the encoding \"" + declared + "\" but is not UTF-8 text";
        }
    for (const char* name : {"GBK", "GB2312", "CP936"})
        if (strcasecmp(declared.c_str(), name) == 0) {
            // The declaration wins over the bytes here: values are converted even if the text
            // would also pass as UTF-8.
            fromDataCodePage = true;
            return std::string();
        }
    return "declares the encoding \"" + declared + "\"; UTF-8, GBK, GB2312 and CP936 are read";
}

// The whole file; false with the reason when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<char>& text, std::string& reason)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = "cannot open the level-tree file \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.insert(text.end(), buffer, buffer + n);
    // errno is saved before fclose, which may change it, so that the message names the read error.
    const bool failed = std::ferror(file) != 0;
    const int saved = errno;
    std::fclose(file);
    if (failed) {
        reason = "cannot read the level-tree file \"" + path + "\": " + std::strerror(saved);
        return false;
    }
    return true;
}

// Builds the tree of a tree element on a work stack (no recursion over the
// nesting) and fills the two code maps.
struct LevelTreeBuild {
    // The references belong to the caller and must outlive run. The struct is filled by a brace
    // list in readFromXMLFile, so the order of its members counts.
    const std::vector<std::string>& names;
    AttributeText& attribute;
    LevelTreeProcessor::IdNodeMap& ids;
    LevelTreeProcessor::NodeIdMap& reverse;
    // Set when run gave no tree because a LevelID stands on two levels.
    bool repeated = false;
    std::string repeatedId;

    // A level or tree element whose level children are still to be read, with its node and the
    // code that their codes end in.
    struct WorkItem {
        const XmlNode* element;
        LevelNode* node;
        std::string code;
    };

    // The tree, or null when a parent has too many level children or a
    // LevelID names two levels (each code must find one level).
    std::unique_ptr<LevelTreeProcessor::LevelTree> run(const XmlNode* treeElement, std::uint64_t& depth)
    {
        auto tree = std::make_unique<LevelTreeProcessor::LevelTree>(new LevelNode());
        LevelNode* root = tree->getRoot();
        // On the root, data is the tree name and info the tree ID text, empty when there is no
        // tree ID. On the nodes below, info holds the level code.
        root->data = attribute(treeElement, names[LevelTreeProcessor::kTreeName]);
        const std::string id = attribute(treeElement, names[LevelTreeProcessor::kTreeID]);
        if (!id.empty())
            root->info = treeIdText(id);

        const std::string& level = names[LevelTreeProcessor::kLevel];
        std::size_t longest = 0;
        // The root starts with an empty code, so codes on the first level are two digits long.
        // Visiting parents last in, first out doesn't matter: the children of one parent are
        // handled in document order within one pass.
        std::vector<WorkItem> stack{{treeElement, root, std::string()}};
        while (!stack.empty()) {
            const WorkItem item = std::move(stack.back());
            stack.pop_back();
            // Counts level elements alone, since the sibling search skips other names; foreign
            // elements in between don't shift the codes.
            std::size_t position = 0;
            for (const XmlNode* child = firstChildNamed(item.element, level); child != nullptr;
                 child = nextSiblingNamed(child, level), ++position) {
                // Reached on the first child over the limit; a parent with exactly
                // kMaxLevelChildren children is fine. The maps are emptied because their node
                // pointers would outlive the tree, which is freed on return.
                if (position == LevelTreeProcessor::kMaxLevelChildren) {
                    ids.clear();
                    reverse.clear();
                    return nullptr;
                }
                // The child's own position goes in front of the parent's code, so the top level
                // stands last. Child 5 of top-level node 2 gets "05" + "02" = "0502".
                std::string code = positionText(position) + item.code;
                longest = std::max(longest, code.size());
                item.node->children.reserve(item.node->children.size() + 1);
                auto* node = new LevelNode();
                node->parent = item.node;
                node->data = attribute(child, names[LevelTreeProcessor::kLevelName]);
                node->info = code;
                item.node->children.push_back(node);
                std::string levelId = attribute(child, names[LevelTreeProcessor::kLevelID]);
                // Levels without a LevelID may repeat, as getNodeByDataID refuses an empty code
                // anyway.
                if (!levelId.empty() && ids.count(levelId) != 0) {
                    repeated = true;
                    repeatedId = levelId;
                    ids.clear();
                    reverse.clear();
                    return nullptr;
                }
                // The reverse map has to be filled first: it copies levelId, and the next line
                // moves the text away.
                reverse.emplace(node, levelId);
                ids.emplace(std::move(levelId), node);
                if (firstChildNamed(child, level) != nullptr)
                    stack.push_back({child, node, std::move(code)});
            }
        }
        // Two characters a level: a longest code of "0502" gives depth 2, a tree with no levels
        // gives 0.
        depth = longest / 2;
        return tree;
    }
};

// The pairs of the proximity element: class A of each level child, class B
// and its value of each level child of that; the first value of a pair wins.
void readProximityValues(const XmlNode* proximity, const std::vector<std::string>& names, AttributeText& attribute,
    LevelTreeProcessor::ProximityMap& values)
{
    const std::string& level = names[LevelTreeProcessor::kLevel];
    for (const XmlNode* a = firstChildNamed(proximity, level); a != nullptr; a = nextSiblingNamed(a, level)) {
        // An empty class A is kept, while a pair with an empty class B or an empty value is
        // dropped. The codes aren't compared with the LevelIDs of the tree.
        const std::string codeA = attribute(a, names[LevelTreeProcessor::kLevelID]);
        for (const XmlNode* b = firstChildNamed(a, level); b != nullptr; b = nextSiblingNamed(b, level)) {
            std::string codeB = attribute(b, names[LevelTreeProcessor::kLevelID]);
            const std::string value = attribute(b, names[LevelTreeProcessor::kLevelProximity]);
            // emplace leaves an existing pair alone: 0.5 followed by 0.7 for the same two classes
            // keeps 0.5. A value that is no number is stored as 0.
            if (!codeB.empty() && !value.empty())
                values.emplace(std::make_pair(codeA, std::move(codeB)), leadingNumber(value));
        }
    }
}

} // namespace

LevelTreeProcessor* LevelTreeProcessor::create()
{
    return new LevelTreeProcessor();
}

// Clears the caller's pointer as well, so a second call through the same variable deletes null and
// does nothing.
void LevelTreeProcessor::destroy(LevelTreeProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

LevelTreeProcessor::LevelTreeProcessor() : m_labelNames(std::begin(kDefaultNames), std::end(kDefaultNames)) {}

LevelTreeProcessor::~LevelTreeProcessor()
{
    reset();
}

void LevelTreeProcessor::reset()
{
    m_treeFilePath.clear();
    releaseContent();
}

// Drops what a read produced but keeps the path, so the same file can be read again.
// m_proximityOrder holds iterators into m_proximityValues, and both code maps hold raw pointers
// into the tree; they have to go together with what they point to.
void LevelTreeProcessor::releaseContent()
{
    m_proximityOrder.clear();
    m_proximityValues.clear();
    m_treeDepth = 0;
    m_idPairMaps.clear();
    m_idPairMapsReverse.clear();
    m_tree.reset();
}

// Returns false so that callers can store the reason and leave in one statement.
bool LevelTreeProcessor::fail(std::string reason)
{
    m_error = std::move(reason);
    return false;
}

void LevelTreeProcessor::setTreeFilePath(const char* path)
{
    // Null is stored as an empty path, which readFromXMLFile then refuses.
    m_treeFilePath = path != nullptr ? path : "";
}

bool LevelTreeProcessor::readFromXMLFile(bool readProximity)
{
    // The old content goes before the first check, so even a call that fails on the path leaves
    // nothing of the former tree.
    releaseContent();
    m_error.clear();
    // Paths are UTF-8 on this system: the local form is the path itself.
    const std::string& path = m_treeFilePath;
    if (path.empty())
        return fail("no level-tree file is set");
    // The ending is compared case-sensitively: "a.XML" is refused.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".xml") != 0)
        return fail("the level-tree file \"" + path + "\" does not end with \".xml\"");
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail(kFileMissing);
    if (S_ISDIR(info.st_mode))
        return fail("the level-tree file \"" + path + "\" is a folder");

    std::vector<char> text;
    std::string reason;
    if (!readWholeFile(path, text, reason))
        return fail(reason);
    // The parser needs a terminated text. This also makes the buffer non-empty for an empty file,
    // so start is a valid pointer.
    text.push_back('\0');
    char* start = text.data();
    // The terminator counts in text.size(), so 4 means at least three file bytes, enough for a
    // byte order mark.
    if (text.size() >= 4 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0)
        start += 3;
    // Excludes the terminator and a skipped byte order mark: a file of 10 bytes that begins with
    // the mark gives 11 - 1 - 3 = 7.
    const std::size_t size = text.size() - 1 - static_cast<std::size_t>(start - text.data());
    // Has to run before the parse, because rapidxml descends into nested elements by recursion and
    // deep nesting would use up the call stack.
    if (IO::xmlNestsDeeperThan(start, kMaxElementDepth))
        return fail("the level-tree file \"" + path + "\" nests its elements deeper than " +
                    std::to_string(kMaxElementDepth) + " levels");
    // Must look at the bytes before the parse, which works in place: it writes terminators and
    // expanded references into this buffer.
    const bool validUtf8 = isValidUtf8(reinterpret_cast<const unsigned char*>(start), size);

    // Names and values of the document point into text, so text has to stay alive and unchanged
    // until the last attribute is read.
    XmlDocument document;
    try {
        document.parse<rapidxml::parse_declaration_node>(start);
    } catch (const rapidxml::parse_error&) {
        return fail(kNotXml);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory to parse the level-tree file \"" + path + "\"");
    }
    const XmlNode* first = document.first_node();
    std::string declared;
    // The declaration becomes a node because of the parse flag; comments do not, so the node after
    // it is the root element.
    if (first != nullptr && first->type() == rapidxml::node_declaration) {
        if (const rapidxml::xml_attribute<char>* encoding = first->first_attribute("encoding"))
            declared.assign(encoding->value(), encoding->value_size());
        first = first->next_sibling();
    }
    bool fromDataCodePage = false;
    const std::string unread = valuesFromDataCodePage(declared, validUtf8, fromDataCodePage);
    if (!unread.empty())
        return fail("the level-tree file \"" + path + "\" " + unread);
    // A document without any element is no XML document.
    if (first == nullptr)
        return fail(kNotXml);
    if (!nameIs(first, m_labelNames[kTrees]))
        return fail("the level-tree file \"" + path + "\" does not start with the element <" +
                    m_labelNames[kTrees] + ">");
    AttributeText attribute(fromDataCodePage);

    bool proximityRead = true;
    try {
        if (const XmlNode* treeElement = firstChildNamed(first, m_labelNames[kTree])) {
            LevelTreeBuild build{m_labelNames, attribute, m_idPairMaps, m_idPairMapsReverse, false, std::string()};
            // A file without a tree element leaves m_tree null without an error here; that case is
            // reported further down, after the conversion check.
            m_tree = build.run(treeElement, m_treeDepth);
            if (!m_tree && build.repeated) {
                releaseContent();
                return fail("the level-tree file \"" + path + "\" gives the LevelID \"" + build.repeatedId +
                            "\" to two levels");
            }
            if (!m_tree) {
                releaseContent();
                return fail("the level-tree file \"" + path + "\" holds a level with more than " +
                            std::to_string(kMaxLevelChildren) +
                            " level children; level codes have two digits a level");
            }
        }
        if (readProximity) {
            const XmlNode* proximity = firstChildNamed(first, m_labelNames[kProximityTree]);
            proximityRead = proximity != nullptr;
            if (proximityRead) {
                readProximityValues(proximity, m_labelNames, attribute, m_proximityValues);
                // The iterators are collected once the map is complete. They follow the map's
                // iteration order, so the index taken by getProximityValue isn't the place of the
                // pair in the file.
                for (auto pair = m_proximityValues.cbegin(); pair != m_proximityValues.cend(); ++pair)
                    m_proximityOrder.push_back(pair);
            }
        }
    } catch (const std::bad_alloc&) {
        releaseContent();
        return fail("not enough memory to read the level-tree file \"" + path + "\"");
    }
    // Asked once after all reading. Until then a failed value went into the tree or the pairs as
    // an empty text, so everything is released.
    if (attribute.failed()) {
        releaseContent();
        return fail("the level-tree file \"" + path + "\" holds the value \"" + attribute.failedValue() +
                    "\", which is not text of the data code page " + IO::StringConvert::dataCodePage());
    }
    if (!m_tree)
        return fail("the level-tree file \"" + path + "\" has no element <" + m_labelNames[kTree] + ">");
    // The tree stays loaded in this case: false here tells that the proximity element is absent,
    // and lookups in the tree still answer.
    if (!proximityRead)
        return fail("the level-tree file \"" + path + "\" has no element <" + m_labelNames[kProximityTree] + ">");
    return true;
}

bool LevelTreeProcessor::writeToXMLFile(const char* path)
{
    m_error.clear();
    if (path == nullptr || path[0] == '\0')
        return fail("no path to write the level tree to");
    // The document refers to the stored texts; the printer escapes them.
    XmlDocument document;
    // The document stores pointers and lengths without copying, so names and values passed to
    // these two helpers must live until the print. Member strings and node texts do; a temporary
    // would not.
    const auto element = [&document](const std::string& name) {
        return document.allocate_node(rapidxml::node_element, name.data(), nullptr, name.size(), 0);
    };
    const auto addAttribute = [&document](XmlNode* node, const std::string& name, const std::string& value) {
        node->append_attribute(document.allocate_attribute(name.data(), value.data(), name.size(), value.size()));
    };
    // Without a tree this empty root element is the whole output. The proximity pairs aren't part
    // of it, and no declaration is written, so a later read goes by the bytes to choose the
    // encoding.
    XmlNode* rootElement = element(m_labelNames[kTrees]);
    document.append_node(rootElement);
    if (m_tree && m_tree->getRoot() != nullptr) {
        const LevelNode* root = m_tree->getRoot();
        XmlNode* treeElement = element(m_labelNames[kTree]);
        addAttribute(treeElement, m_labelNames[kTreeID], root->info);
        addAttribute(treeElement, m_labelNames[kTreeName], root->data);
        rootElement->append_node(treeElement);
        // Static so that the pointer stored in the document stays valid; a temporary empty string
        // in the loop would be gone before the print.
        static const std::string kNoId;
        std::vector<std::pair<const LevelNode*, XmlNode*>> stack{{root, treeElement}};
        while (!stack.empty()) {
            const auto [node, parentElement] = stack.back();
            stack.pop_back();
            // Children are appended in their order in the node, whatever order the stack visits
            // the parents in. That order is what carries the level codes, which aren't written but
            // derived again from the positions on the next read.
            for (const LevelNode* child : node->children) {
                XmlNode* childElement = element(m_labelNames[kLevel]);
                const auto id = m_idPairMapsReverse.find(child);
                addAttribute(
                    childElement, m_labelNames[kLevelID], id != m_idPairMapsReverse.end() ? id->second : kNoId);
                addAttribute(childElement, m_labelNames[kLevelName], child->data);
                parentElement->append_node(childElement);
                stack.emplace_back(child, childElement);
            }
        }
    }
    std::string text;
    rapidxml::print(std::back_inserter(text), document, 0);

    // Element and attribute names are printed as they are set: a name that
    // is no XML name makes a document that would not read back.
    std::vector<char> check(text.begin(), text.end());
    // The trial parse writes into its input and needs a terminator, hence the copy; text itself
    // goes to the file unchanged. With the level name "Level 1", for example, the "1" would be
    // taken for an attribute without "=" and the parse would fail. The target file isn't touched
    // in that case.
    check.push_back('\0');
    try {
        XmlDocument parsed;
        parsed.parse<0>(check.data());
    } catch (const rapidxml::parse_error&) {
        return fail(kWrittenNotXml);
    }
    std::string reason;
    if (!IO::replaceFileText(path, text, &reason))
        return fail("cannot write the level tree: " + reason);
    return true;
}

// Gives the position code, such as "0502", or an empty string for an unknown LevelID. The root
// isn't in the map, so its tree ID text can't turn up here as a code.
std::string LevelTreeProcessor::getInsideLevelInfo(const char* code) const
{
    const LevelNode* node = getNodeByDataID(code);
    return node != nullptr ? node->info : std::string();
}

LevelTreeProcessor::LevelNode* LevelTreeProcessor::getNodeByDataID(const char* code) const
{
    if (code == nullptr || code[0] == '\0')
        return nullptr;
    // Looks up by string_view without building a string, so IdNodeMap has to keep a comparison
    // that accepts one.
    const auto found = m_idPairMaps.find(std::string_view(code));
    return found != m_idPairMaps.end() ? found->second : nullptr;
}

const char* LevelTreeProcessor::getDataIDByNode(const LevelNode* node) const
{
    if (node == nullptr)
        return nullptr;
    // The root has no entry and gives null, while a level without a LevelID gives an empty string.
    // The pointer refers to the text inside the map.
    const auto found = m_idPairMapsReverse.find(node);
    return found != m_idPairMapsReverse.end() ? found->second.c_str() : nullptr;
}

bool LevelTreeProcessor::isValid(const char* code, bool acceptAny) const
{
    // With acceptAny every non-null code passes, whether or not the tree holds it.
    if (acceptAny)
        return code != nullptr;
    return getNodeByDataID(code) != nullptr;
}

int LevelTreeProcessor::getLevel(const char* code) const
{
    const std::string levelCode = getInsideLevelInfo(code);
    if (levelCode.empty())
        return -1;
    // Levels below the root count from 1: "02" gives 1, "0502" gives 2.
    return static_cast<int>((levelCode.size() + 1) / 2);
}

Algorithm::AlgorithmVectorT<int> LevelTreeProcessor::translateLevelInfoString(const char* code) const
{
    Algorithm::AlgorithmVectorT<int> positions;
    const std::string levelCode = getInsideLevelInfo(code);
    const std::size_t length = levelCode.size();
    for (std::size_t k = 0; k < length / 2; ++k) {
        // Cuts the code from its end, as the top level stands last. For "0502", k = 0 reads "02"
        // at offset 2 and k = 1 reads "05" at offset 0, giving the positions 2, 5 from the top
        // down.
        const char* digits = levelCode.data() + (length - 2 * k - 2);
        int position = 0;
        if (std::from_chars(digits, digits + 2, position).ec != std::errc())
            position = 0;
        positions.push_back(position);
    }
    return positions;
}

// Walks down from the root, one position a level, and so undoes translateLevelInfoString: 2, 5
// leads to child 5 of the root's child 2. An empty list gives the root, and an unknown code
// translates to an empty list, so callers have to check the code beforehand.
LevelTreeProcessor::LevelNode* LevelTreeProcessor::getNodeByLevelInfo(
    const Algorithm::AlgorithmVectorT<int>& positions) const
{
    if (!m_tree)
        return nullptr;
    LevelNode* node = m_tree->getRoot();
    for (std::size_t i = 0; i < positions.size() && node != nullptr; ++i) {
        const int position = positions[i];
        // A negative position is stopped before the cast, which would turn -1 into a huge index. A
        // null node ends the loop and becomes the result.
        node = position < 0 ? nullptr : m_tree->getChild(node, static_cast<std::size_t>(position));
    }
    return node;
}

// For walking through all pairs with a rising index until it returns false, in which case the
// outputs are left as they were. Both code pointers refer to the key inside the map.
bool LevelTreeProcessor::getProximityValue(
    std::uint64_t index, const char*& codeA, const char*& codeB, double& value) const
{
    if (index >= m_proximityOrder.size())
        return false;
    const auto pair = m_proximityOrder[static_cast<std::size_t>(index)];
    codeA = pair->first.first.c_str();
    codeB = pair->first.second.c_str();
    value = pair->second;
    return true;
}

} // namespace RefineKernel
} // namespace Vel
