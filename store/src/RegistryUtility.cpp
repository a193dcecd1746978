#include <StoreCore/RegistryUtility.h>

#include <StoreCore/LastError.h>
#include <StoreCore/LibraryModule.h>
#include <StoreCore/Provider.h>

#include <IO/FileReplace.h>

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

namespace Vel {
namespace StoreCore {

namespace {

using XmlNode = rapidxml::xml_node<char>;

const char* const kRegistryFileName = "dataproviders.xml";
const char* const kRootName = "FeatureProviderRegistry";
const char* const kEntryName = "FeatureProvider";

// Keeps declarations and comments so that a rewritten file loses nothing
// but its layout; closing tags must match their element.
const int kParseFlags =
    rapidxml::parse_declaration_node | rapidxml::parse_comment_nodes | rapidxml::parse_validate_closing_tags;

std::string& registryPath()
{
    static std::string path;
    return path;
}

std::string toForwardSlashes(const char* path)
{
    std::string result(path);
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
}

bool isAbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    // A drive letter and colon, kept for files written on Windows.
    return path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string nodeText(const XmlNode* node)
{
    if (node == nullptr)
        return std::string();
    return std::string(node->value(), node->value_size());
}

bool nameIs(const XmlNode* node, const char* name)
{
    return node->name_size() == strlen(name) && memcmp(node->name(), name, node->name_size()) == 0;
}

// rapidxml hands out mutable nodes from const ones; the helpers keep that.
XmlNode* firstElement(const XmlNode* parent)
{
    for (XmlNode* node = parent->first_node(); node != nullptr; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element)
            return node;
    }
    return nullptr;
}

XmlNode* nextElement(const XmlNode* node)
{
    for (XmlNode* next = node->next_sibling(); next != nullptr; next = next->next_sibling()) {
        if (next->type() == rapidxml::node_element)
            return next;
    }
    return nullptr;
}

// The child element of that exact name, or null.
XmlNode* childElement(const XmlNode* entry, const char* name)
{
    for (XmlNode* node = firstElement(entry); node != nullptr; node = nextElement(node)) {
        if (nameIs(node, name))
            return node;
    }
    return nullptr;
}

bool entryHasName(const XmlNode* entry, const std::string& name)
{
    const XmlNode* nameNode = childElement(entry, "Name");
    return nameNode != nullptr && nodeText(nameNode) == name;
}

bool readWholeFile(const char* path, std::vector<char>& text)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    text.clear();
    char buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.insert(text.end(), buffer, buffer + count);
    bool ok = ferror(file) == 0;
    fclose(file);
    text.push_back('\0');
    return ok;
}

// The registry file loaded and parsed. `root` is null when the file is
// missing, unreadable, unparsable or not a registry; `firstEntry` is null
// when the root holds no element.
struct RegistryDocument {
    std::vector<char> text;
    rapidxml::xml_document<char> document;
    XmlNode* root = nullptr;
    XmlNode* firstEntry = nullptr;

    bool load(const char* path)
    {
        if (!readWholeFile(path, text))
            return false;
        try {
            document.parse<kParseFlags>(text.data());
        } catch (const rapidxml::parse_error& error) {
            // Libraries do not print: the notice goes to the caller's log.
            LastError::set(std::string("can not open: ") + path, error.what());
            return false;
        }
        XmlNode* first = firstElement(&document);
        if (first == nullptr || !nameIs(first, kRootName))
            return false;
        XmlNode* entry = firstElement(first);
        // Only the first child's name is checked: every later element is
        // taken as an entry whatever it is called.
        if (entry != nullptr && !nameIs(entry, kEntryName))
            return false;
        root = first;
        firstEntry = entry;
        return true;
    }

    bool save(const char* path) const
    {
        std::string output;
        rapidxml::print(std::back_inserter(output), document, 0);
        std::string error;
        if (IO::replaceFileText(path, output, &error))
            return true;
        LastError::set("provider registry", error);
        return false;
    }

    XmlNode* findEntry(const std::string& name) const
    {
        for (XmlNode* entry = firstEntry; entry != nullptr; entry = nextElement(entry)) {
            if (entryHasName(entry, name))
                return entry;
        }
        return nullptr;
    }

    void appendChild(XmlNode* parent, const char* name, const char* value)
    {
        char* ownValue = document.allocate_string(value != nullptr ? value : "");
        parent->append_node(document.allocate_node(rapidxml::node_element, name, ownValue));
    }
};

} // namespace

