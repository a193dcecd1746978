// Drawing documents as SQLite databases: a describing row for the list, a
// table listing the layers and one table a layer holding its style block
// and object texts.

#include "SqliteDatabase.h"
#include "StreamXml.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Stream/GraphicsKitStream/GraphicsKitStream.h>
#include <GraphicsKit/Stream/ValueText.h>
#include <GraphicsKit/Styles/PropertyPool.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <unistd.h>

namespace Vel {
namespace GraphicsKit {

namespace {

constexpr const char* kSqlListTable = "GraphicsListDescribe";
constexpr const char* kSqlListColumns =
    "id integer primary key,Backcolor text,ViewExtent text,ActiveLayerID text,ActiveLayerName text";
constexpr const char* kSqlListInsert = "Backcolor,ViewExtent,ActiveLayerID,ActiveLayerName";
constexpr const char* kSqlLayersTable = "DrawLayerDescribe";
constexpr const char* kSqlLayersColumns = "id integer primary key,layerName text,layerID text";
constexpr const char* kSqlLayersInsert = "layerName,layerID";
constexpr const char* kSqlLayerColumns = "id integer primary key,value text";
constexpr const char* kSqlLayerInsert = "value";

bool sqlPoolOn() { return Context_Vel_Underground::getPropertyPoolManager()->getUsePool(); }

std::string sqlLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// One table name a layer. SQLite compares table names ignoring ASCII case,
// so a name equal to an earlier one that way, or to a describing table's,
// gets "_" and the layer's position appended and every layer keeps its own
// table.
std::vector<std::string> sqlLayerTableNames(const GraphicsList& list)
{
    std::set<std::string> used = {sqlLower(kSqlListTable), sqlLower(kSqlLayersTable)};
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < list.getLayerCount(); ++i) {
        const DrawLayer* layer = list.getLayer(i);
        std::string name = layer && *layer->getName() ? layer->getName() : "nul";
        while (used.count(sqlLower(name)))
            name += "_" + std::to_string(i);
        used.insert(sqlLower(name));
        names.push_back(name);
    }
    return names;
}

bool sqlSaveListDescribe(SqliteDatabase& db, const std::string& table, const std::string& columns,
                         const std::string& insert, const GraphicsList& list)
{
    if (db.hasTable(table) && db.dropTable(table) != 0)
        return false;
    if (db.createTable(table, columns) != 0)
        return false;
    const Color& back = list.getBackgroundColor();
    const Extent view = list.getViewExtent();
    const DrawLayer* active = list.getActiveLayer();
    const std::vector<std::string> values = {
        intToText(back.alpha()) + "*" + intToText(back.red()) + "*" + intToText(back.green()) + "*"
            + intToText(back.blue()),
        realToText(view.getMinX()) + "*" + realToText(view.getMinY()) + "*" + realToText(view.getMaxX()) + "*"
            + realToText(view.getMaxY()),
        active ? intToText(active->getID()) : std::string(), active ? std::string(active->getName()) : std::string()};
    return db.insertRow(table, insert, values) == 0;
}

bool sqlSaveLayersDescribe(SqliteDatabase& db, const std::string& table, const std::string& columns,
                           const std::string& insert, const GraphicsList& list, const std::vector<std::string>& names)
{
    if (db.hasTable(table) && db.dropTable(table) != 0)
        return false;
    if (db.createTable(table, columns) != 0)
        return false;
    for (std::uint64_t i = 0; i < list.getLayerCount(); ++i) {
        const DrawLayer* layer = list.getLayer(i);
        if (layer && db.insertRow(table, insert, {names[i], intToText(layer->getID())}) != 0)
            return false;
    }
    return true;
}

bool sqlSaveLayer(SqliteDatabase& db, const std::string& table, const std::string& columns, const std::string& insert,
                  DrawLayer& layer)
{
    if (db.hasTable(table) && db.dropTable(table) != 0)
        return false;
    if (db.createTable(table, columns) != 0)
        return false;
    std::vector<DrawObject*> objects;
    for (std::uint64_t i = 0; i < layer.getCount(); ++i)
        objects.push_back(layer.getObject(i));
    if (sqlPoolOn()) {
        // The block must name every style an object row refers to.
        for (DrawObject* object : objects)
            StreamElements::internObjectStyles(object);
        if (db.insertRow(table, insert, {StreamElements::saveDrawObjectProperty(objects)}) != 0)
            return false;
    }
    for (DrawObject* object : objects)
        if (db.insertRow(table, insert, {StreamElements::saveDrawObject(object)}) != 0)
            return false;
    return true;
}

struct SqlListDescription {
    bool read = false;
    Color back = Color(255, 255, 255, 255);
    bool hasView = false;
    double view[4] = {0, 0, 0, 0};
    int activeId = 0;
    std::string activeName;
};

SqlListDescription sqlReadListDescribe(SqliteDatabase& db, const std::string& table)
{
    SqlListDescription description;
    std::vector<std::vector<std::string>> rows;
    if (!db.selectAll(table, rows))
        return description;
    description.read = true;
    for (const auto& row : rows) {
        if (row.size() > 1 && row[1].find('*') != std::string::npos) {
            const std::vector<std::string> parts = splitText(row[1], "*");
            if (parts.size() == 4) {
                unsigned char b[4];
                for (int i = 0; i < 4; ++i)
                    b[i] = static_cast<unsigned char>(textToInt(parts[i]) & 0xFF);
                description.back = Color(b[0], b[1], b[2], b[3]);
            }
        }
        if (row.size() > 2 && row[2].find('*') != std::string::npos) {
            const std::vector<std::string> parts = splitText(row[2], "*");
            if (parts.size() == 4) {
                for (int i = 0; i < 4; ++i)
                    description.view[i] = textToReal(parts[i]);
                description.hasView = true;
            }
        }
        if (row.size() > 3)
            description.activeId = textToInt(row[3]);
        if (row.size() > 4)
            description.activeName = row[4];
    }
    return description;
}

// Names and ids of the listed layers.
std::vector<std::pair<std::string, int>> sqlReadLayersDescribe(SqliteDatabase& db, const std::string& table)
{
    std::vector<std::pair<std::string, int>> layers;
    std::vector<std::vector<std::string>> rows;
    if (!db.selectAll(table, rows))
        return layers;
    for (const auto& row : rows)
        if (row.size() > 1)
            layers.emplace_back(row[1], row.size() > 2 ? textToInt(row[2]) : 0);
    return layers;
}

DrawLayer* sqlReadLayer(SqliteDatabase& db, const std::string& table)
{
    std::vector<std::vector<std::string>> rows;
    if (!db.selectAll(table, rows))
        return nullptr;
    DrawLayer* layer = DrawLayerFactory::createDrawLayer();
    const bool poolOn = sqlPoolOn();
    static const std::string blockEnd = "</styles>";
    for (const auto& row : rows) {
        if (row.size() < 2)
            continue;
        const std::string& text = row[1];
        if (poolOn && text.size() >= blockEnd.size()
            && text.compare(text.size() - blockEnd.size(), blockEnd.size(), blockEnd) == 0) {
            GraphicsKitStream::loadStylesFromXML(text.c_str());
            continue;
        }
        if (text.empty())
            continue;
        if (DrawObject* object = GraphicsKitStream::loadDrawObjectFromXML(text.c_str(), poolOn))
            layer->add(object, true, true);
    }
    return layer;
}

// A temporary database beside the target, renamed over it only once every
// table is written in one transaction.
class SqlScratchFile {
public:
    explicit SqlScratchFile(const std::string& target) : m_target(target)
    {
        std::string pattern = target + ".XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd >= 0) {
            close(fd);
            m_path = pattern;
        }
    }
    SqlScratchFile(const SqlScratchFile&) = delete;
    SqlScratchFile& operator=(const SqlScratchFile&) = delete;
    ~SqlScratchFile()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    const std::string& path() const { return m_path; }
    bool commit()
    {
        if (m_path.empty() || std::rename(m_path.c_str(), m_target.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_target;
    std::string m_path;
};

} // namespace

bool GraphicsKitStream::saveGraphicsListToSqlite(const char* path, GraphicsList* list)
{
    if (!list)
        return false;
    const std::string target = StreamElements::streamFilePath(path);
    SqlScratchFile scratch(target);
    if (scratch.path().empty())
        return false;
    {
        SqliteDatabase db;
        if (!db.open(scratch.path(), false) || db.execute("BEGIN") != 0)
            return false;
        const std::vector<std::string> names = sqlLayerTableNames(*list);
        bool written = sqlSaveListDescribe(db, kSqlListTable, kSqlListColumns, kSqlListInsert, *list)
            && sqlSaveLayersDescribe(db, kSqlLayersTable, kSqlLayersColumns, kSqlLayersInsert, *list, names);
        for (std::uint64_t i = 0; written && i < list->getLayerCount(); ++i) {
            DrawLayer* layer = list->getLayer(i);
            if (layer && layer->getCount() > 0)
                written = sqlSaveLayer(db, names[i], kSqlLayerColumns, kSqlLayerInsert, *layer);
        }
        if (!written || db.execute("COMMIT") != 0)
            return false;
    }
    return scratch.commit();
}

void GraphicsKitStream::loadGraphicsListFromSqlite(const char* path, GraphicsList*& list)
{
    SqliteDatabase db;
    if (!db.open(StreamElements::streamFilePath(path), true))
        return;
    const SqlListDescription description = sqlReadListDescribe(db, kSqlListTable);
    if (!description.read)
        return;
    if (!list)
        list = GraphicsList::create();
    list->setBackgroundColor(description.back);
    if (description.hasView)
        list->setViewExtent(Extent(description.view[0], description.view[1], description.view[2], description.view[3]));
    bool madeActive = false;
    for (const auto& [name, id] : sqlReadLayersDescribe(db, kSqlLayersTable)) {
        DrawLayer* layer = sqlReadLayer(db, name);
        if (!layer)
            continue;
        layer->setName(name.c_str());
        layer->setID(id);
        if (!madeActive && id == description.activeId) {
            list->setActiveLayer(layer);
            madeActive = true;
        }
        list->addLayer(layer, true);
    }
    if (!list->getActiveLayer() && list->getLayerCount() > 0)
        list->setActiveLayer(list->getLayer(0));
}

bool GraphicsKitStream::saveGraphicsListDescribeToSqlite(const char* path, const char* table, const char* columns,
                                                         const char* insert, GraphicsList* list)
{
    SqliteDatabase db;
    return list && table && columns && insert && db.open(StreamElements::streamFilePath(path), false)
        && sqlSaveListDescribe(db, table, columns, insert, *list);
}

GraphicsList* GraphicsKitStream::loadGraphicsListDescribeFromSqlite(const char* path, const char* table)
{
    SqliteDatabase db;
    if (!table || !db.open(StreamElements::streamFilePath(path), true))
        return nullptr;
    const SqlListDescription description = sqlReadListDescribe(db, table);
    if (!description.read)
        return nullptr;
    GraphicsList* list = GraphicsList::create();
    list->clearLayers();
    list->setBackgroundColor(description.back);
    if (description.hasView)
        list->setViewExtent(Extent(description.view[0], description.view[1], description.view[2], description.view[3]));
    DrawLayer* placeholder = DrawLayerFactory::createDrawLayer();
    placeholder->setID(description.activeId);
    placeholder->setName(description.activeName.c_str());
    list->setActiveLayer(placeholder);
    return list;
}

bool GraphicsKitStream::saveDrawLayerDescribeToSqlite(const char* path, const char* table, const char* columns,
                                                      const char* insert, GraphicsList* list)
{
    SqliteDatabase db;
    return list && table && columns && insert && db.open(StreamElements::streamFilePath(path), false)
        && sqlSaveLayersDescribe(db, table, columns, insert, *list, sqlLayerTableNames(*list));
}

std::vector<std::string> GraphicsKitStream::loadDrawLayerDescribeFromSqlite(const char* path, const char* table)
{
    std::vector<std::string> names;
    SqliteDatabase db;
    if (!table || !db.open(StreamElements::streamFilePath(path), true))
        return names;
    for (const auto& entry : sqlReadLayersDescribe(db, table))
        names.push_back(entry.first);
    return names;
}

bool GraphicsKitStream::saveDrawLayerToSqlite(const char* path, const char* table, const char* columns,
                                              const char* insert, DrawLayer* layer)
{
    if (!layer || layer->getCount() == 0 || !table || !columns || !insert)
        return false;
    SqliteDatabase db;
    return db.open(StreamElements::streamFilePath(path), false) && sqlSaveLayer(db, table, columns, insert, *layer);
}

DrawLayer* GraphicsKitStream::loadDrawLayerFromSqlite(const char* path, const char* table)
{
    SqliteDatabase db;
    if (!table || !db.open(StreamElements::streamFilePath(path), true))
        return nullptr;
    return sqlReadLayer(db, table);
}

} // namespace GraphicsKit
} // namespace Vel
