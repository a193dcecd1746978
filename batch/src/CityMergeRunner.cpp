#include <TaskRunner/CityMergeRunner.h>

#include <TaskRunner/CodePages.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/PreparedMissionFile.h>
#include <TaskRunner/WorkingFiles.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/FileStem.h>
#include <OverlayOps/TextHelpers.h>
#include <StoreTools/DataStoreMerge.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/StagedOutput.h>

#include <IO/FileReplace.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace fs = std::filesystem;

namespace {

constexpr char kMergeMissionId[] = "301";
constexpr char kSeriesSuffix[] = "系列";
constexpr char kTenThousand[] = "万";

bool isFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(toNativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The names of the folder's entries that are folders (or files), sorted by
// name: the system's listing order is arbitrary and would change the county
// order from run to run.
std::vector<std::string> listEntries(const std::string& folder, bool folders)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(toNativePath(folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        const bool directory = it->is_directory(typeError);
        const bool regular = it->is_regular_file(typeError);
        if (folders ? directory : regular)
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string replaceAll(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Text put between tags: a county name such as "A&B" must not break the
// document it is written into.
std::string xmlText(const std::string& text)
{
    std::string result;
    for (char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        default: result += c;
        }
    }
    return result;
}

// The first file of the folder (in name order) whose stem is the name and
// whose name ends in ".shp", compared case-sensitively; empty when none.
std::string shapefileOf(const std::string& folder, const std::vector<std::string>& files, const std::string& name)
{
    for (const std::string& file : files) {
        if (OverlayOps::getFileStem(file) == name && endsWith(file, ".shp"))
            return folder + "/" + file;
    }
    return std::string();
}

// The lines of the file without their line feeds, each read whole whatever
// its length; false when the file cannot be read.
bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(toNativePath(path), std::ios::binary);
    if (!in)
        return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// The first of the members a shapefile set cannot do without (beside its
// ".shp" file, same stem, lower-case ending) that is not there; empty when
// none is missing.
std::string missingMember(const std::string& shpPath)
{
    const std::string stem = shpPath.substr(0, shpPath.size() - 4);
    for (const char* ending : {".shx", ".dbf"}) {
        if (!isFile(stem + ending))
            return ending;
    }
    return std::string();
}

// Reads every feature the store lists: a truncated ".shp" file still lists
// the records of its index, but the reader passes over those it cannot read.
bool readsWhole(StoreCore::DataStore* store, std::string& reason)
{
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> ids;
    size_t read = 0;
    while (reader.getNextBlock(ids, features))
        read += features.size();
    const size_t listed = reader.getIdCount();
    store->ResetReading();
    if (read == listed)
        return true;
    reason = "holds " + std::to_string(listed) + " features, " + std::to_string(read) + " of them readable";
    return false;
}

void releaseSource(StoreCore::DataStore*& store)
{
    StoreCore::SpatialDataStore* spatial = store;
    OverlayOps::DataStoreImport::releaseSpatialDataStoreAndConnection(spatial, true);
    store = nullptr;
}

} // namespace

CityMergeRunner* CityMergeRunner::create()
{
    return new (std::nothrow) CityMergeRunner();
}

void CityMergeRunner::destroy(CityMergeRunner*& runner)
{
    delete runner;
    runner = nullptr;
}

void CityMergeRunner::setSrcFilePath(const char* text) { m_srcFilePath = text != nullptr ? text : ""; }
void CityMergeRunner::setSrcTemplatePath(const char* text) { m_srcTemplatePath = text != nullptr ? text : ""; }
void CityMergeRunner::setDstFilePath(const char* text) { m_dstFilePath = text != nullptr ? text : ""; }
void CityMergeRunner::setLcaName(const char* text) { m_lcaName = text != nullptr ? text : ""; }
void CityMergeRunner::setTemplateCounty(const char* text) { m_templateCounty = text != nullptr ? text : ""; }
void CityMergeRunner::setTemplateCity(const char* text) { m_templateCity = text != nullptr ? text : ""; }
void CityMergeRunner::setTemplateAutomatic(const char* text) { m_templateAutomatic = text != nullptr ? text : ""; }

bool CityMergeRunner::fail(const std::string& reason)
{
    m_error = reason;
    return false;
}

void CityMergeRunner::note(const std::string& reason)
{
    if (m_error.empty())
        m_error = reason;
    else
        m_error += "; " + reason;
}

bool CityMergeRunner::exportResult()
{
    if (m_srcFilePath.empty())
        return fail("city merge: no source folder given");
    if (m_dstFilePath.empty())
        return fail("city merge: no destination folder given");
    if (m_srcTemplatePath.empty())
        return fail("city merge: no template folder given");
    // UTF-8 is this platform's code page: the conversion changes nothing,
    // so a second run on the same runner is the same run.
    for (std::string* text : {&m_srcTemplatePath, &m_srcFilePath, &m_dstFilePath, &m_templateCity,
             &m_templateCounty, &m_templateAutomatic})
        *text = utf8ToLocal(*text);
    const bool data = exportDataResult();
    const std::string dataError = m_error;
    const bool templates = exportTemplateResult();
    if (!dataError.empty()) {
        const std::string templateError = m_error;
        m_error = dataError;
        if (!templateError.empty())
            note(templateError);
    }
    return data && templates;
}

bool CityMergeRunner::exportDataResult()
{
    m_error.clear();
    if (!isFolder(m_srcFilePath))
        return fail("city merge: source folder " + m_srcFilePath + " does not exist");
    if (!isFolder(m_dstFilePath)) {
        std::error_code made;
        fs::create_directories(toNativePath(m_dstFilePath), made);
        if (!isFolder(m_dstFilePath))
            return fail("city merge: destination folder " + m_dstFilePath + " cannot be made");
    }
    const std::string source = toNativePath(m_srcFilePath);
    const std::string destination = toNativePath(m_dstFilePath);
    const std::vector<std::string> counties = listEntries(source, true);
    if (counties.empty())
        return true;
    std::vector<std::vector<std::string>> countyFiles;
    for (const std::string& county : counties)
        countyFiles.push_back(listEntries(source + "/" + county, false));

    // The layers are those of the first county: a layer it lacks is not
    // merged even when other counties hold it.
    std::vector<std::string> layers;
    for (const std::string& file : countyFiles[0]) {
        const std::string stem = OverlayOps::getFileStem(file);
        if (std::find(layers.begin(), layers.end(), stem) == layers.end())
            layers.push_back(stem);
    }

    for (const std::string& layer : layers) {
        if (layer == m_lcaName)
            continue;
        StoreCore::StoreCoreVectorT<StoreCore::DataStore*> stores;
        bool complete = true;
        for (size_t i = 0; i < counties.size(); ++i) {
            const std::string path = shapefileOf(source + "/" + counties[i], countyFiles[i], layer);
            if (path.empty())
                continue;
            // Without its index the set does not open; without its table it
            // would open with every attribute blank.
            const std::string missing = missingMember(path);
            if (!missing.empty()) {
                note("county " + counties[i] + ": layer " + layer + " (" + path + ") lacks its " + missing + " file");
                complete = false;
                continue;
            }
            StoreCore::SpatialDataStore* opened = OverlayOps::DataStoreImport::importSpatialDataStore(
                localToUtf8(path).c_str(), localToUtf8(layer).c_str(), StoreCore::DatastoreType_SHP,
                StoreCore::Encoding_ASCII, false);
            auto* store = dynamic_cast<StoreCore::DataStore*>(opened);
            std::string unread;
            if (store != nullptr && !readsWhole(store, unread)) {
                note("county " + counties[i] + ": layer " + layer + " (" + path + ") " + unread);
                complete = false;
            } else if (store != nullptr) {
                stores.push_back(store);
                continue;
            } else {
                note("county " + counties[i] + ": layer " + layer + " (" + path
                    + ") not opened: " + StoreCore::LastError::text());
                complete = false;
            }
            if (opened != nullptr)
                OverlayOps::DataStoreImport::releaseSpatialDataStoreAndConnection(opened, true);
        }
        // A merged layer short of a county's features would pass for the
        // whole city: the earlier merged layer stays instead.
        if (stores.empty() || !complete) {
            for (StoreCore::DataStore*& store : stores)
                releaseSource(store);
            continue;
        }

        // The merged layer is written under a temporary name and replaces an
        // earlier one only once completely written.
        const std::string targetPath = destination + "/" + layer + ".shp";
        StoreTools::StagedOutput stage;
        const std::string stagedPath = stage.stageShapefile(targetPath);
        StoreCore::FeatureSchema* schema = nullptr;
        if (stores[0]->GetFeatureSchema() != nullptr)
            schema = stores[0]->GetFeatureSchema()->Clone();
        StoreCore::DataStore* target = stagedPath.empty() ? nullptr
            : OverlayOps::DataStoreSetup::createConnectionAndDataStore(stores[0], localToUtf8(stagedPath).c_str(),
                localToUtf8(layer).c_str(), StoreCore::DatastoreType_SHP, true, true, schema);
        if (schema != nullptr)
            StoreCore::FeatureSchema::DestroyFeatureSchema(schema);
        if (target == nullptr) {
            note("merged layer " + targetPath + " not created: "
                + (stagedPath.empty() ? stage.lastError() : StoreCore::LastError::text()));
        } else {
            bool merged = false;
            StoreTools::DataStoreMerge* merge = StoreTools::DataStoreMerge::create();
            if (merge != nullptr) {
                merge->setSourceDataStore(stores);
                merge->setTargertDataStore(target);
                merged = merge->beginMerge();
                if (!merged)
                    note(merge->error());
                StoreTools::DataStoreMerge::destroy(merge);
            }
            if (!OverlayOps::DataStoreImport::releaseDataStoreAndConnection(target, true)) {
                merged = false;
                note("merged layer " + targetPath + " not saved: " + StoreCore::LastError::text());
            }
            if (merged && !stage.commit())
                note("merged layer " + targetPath + " not put in place: " + stage.lastError());
        }
        for (StoreCore::DataStore*& store : stores)
            releaseSource(store);
    }

    // The layer kept per county: each county's copy in a subfolder of the
    // county's name.
    if (std::find(layers.begin(), layers.end(), m_lcaName) != layers.end()) {
        for (size_t i = 0; i < counties.size(); ++i) {
            const std::string folder = destination + "/" + counties[i];
            ::mkdir(folder.c_str(), 0777);
            const std::string path = shapefileOf(source + "/" + counties[i], countyFiles[i], m_lcaName);
            if (path.empty())
                continue;
            const std::string target = folder + "/" + m_lcaName + ".shp";
            if (!copyShapefileSet(path, target))
                note("layer " + path + " not copied to " + target);
        }
    }
    return m_error.empty();
}

bool CityMergeRunner::exportTemplateResult()
{
    m_error.clear();
    if (!isFolder(m_srcTemplatePath))
        return fail("city templates: template folder " + m_srcTemplatePath + " does not exist");
    if (!isFolder(m_srcFilePath))
        return fail("city templates: source folder " + m_srcFilePath + " does not exist");
    const std::string templates = toNativePath(m_srcTemplatePath);

    // The automatic name: the stem of the automatic template, or of the last
    // file listed when it is not there.
    std::string automaticName;
    const std::vector<std::string> files = listEntries(templates, false);
    for (const std::string& file : files) {
        if (OverlayOps::getFileStem(file) == m_templateAutomatic) {
            automaticName = m_templateAutomatic;
            break;
        }
    }
    if (automaticName.empty() && !files.empty())
        automaticName = OverlayOps::getFileStem(files.back());

    const std::vector<std::string> dashParts = OverlayOps::splitString(automaticName, "-");
    const std::vector<std::string> spaceParts = OverlayOps::splitString(automaticName, " ");
    const std::vector<std::string> countyParts = OverlayOps::splitString(m_templateCounty, "_");
    const std::vector<std::string> cityParts = OverlayOps::splitString(m_templateCity, "_");
    const std::vector<std::string> sourceParts = OverlayOps::splitString(m_srcFilePath, "\\/");
    if (dashParts.empty() || spaceParts.size() < 2)
        return fail("city templates: automatic template name \"" + automaticName
            + "\" lacks the scale and series parts (\"25-50万 XYZ(...)\")");
    const std::vector<std::string> seriesParts = OverlayOps::splitString(spaceParts[1], "(");
    if (seriesParts.empty())
        return fail("city templates: automatic template name \"" + automaticName + "\" lacks the series part");
    if (countyParts.empty())
        return fail("city templates: county template name \"" + m_templateCounty + "\" lacks a prefix");
    if (cityParts.empty())
        return fail("city templates: city template name \"" + m_templateCity + "\" lacks a prefix");
    if (sourceParts.empty())
        return fail("city templates: source folder " + m_srcFilePath + " has no name");
    const std::string a = dashParts[0];
    const std::string b = replaceAll(spaceParts[0], kTenThousand, "w");
    const std::string c = seriesParts[0];
    const std::string k = countyParts[0];
    const std::string y = cityParts[0];
    const std::string city = sourceParts.back();
    const std::vector<std::string> counties = listEntries(m_srcFilePath, true);

    const std::string seriesRelative = a + kSeriesSuffix + "/" + b + c;
    const std::string series = templates + "/" + seriesRelative;
    const std::string countyTemplate = series + "/" + m_templateCounty + ".xml";
    const std::string cityTemplate = series + "/" + m_templateCity + ".xml";
    const std::string automaticTemplate = templates + "/" + m_templateAutomatic + ".xml";

    // Every template is read before anything is written: a missing one
    // leaves every file as it was.
    std::vector<std::string> countyLines;
    std::vector<std::string> cityLines;
    std::vector<std::string> automaticLines;
    if (!isFile(countyTemplate) || !readLines(countyTemplate, countyLines))
        return fail("city templates: county template " + countyTemplate + " cannot be read");
    if (!isFile(cityTemplate) || !readLines(cityTemplate, cityLines))
        return fail("city templates: city template " + cityTemplate + " cannot be read");
    if (!isFile(automaticTemplate) || !readLines(automaticTemplate, automaticLines))
        return fail("city templates: automatic template " + automaticTemplate + " cannot be read");

    bool written = true;
    auto replaceFile = [&](const std::string& path, const std::string& text) {
        std::string error;
        if (!IO::replaceFileText(path, text, &error)) {
            note("city templates: " + path + " not written: " + error);
            written = false;
        }
    };

    // County mission files: a line naming a child path names the county.
    for (const std::string& county : counties) {
        std::string text;
        for (const std::string& line : countyLines) {
            if (line.find("<ChildPath>") != std::string::npos)
                text += "<ChildPath>" + xmlText(localToUtf8(county)) + "</ChildPath>\n";
            else
                text += line + "\n";
        }
        replaceFile(series + "/" + k + "_" + county + ".xml", text);
    }

    // City mission file: the merge of the per-county copies comes before
    // the first mission (or the MissionWhileNum line standing before it).
    std::string mergeMission = localToUtf8(std::string("<Mission id=\"") + kMergeMissionId + "\" note=\"数据合并\">") + "\n";
    mergeMission += "<ParaIn>\n";
    for (const std::string& county : counties)
        mergeMission += localToUtf8("<FilePath SQL=\"\">" + xmlText(county) + "/" + xmlText(m_lcaName) + ".shp</FilePath>") + "\n";
    mergeMission += "<Paras deleteDuplicate=\"false\"/>\n";
    mergeMission += "</ParaIn>\n";
    mergeMission += "<ParaOut>\n";
    mergeMission += "<FilePath editable=\"true\">" + xmlText(m_lcaName) + ".shp</FilePath>\n";
    mergeMission += "</ParaOut>\n";
    mergeMission += "</Mission>\n";
    std::string cityText;
    bool merged = false;
    for (const std::string& line : cityLines) {
        if (!merged && line.find("<Mission") != std::string::npos) {
            cityText += mergeMission;
            merged = true;
        }
        cityText += line + "\n";
    }
    const std::string cityFile = y + "_" + city + ".xml";
    replaceFile(series + "/" + cityFile, cityText);

    // Automatic link file: every line naming the county template is followed
    // by the links to all county files and the city file.
    // The links an earlier run added are dropped first: a second run gives
    // the same file, not a second set of links.
    const std::string linkStart = localToUtf8("<Link run=\"true\">" + xmlText(seriesRelative + "/"));
    const std::string countyLinkStart = linkStart + localToUtf8(xmlText(k + "_"));
    const std::string cityLink = localToUtf8("<Link run=\"true\">" + xmlText(seriesRelative + "/" + cityFile) + "</Link>");
    std::string links;
    for (const std::string& county : counties)
        links += localToUtf8("<Link run=\"true\">" + xmlText(seriesRelative + "/" + k + "_" + county + ".xml") + "</Link>") + "\n";
    links += cityLink + "\n";
    const std::string countyName = localToUtf8(m_templateCounty);
    std::string automaticText;
    for (const std::string& line : automaticLines) {
        const std::string bare = !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
        if (bare == cityLink || (bare.compare(0, countyLinkStart.size(), countyLinkStart) == 0 && endsWith(bare, ".xml</Link>")))
            continue;
        automaticText += line + "\n";
        if (line.find(countyName) != std::string::npos)
            automaticText += links;
    }
    replaceFile(automaticTemplate, automaticText);
    return written;
}

} // namespace TaskRunner
} // namespace Vel
