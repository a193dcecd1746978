#include "ShapeAttributeCache.h"

#include "ProviderText.h"

#include <DbStore/SQLiteDBConnection.h>
#include <DbStore/SQLiteGeneralDataStore.h>

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Field.h>
#include <StoreCore/GeneralDataStore.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Vel {
namespace StoreCore {

namespace {

std::vector<std::string> columnNames(const FeatureSchema& schema)
{
    std::vector<std::string> names;
    for (uint64_t key = 0; key <= schema.GetMaxKey() && schema.GetFieldCount() > 0; ++key) {
        const Field* field = schema.GetField(key);
        if (field != nullptr)
            names.push_back(std::string(field->Name()) + ":" + std::to_string(static_cast<int>(field->Datatype())));
    }
    return names;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool nameCharacter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

// The names a condition uses, lower-cased: bare words and the contents of
// double quotes, backquotes or brackets; text in single quotes is a value.
std::set<std::string> conditionNames(const std::string& condition)
{
    std::set<std::string> names;
    size_t i = 0;
    while (i < condition.size()) {
        const char c = condition[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::string quoted;
            ++i;
            while (i < condition.size()) {
                if (condition[i] == close) {
                    // A doubled quote stands for itself.
                    if (close != ']' && i + 1 < condition.size() && condition[i + 1] == close) {
                        quoted += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += condition[i++];
            }
            if (c != '\'')
                names.insert(lowered(quoted));
        } else if (nameCharacter(c)) {
            const size_t start = i;
            while (i < condition.size() && nameCharacter(condition[i]))
                ++i;
            names.insert(lowered(condition.substr(start, i - start)));
        } else {
            ++i;
        }
    }
    return names;
}

} // namespace

ShapeAttributeCache::ShapeAttributeCache() = default;

ShapeAttributeCache::~ShapeAttributeCache() { release(); }

void ShapeAttributeCache::release()
{
    m_table.reset();
    m_connection.reset();
    m_indexed.clear();
    m_unindexed.clear();
    m_filled = false;
}

bool ShapeAttributeCache::failed(const std::string& message)
{
    m_error = message;
    LastError::set("attribute cache " + m_tableName, message);
    return false;
}

std::string ShapeAttributeCache::tableName(const char* connectionString)
{
    std::string title = connectionString != nullptr ? connectionString : "";
    const size_t slash = title.find_last_of("\\/");
    if (slash != std::string::npos)
        title = title.substr(slash + 1);
    const size_t dot = title.find_last_of('.');
    if (dot != std::string::npos)
        title = title.substr(0, dot);
    if (!title.empty() && title[0] >= '0' && title[0] <= '9')
        title = "s" + title;
    for (char& c : title) {
        if (std::strchr(" -#*&()!@$%^+=", c) != nullptr && c != '\0')
            c = 'd';
    }
    return title;
}

bool ShapeAttributeCache::create(const char* connectionString, FeatureSchema* schema)
{
    if (schema == nullptr)
        return failed("the layer has no schema");
    // A table made for another file or other columns (the layer was bound
    // again, to another file or after a field was added) is made anew.
    std::vector<std::string> names = columnNames(*schema);
    names.push_back(connectionString != nullptr ? connectionString : "");
    if (m_table != nullptr && names == m_columnNames)
        return true;
    release();
    m_tableName = tableName(connectionString);
    m_connection.reset(new DbStore::SQLiteDBConnection());
    m_connection->SetConnectionString(":memory:");
    m_connection->SetAccessUpdate(true);
    // Texts and conditions are in the layer's code page.
    m_connection->SetEncoding(schema->GetStringEncoding());
    if (m_connection->Open() != ConnectionState_Open) {
        const std::string reason = m_connection->GetLastError();
        release();
        return failed("cannot open an in-memory database: " + reason);
    }
    m_table.reset(new DbStore::SQLiteGeneralDataStore());
    if (!DbStore::SQLiteGeneralDataStore::CreateLayer(
            m_connection->GetConnectionString(), m_tableName.c_str(), schema, m_connection.get())
        || !m_table->SetConnectionLyrRef(m_connection.get(), m_tableName.c_str())) {
        const std::string reason = m_table->GetLastError() != nullptr ? m_table->GetLastError() : "cannot make the table";
        release();
        return failed(reason);
    }
    m_columnNames = names;
    m_tableColumns.clear();
    if (const FeatureSchema* tableSchema = m_table->GetFeatureSchema()) {
        for (uint64_t key = 0; key <= tableSchema->GetMaxKey() && tableSchema->GetFieldCount() > 0; ++key) {
            const Field* field = tableSchema->GetField(key);
            if (field != nullptr && field->Name() != nullptr)
                m_tableColumns.push_back(field->Name());
        }
    }
    m_error.clear();
    return true;
}

bool ShapeAttributeCache::fill(GeneralDataStore& layer, FeatureSchema* schema)
{
    if (m_table == nullptr)
        return failed("there is no cache table");
    // Counting the table's rows would cost a pass over them per query.
    if (m_filled || m_table->GetFeatureCount(true) > 0)
        return true;
    m_batches.clear();
    FeatureSchema* saved = schema->Clone();
    schema->SetAttributeIgnored(false);
    schema->SetGeometryIgnored(true);
    bool written = true;
    StoreCoreVectorT<Feature*> batch;
    auto handOver = [&]() {
        if (!batch.empty()) {
            written = m_table->InsertFeature(batch) && written;
            m_batches.push_back(batch.size());
        }
        for (Feature* feature : batch)
            Feature::DestroyFeature(feature);
        batch.clear();
    };
    const int maxId = layer.GetMaxFeatureID();
    for (int fid = 0; fid <= maxId && written; ++fid) {
        Feature* feature = layer.GetFeature(fid);
        if (feature != nullptr)
            batch.push_back(feature);
        if (fid > 0 && fid % kBatchSize == 0)
            handOver();
    }
    handOver();
    schema->RestoreFieldIgnoreFlagWithClone(saved);
    FeatureSchema::DestroyFeatureSchema(saved);
    if (!written) {
        const std::string reason = m_table->GetLastError() != nullptr ? m_table->GetLastError() : "a batch was not written";
        // A part of the records would answer as if it were all of them.
        clear();
        return failed(reason);
    }
    m_filled = true;
    return true;
}

bool ShapeAttributeCache::query(const char* condition, std::vector<int>& ids)
{
    ids.clear();
    if (m_table == nullptr)
        return failed("there is no cache table");
    indexColumnsOf(condition);
    StoreCoreVectorT<int> found = m_table->CriteriaQuery(condition, nullptr, SpatialOperations_Intersects);
    if (m_table->GetLastError() != nullptr) {
        m_error = m_table->GetLastError();
        LastError::set("the attribute condition \""
                + shownCondition(condition != nullptr ? condition : "", m_connection->GetEncoding()) + "\" cannot be used",
            m_error);
        return false;
    }
    ids.assign(found.begin(), found.end());
    return true;
}

void ShapeAttributeCache::indexColumnsOf(const char* condition)
{
    // Callers run one condition per record of another layer (key matches):
    // without an index each would scan the whole table. A column is indexed
    // the first time a condition names it; the index stays while the table
    // is emptied and filled again.
    if (condition == nullptr || m_indexed.size() + m_unindexed.size() == m_tableColumns.size())
        return;
    const std::set<std::string> named = conditionNames(condition);
    for (const std::string& column : m_tableColumns) {
        if (m_indexed.count(column) != 0 || m_unindexed.count(column) != 0 || named.count(lowered(column)) == 0)
            continue;
        // A column that takes no index is tried once; the query answers
        // without it, and its reason is no failure of the query.
        const std::string heldError = LastError::text();
        if (m_table->CreateColumnIndex(column.c_str())) {
            m_indexed.insert(column);
        } else {
            m_unindexed.insert(column);
            LastError::set(heldError);
        }
    }
}

bool ShapeAttributeCache::update(Feature& row)
{
    if (m_table == nullptr || !m_filled)
        return false;
    const std::string heldError = LastError::text();
    if (m_table->UpdateFeature(&row))
        return true;
    // The edit itself went into the layer: the copy is no longer its copy,
    // which is no failure of the edit.
    LastError::set(heldError);
    m_error = m_table->GetLastError() != nullptr ? m_table->GetLastError() : "a row cannot be updated";
    clear();
    return false;
}

void ShapeAttributeCache::clear()
{
    m_filled = false;
    if (m_table == nullptr)
        return;
    m_table->SetAttributeFilter(nullptr);
    m_table->GetSelection();
    m_table->DeleteSelection();
}

} // namespace StoreCore
} // namespace Vel