const char* RegistryUtility::GetFileName()
{
    std::string& path = registryPath();
    if (path.empty()) {
        const char* folder = LibraryModule::GetModuleFolder();
        if (folder[0] != '\0')
            path = std::string(folder) + kRegistryFileName;
    }
    return path.c_str();
}

void RegistryUtility::SetFileName(const char* path)
{
    registryPath() = path != nullptr ? toForwardSlashes(path) : std::string();
}

bool RegistryUtility::FileExists(const char* path)
{
    if (path == nullptr)
        return false;
    std::string name = toForwardSlashes(path);
    if (name.size() > 1 && name.back() == '/')
        name.pop_back();
    struct stat info;
    return !name.empty() && stat(name.c_str(), &info) == 0;
}

bool RegistryUtility::GetLibraryLocation(const char* name, std::string& libraryPath)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    const char* path = GetFileName();
    if (!FileExists(path))
        return false;
    RegistryDocument registry;
    if (!registry.load(path))
        return false;
    for (const XmlNode* entry = registry.firstEntry; entry != nullptr; entry = nextElement(entry)) {
        if (!entryHasName(entry, name))
            continue;
        const XmlNode* pathNode = childElement(entry, "LibraryPath");
        if (pathNode == nullptr)
            continue;
        libraryPath = nodeText(pathNode);
        return true;
    }
    return false;
}

void RegistryUtility::GetProviderCollection(std::vector<Provider*>& providers)
{
    const char* path = GetFileName();
    if (!FileExists(path))
        return;
    RegistryDocument registry;
    if (!registry.load(path))
        return;
    for (const XmlNode* entry = registry.firstEntry; entry != nullptr; entry = nextElement(entry)) {
        std::string name = nodeText(childElement(entry, "Name"));
        std::string displayName = nodeText(childElement(entry, "DisplayName"));
        std::string description = nodeText(childElement(entry, "Description"));
        std::string version = nodeText(childElement(entry, "Version"));
        std::string dataObjectsVersion = nodeText(childElement(entry, "FeatureDataObjectsVersion"));
        std::string libraryPath = nodeText(childElement(entry, "LibraryPath"));
        // Only the exact text "False" marks a provider as unmanaged.
        bool managed = nodeText(childElement(entry, "Managed")) != "False";
        providers.push_back(new Provider(name.c_str(), displayName.c_str(), description.c_str(), version.c_str(),
            dataObjectsVersion.c_str(), libraryPath.c_str(), managed));
    }
}

void RegistryUtility::RegisterProvider(const char* name, const char* displayName, const char* description,
    const char* version, const char* featureDataObjectsVersion, const char* libraryPath, bool managed)
{
    if (name == nullptr)
        return;
    const char* path = GetFileName();
    if (!FileExists(path))
        return;
    RegistryDocument registry;
    if (!registry.load(path))
        return;
    if (registry.findEntry(name) != nullptr)
        return;

    XmlNode* entry = registry.document.allocate_node(rapidxml::node_element, kEntryName);
    registry.appendChild(entry, "Name", name);
    registry.appendChild(entry, "DisplayName", displayName);
    registry.appendChild(entry, "Description", description);
    registry.appendChild(entry, "Managed", managed ? "true" : "false");
    registry.appendChild(entry, "Version", version);
    registry.appendChild(entry, "FeatureDataObjectsVersion", featureDataObjectsVersion);
    registry.appendChild(entry, "LibraryPath", libraryPath);
    registry.root->append_node(entry);
    registry.save(path);
}

void RegistryUtility::UnregisterProvider(const char* name)
{
    if (name == nullptr)
        return;
    const char* path = GetFileName();
    if (!FileExists(path))
        return;
    RegistryDocument registry;
    if (!registry.load(path) || registry.firstEntry == nullptr)
        return;
    if (XmlNode* entry = registry.findEntry(name))
        registry.root->remove_node(entry);
    registry.save(path);
}

std::string RegistryUtility::ResolveLibraryPath(const std::string& libraryPath)
{
    std::string path = toForwardSlashes(libraryPath.c_str());
    if (path.empty() || isAbsolutePath(path))
        return path;
    std::string registry = GetFileName();
    size_t separator = registry.rfind('/');
    if (separator == std::string::npos)
        return path;
    return registry.substr(0, separator + 1) + path;
}

} // namespace StoreCore
} // namespace Vel
