/*
 * Turns mission layer elements, together with a base and an optional index, into store paths and
 * layer names; no store is opened here. The kind of base (empty, a folder or a database) and
 * whether the element's text is absolute choose between the rules. A negative index means no
 * index, and indexText then yields nothing to append. Results come back as plain strings or
 * reference structs, and an element that names nothing usable leads to an empty text, an empty
 * layer or false rather than an exception.
 */
#include <TaskRunner/MissionStoreReferences.h>

#include <StoreCore/LastError.h>
#include <StoreCore/DatabasePath.h>

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/TextHelpers.h>

#include <rapidxml/rapidxml_print.hpp>

#include <cstring>
#include <iterator>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

// The name is read with its size, because rapidxml can be told to parse without writing a
// terminator after names. The match is on any part of the name, so an element whose name merely
// contains the word is accepted too.
bool nameContains(const MissionElement* element, const char* part)
{
    return std::string(element->name(), element->name_size()).find(part) != std::string::npos;
}

bool nameIs(const MissionElement* element, const char* name)
{
    return std::string(element->name(), element->name_size()) == name;
}

size_t lastSeparator(const std::string& text)
{
    return text.find_last_of("\\/");
}

// The position of the last '.' after the last separator, or npos.
size_t extensionDot(const std::string& text)
{
    // In "dir.v2/roads" the last dot is at 3 and the separator at 6, so the dot belongs to the
    // folder and npos is returned.
    size_t dot = text.rfind('.');
    size_t separator = lastSeparator(text);
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return std::string::npos;
    return dot;
}

// "roads.shp" becomes "roads"; a text without a dot comes back whole.
std::string cutAtLastDot(const std::string& text)
{
    size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

// "roads.shp" with "3" becomes "roads3.shp", and "roads" becomes "roads3".
std::string insertBeforeLastDot(const std::string& text, const std::string& insert)
{
    size_t dot = text.rfind('.');
    return dot == std::string::npos ? text + insert : text.substr(0, dot) + insert + text.substr(dot);
}

// Gives an empty string for a negative index, so callers can append the result without asking
// first whether there is an index.
std::string indexText(int index)
{
    return index >= 0 ? std::to_string(index) : std::string();
}

std::string childText(const MissionElement* element, const char* name)
{
    return elementText(firstChildElement(element, name));
}

bool endsWithShp(const std::string& text)
{
    // The size test must come first: for a shorter text size() - 4 would wrap round and substr
    // would throw.
    return text.size() >= 4 && toLowerString(text.substr(text.size() - 4)) == ".shp";
}

std::string join(const std::string& base, const std::string& text)
{
    return base + "/" + text;
}

} // namespace

bool isDatabasePath(const std::string& path)
{
    return StoreCore::DatabasePath::isDatabase(path);
}

bool isAbsoluteMissionPath(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    // A colon counts only as the second character, as in "C:\data". Without a colon find gives
    // npos, which is not 1, so the text is relative.
    return path.find(':') == 1;
}

// Returns the first attribute value or text in the mission that starts with a Windows root, or an
// empty string when there is none or the mission is null.
std::string firstWindowsRootPath(const MissionElement* mission)
{
    // Leading blanks are dropped both for the test and from the result, because XML text often
    // starts with the line break and indentation after its tag. Trailing blanks stay.
    auto driveLetterText = [](const char* text, size_t size) {
        std::string value(text, size);
        const size_t start = value.find_first_not_of(" \t\r\n");
        return start != std::string::npos && hasWindowsRoot(value.substr(start)) ? value.substr(start)
                                                                                  : std::string();
    };
    // Depth first in document order, on an explicit stack: nesting depth is
    // the file's to choose.
    std::vector<const MissionElement*> pending;
    if (mission != nullptr)
        pending.push_back(mission);
    while (!pending.empty()) {
        const MissionElement* node = pending.back();
        pending.pop_back();
        // Text and CDATA nodes have no children, so after the test there is nothing to push for
        // them.
        if (node->type() == rapidxml::node_data || node->type() == rapidxml::node_cdata) {
            const std::string found = driveLetterText(node->value(), node->value_size());
            if (!found.empty())
                return found;
            continue;
        }
        if (node->type() != rapidxml::node_element)
            continue;
        // An element's attributes are tested before its children are pushed, so a path in an
        // attribute wins over one in the element's content.
        for (const rapidxml::xml_attribute<char>* attribute = node->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute()) {
            const std::string found = driveLetterText(attribute->value(), attribute->value_size());
            if (!found.empty())
                return found;
        }
        std::vector<const MissionElement*> children;
        for (const MissionElement* child = node->first_node(); child != nullptr; child = child->next_sibling())
            children.push_back(child);
        // The children go on the stack in reverse, since the last one pushed is taken first: for
        // a, b, c the stack ends with a on top, which keeps document order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return std::string();
}

// Describes a layer for messages. A DataSource is shown as connection and layer, such as
// "a.sqlite;roads", and a null element gets a placeholder, so callers need no null check.
std::string layerElementText(const MissionElement* element)
{
    if (element == nullptr)
        return "（无）";
    if (nameIs(element, "DataSource"))
        return childText(element, "ConnectionString") + ";" + childText(element, "LayerName");
    return elementText(element);
}

// Writes value only on success, so a default the caller put there survives a false result. An
// empty text or kMissingText counts as not given and passes silently; a text that is not a number
// is reported as a warning.
bool layerAttributeNumber(const MissionElement* element, const char* attribute, double& value)
{
    const std::string text = getAttributeText(element, attribute);
    if (text.empty() || text == kMissingText)
        return false;
    bool accepted = false;
    const double number = stringToDouble(text, &accepted);
    if (!accepted) {
        MissionReport::warn("图层 " + layerElementText(element) + " 的属性 " + attribute + " “" + text + "”不是数字，未用");
        return false;
    }
    value = number;
    return true;
}

// The folder is cut off before the dot is looked for, so a dot in a folder name has no effect:
// "/d.v1/roads.v2.shp" gives "roads.v2".
std::string referenceFileTitle(const std::string& text)
{
    size_t separator = lastSeparator(text);
    std::string name = separator == std::string::npos ? text : text.substr(separator + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The reference is reset first, so after false it holds only defaults. False means a null element,
// a name of neither kind or an empty text; no error is set here, that is left to the caller.
bool resolveInputStoreReference(const MissionElement* element, const std::string& base, int index,
    InputStoreReference& reference)
{
    reference = InputStoreReference();
    if (element == nullptr)
        return false;
    // For a DataSource the path field carries the whole element printed as XML, not a file name.
    // The dataSource flag tells openIndexedMissionInputStore to pass it on as XML and to skip the
    // lookup on disk. Base and index play no part in it.
    if (nameIs(element, "DataSource")) {
        std::string xml;
        rapidxml::print(std::back_inserter(xml), *element, rapidxml::print_no_indenting);
        reference.path = xml;
        reference.dataSource = true;
        reference.editable = getAttributeBool(element, "editable");
        reference.openShared = getAttributeBool(element, "openshared");
        return true;
    }
    if (!nameContains(element, "FilePath"))
        return false;
    std::string text = elementText(element);
    if (text.empty())
        return false;
    reference.editable = getAttributeBool(element, "editable");
    reference.openShared = getAttributeBool(element, "openshared");
    // An absolute text, or any text without a base, is taken exactly as written; the index is not
    // applied to it.
    if (isAbsoluteMissionPath(text) || base.empty()) {
        reference.path = text;
        return true;
    }
    // Under the folder "in", both "roads" and "roads.shp" with index 2 give "in/roads2.shp".
    // Without an index, "roads" gives "in/roads.shp" and a text that has a dot keeps its
    // extension.
    if (!isDatabasePath(base)) {
        bool hasDot = text.find('.') != std::string::npos;
        if (index >= 0)
            text = hasDot ? insertBeforeLastDot(text, indexText(index)) : text + indexText(index) + ".shp";
        else if (!hasDot)
            text += ".shp";
        reference.path = join(base, text);
        return true;
    }
    // A layer of the database the base names: opened for update and shared,
    // whatever the element says.
    reference.path = base + ";" + cutAtLastDot(text) + indexText(index);
    reference.editable = true;
    reference.openShared = true;
    return true;
}

// Looks at the last ';' only: "/a/b.sqlite;roads" passes because the part before it is a database,
// while "/a/b.shp;roads" fails and sets the last error. A text without ';' passes.
bool checkLayerSeparator(const std::string& text)
{
    const size_t separator = text.rfind(';');
    if (separator == std::string::npos || isDatabasePath(text.substr(0, separator)))
        return true;
    return StoreCore::LastError::fail(text,
        "\";\" 只能把数据库（.sqlite 或 .gpkg）与其中的图层分开，" + text.substr(0, separator) + " 不是数据库");
}

// Works out path, layer and kind of an output. An empty layer in the result means that no output
// is named, and resolveMissionOutput relies on that. Depending on the kind, the index becomes part
// of the file name or of the layer name.
OutputStoreReference resolveOutputStoreReference(const MissionElement* element, const std::string& base, int index)
{
    OutputStoreReference out;
    if (element == nullptr)
        return out;
    if (nameContains(element, "FilePath")) {
        std::string text = elementText(element);
        if (text.empty())
            return out;
        // The check has already set the error, so only the context is added before the empty
        // result goes back.
        if (!checkLayerSeparator(text)) {
            StoreCore::LastError::addContext("输出");
            return out;
        }
        const size_t layerSeparator = text.rfind(';');
        // A relative "a.sqlite;roads" under the folder "out" with index 1 gives the path
        // "out/a.sqlite" and the layer "roads1". This must be tested before the folder rule below,
        // which would treat the whole text as one file name.
        if (layerSeparator != std::string::npos && !isAbsoluteMissionPath(text) && !base.empty()
            && !isDatabasePath(base)) {
            out.path = join(base, text.substr(0, layerSeparator));
            out.layer = text.substr(layerSeparator + 1) + indexText(index);
            out.kind = StoreKind::Database;
            return out;
        }
        if (isAbsoluteMissionPath(text) || base.empty()) {
            // extensionDot keeps a dot in a folder name from passing for an extension: with index
            // 3, "/out.v1/roads" becomes "/out.v1/roads3" and "/out/roads.shp" becomes
            // "/out/roads3.shp". The layer is taken from the finished path, so it carries the
            // index as well.
            if (!isDatabasePath(text)) {
                // Without an extension the index goes to the end of the name.
                if (index >= 0)
                    text = extensionDot(text) != std::string::npos ? insertBeforeLastDot(text, indexText(index))
                                                                   : text + indexText(index);
                out.path = text;
                out.layer = referenceFileTitle(text);
                out.kind = StoreKind::File;
            } else {
                // "/a/b.sqlite;roads" with index 2 gives the path "/a/b.sqlite" and the layer
                // "roads2"; the database name never takes the index.
                size_t semicolon = text.rfind(';');
                out.path = semicolon == std::string::npos ? std::string() : text.substr(0, semicolon);
                out.layer = (semicolon == std::string::npos ? text : text.substr(semicolon + 1)) + indexText(index);
                out.kind = StoreKind::Database;
            }
            return out;
        }
        if (!isDatabasePath(base)) {
            if (index >= 0)
                text = text.find('.') != std::string::npos ? insertBeforeLastDot(text, indexText(index))
                                                          : text + indexText(index);
            if (text.find('.') == std::string::npos)
                text += ".shp";
            // The last four characters are dropped as the extension, then the folder:
            // "sub/roads2.shp" gives the layer "roads2". A text of four characters or fewer leaves
            // the layer empty, which the caller takes as no output.
            std::string layer = text.size() > 4 ? text.substr(0, text.size() - 4) : std::string();
            size_t separator = lastSeparator(layer);
            out.layer = separator == std::string::npos ? layer : layer.substr(separator + 1);
            out.path = join(base, text);
            out.kind = StoreKind::File;
            return out;
        }
        // With a database as base the text can only name a layer in it, so an extension is
        // dropped: "roads.shp" with index 2 becomes the layer "roads2".
        out.path = base;
        out.layer = cutAtLastDot(text) + indexText(index);
        out.kind = StoreKind::Database;
        return out;
    }
    // The layer comes from its own child element and the index is not used. A relative connection
    // is joined to the base first.
    if (nameIs(element, "DataSource")) {
        std::string connection = childText(element, "ConnectionString");
        if (connection.find(":\\") == std::string::npos && !isAbsoluteMissionPath(connection) && base.size() >= 2) {
            connection = join(base, connection);
            if (connection.find('.') == std::string::npos)
                connection += ".shp";
        }
        out.path = connection;
        out.layer = childText(element, "LayerName");
        out.kind = StoreKind::DataSource;
    }
    return out;
}

// Accepts only the exact names FilePath and DataSource, and answers with an empty string for other
// elements; createStoreFromSchemaNode then creates nothing. An absolute text is not joined to the
// base.
std::string resolveNodeDataPath(const MissionElement* element, const std::string& base)
{
    if (element == nullptr)
        return std::string();
    std::string text;
    if (nameIs(element, "FilePath"))
        text = elementText(element);
    else if (nameIs(element, "DataSource"))
        text = childText(element, "ConnectionString");
    else
        return std::string();
    if (!isAbsoluteMissionPath(text) && !base.empty())
        text = join(base, text);
    return trimString(text);
}

// Finds the data an element stands for, with the index added to the layer name where the rules
// below allow it.
OutputStoreReference resolveIndexedDataPath(const MissionElement* element, const std::string& base, int index)
{
    OutputStoreReference out;
    // Kind and path are preset from the base before the element is looked at, so a null element or
    // one of another name still reports the base's kind, and its path if it is a database.
    if (!base.empty()) {
        out.kind = isDatabasePath(base) ? StoreKind::Database : StoreKind::File;
        if (out.kind == StoreKind::Database)
            out.path = base;
    }
    if (element == nullptr)
        return out;
    const std::string n = indexText(index);
    if (nameIs(element, "FilePath")) {
        std::string text = elementText(element);
        auto withoutShp = [](const std::string& t) {
            return endsWithShp(t) ? t.substr(0, t.size() - 4) : t;
        };
        if (base.empty()) {
            if (!isDatabasePath(text)) {
                out.path = text;
                out.layer = referenceFileTitle(text) + n;
                out.kind = StoreKind::File;
                // With an index the path is rebuilt around the numbered layer: "/d/roads.shp" with
                // index 2 gives the layer "roads2" and the path "/d/roads2.shp". Without an index
                // the path stays as written.
                size_t separator = lastSeparator(text);
                if (index >= 0 && separator != std::string::npos)
                    out.path = text.substr(0, separator + 1) + out.layer + ".shp";
            } else {
                size_t semicolon = text.rfind(';');
                out.path = semicolon == std::string::npos ? std::string() : text.substr(0, semicolon);
                out.layer = (semicolon == std::string::npos ? text : text.substr(semicolon + 1)) + n;
                out.kind = StoreKind::Database;
            }
        } else if (out.kind == StoreKind::File && text.find(';') != std::string::npos && isDatabasePath(text)) {
            // "<database>;<layer>" under a folder base names a layer of that
            // database, joined to the base unless absolute.
            const size_t semicolon = text.rfind(';');
            const std::string database = text.substr(0, semicolon);
            out.path = isAbsoluteMissionPath(database) ? database : join(base, database);
            out.layer = text.substr(semicolon + 1) + n;
            out.kind = StoreKind::Database;
        } else if (out.kind == StoreKind::File) {
            // An absolute text is not joined to the base: it names its data.
            if (isAbsoluteMissionPath(text)) {
                // The extension is taken off before the index is added and put back after it, so
                // "/d/roads.shp" and "/d/roads" with index 2 both give "/d/roads2.shp".
                out.layer = referenceFileTitle(withoutShp(text)) + n;
                out.path = withoutShp(text) + n + ".shp";
            } else {
                out.layer = withoutShp(text) + n;
                out.path = join(base, out.layer + ".shp");
            }
        } else {
            // The path was already set to the database above, so only the layer is missing.
            out.layer = withoutShp(text) + n;
        }
        return out;
    }
    if (nameIs(element, "DataSource")) {
        const MissionElement* connection = firstChildElement(element, "ConnectionString");
        if (connection == nullptr)
            return out;
        const MissionElement* layer = firstChildElement(element, "LayerName");
        // Without a base, connection and layer are copied as written, without the index, and the
        // kind is None.
        if (base.empty()) {
            out.path = elementText(connection);
            out.layer = layer != nullptr ? elementText(layer) : std::string();
            out.kind = StoreKind::None;
        } else if (out.kind == StoreKind::Database) {
            out.path = elementText(connection);
            if (layer != nullptr)
                out.layer = elementText(layer) + n;
        } else {
            // A folder base: the element names no deletion target of its own.
            out = OutputStoreReference();
        }
    }
    return out;
}

// Joins without testing for an absolute name, so callers must do that first, as
// resolveTopologyConnection does. "roads.shp" becomes "b.sqlite;roads" under a database base, and
// "roads" becomes "out/roads.shp" under a folder.
std::string resolveRelativeDataPath(const std::string& name, const std::string& base)
{
    if (base.empty())
        return name;
    if (isDatabasePath(base))
        return base + ";" + cutAtLastDot(name);
    std::string text = name;
    if (text.find('.') == std::string::npos)
        text += ".shp";
    return join(base, text);
}

std::string resolveMissionFilePath(const std::string& text, const std::string& base)
{
    const std::string path = toNativePath(text);
    if (base.empty() || isAbsoluteMissionPath(path))
        return path;
    // Files cannot be placed inside a database, so for a database base the folder that holds it is
    // used.
    const std::string folder = isDatabasePath(base) ? folderOfPath(base) : base;
    if (folder.empty())
        return path;
    // The separator is added only when the folder does not end in one. Calling back() needs the
    // test for an empty folder above.
    return toNativePath(folder) + (folder.back() == '/' || folder.back() == '\\' ? "" : "/") + path;
}

std::string resolveTopologyConnection(const std::string& text, const std::string& base)
{
    if (text.empty())
        return text;
    if (!isAbsoluteMissionPath(text))
        return resolveRelativeDataPath(text, base);
    const std::size_t slash = text.find_last_of("/\\");
    const bool drive = text.find(':') == 1;
    // Only a path that starts with a slash and names neither a database, a layer nor an extension
    // gets ".shp". The dot is searched from the last slash on, so "/d.v1/roads" still becomes
    // "/d.v1/roads.shp".
    if (!drive && !isDatabasePath(text) && text.find(';') == std::string::npos
        && text.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        return text + ".shp";
    return text;
}

} // namespace TaskRunner
} // namespace Vel
