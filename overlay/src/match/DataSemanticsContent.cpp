/*
 * Builds one text per feature from its name field values and numbers the features by that text.
 * process() reads the source stores, files each text under layer index and feature id, groups the
 * features by text and gives each a sort index: the text's place in the caller's list or, without
 * a list, a running number per distinct text. The getters only read these tables, so they find
 * nothing before process() has run. Text pointers they return lead into the tables and end with
 * reset().
 */
#include <OverlayOps/match/DataSemanticsContent.h>

#include <OverlayOps/fusion/FusionValues.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <new>
#include <set>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;

DataSemanticsContent* DataSemanticsContent::create()
{
    return new (std::nothrow) DataSemanticsContent();
}

void DataSemanticsContent::destroy(DataSemanticsContent*& content)
{
    delete content;
    content = nullptr;
}

void DataSemanticsContent::addSrsDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sourceStores.push_back(store);
}

void DataSemanticsContent::addFilterSelections(DataStore* store, StoreCore::StoreCoreVectorT<int>& fids)
{
    m_filterSelections.add(store, fids);
}

void DataSemanticsContent::addFilterSelections(DataStore* store, const char* where)
{
    if (store != nullptr)
        m_filterSelections.add(store, where != nullptr ? where : "");
}

void DataSemanticsContent::addNameFields(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_nameFields.emplace_back(name);
}

void DataSemanticsContent::addSemanticsFieldContent(const char* content)
{
    if (content != nullptr && *content != '\0')
        m_semanticsContents.emplace_back(content);
}

void DataSemanticsContent::reset()
{
    // Inputs go together with results, so stores and name fields have to be added again before the
    // next process().
    m_sourceStores.clear();
    m_filterSelections.clear();
    m_nameFields.clear();
    m_semanticsContents.clear();
    m_featureContents.clear();
    m_contentSortIndices.clear();
    m_featureSortIndices.clear();
    m_contentFeatures.clear();
    m_layerEncodings.clear();
    m_featureOrder.clear();
    m_contentOrder.clear();
}

bool DataSemanticsContent::readStore(DataStore* store, int layerIndex)
{
    const FeatureSchema* schema = store->GetFeatureSchema();
    // Without a schema the texts are treated as UTF-8, and the columns below all become -1.
    const StoreCore::Encoding encoding = schema != nullptr ? schema->GetStringEncoding() : StoreCore::Encoding_UTF8;
    m_layerEncodings[layerIndex] = encoding;
    std::vector<int> columns;
    // Each name field gets an entry, -1 where the store lacks it, so that a slot in the joined
    // text means the same field in every store.
    for (const std::string& name : m_nameFields)
        columns.push_back(schema != nullptr ? schema->GetFieldIndex(stringFromUTF8(name.c_str(), encoding).c_str())
                                            : -1);
    return readBlocks(store, m_filterSelections.find(store), [&](int fid, Feature& feature) {
        std::string content;
        const auto& attributes = feature.Attributemap();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                content += '\\';
            if (columns[i] >= 0 && attributes.find(columns[i]))
                content += variantToString(attributes.at(columns[i]));
        }
        // The layer index is part of the key because different layers may use the same feature
        // ids.
        m_featureContents.emplace(Key(layerIndex, fid), std::move(content));
        return true;
    });
}

bool DataSemanticsContent::process()
{
    if (m_sourceStores.empty() || m_nameFields.empty())
        return false;
    bool ok = true;
    for (size_t layer = 0; layer < m_sourceStores.size() && ok; ++layer)
        if (m_sourceStores[layer] != nullptr)
            ok = readStore(m_sourceStores[layer], static_cast<int>(layer));
    // A failed read or a run without features ends here, before groups and sort indexes are made.
    if (!ok || m_featureContents.empty())
        return false;

    // Turns the table round, from each text to the features that carry it.
    for (const auto& entry : m_featureContents)
        m_contentFeatures[entry.second].push_back(entry.first);

    // Without a list, distinct texts are numbered in the map's order and features with equal text
    // share the number: if (0, 3) and (1, 8) carry the first text, both get 0, and the features of
    // the next text get 1. m_contentSortIndices is filled only from a list.
    if (m_semanticsContents.empty()) {
        std::uint64_t number = 0;
        for (const auto& entry : m_contentFeatures) {
            for (const Key& key : entry.second)
                m_featureSortIndices.emplace(key, number);
            ++number;
        }
    } else {
        // The list as each store holds its texts: a feature's content is
        // compared with the list in its own store's encoding.
        std::map<StoreCore::Encoding, std::map<std::string, std::uint64_t> > listed;
        for (const auto& layer : m_layerEncodings) {
            auto& positions = listed[layer.second];
            // Layers of the same encoding share one table, so a filled one is not built again.
            if (!positions.empty())
                continue;
            for (size_t i = 0; i < m_semanticsContents.size(); ++i) {
                const std::string text = stringFromUTF8(m_semanticsContents[i].c_str(), layer.second);
                if (text.empty())
                    continue; // the code page cannot hold it: no content matches
                // emplace() keeps the entry already there, so a text listed twice has its earlier
                // place: the list A, B, A gives A 0 and B 1. m_contentSortIndices gathers the
                // texts of all encodings by the same rule.
                positions.emplace(text, i);
                m_contentSortIndices.emplace(text, i);
            }
        }
        for (const auto& entry : m_featureContents) {
            const auto encoding = m_layerEncodings.find(entry.first.first);
            // A feature whose text is not in the list keeps this value, so it still has an entry
            // and can be fetched.
            std::uint64_t sortIndex = kUnlistedSortIndex;
            if (encoding != m_layerEncodings.end()) {
                const auto& positions = listed[encoding->second];
                const auto found = positions.find(entry.second);
                if (found != positions.end())
                    sortIndex = found->second;
            }
            m_featureSortIndices.emplace(entry.first, sortIndex);
        }
    }

    // The maps cannot be addressed by position, so these flat key lists turn an index from 0
    // upwards into a lookup for getFeatureInfo() and getContent().
    m_featureOrder.clear();
    for (const auto& entry : m_featureContents)
        m_featureOrder.push_back(entry.first);
    m_contentOrder.clear();
    for (const auto& entry : m_contentFeatures)
        m_contentOrder.push_back(entry.first);
    return true;
}

// The index runs through the features of all layers together. When the result is false, the output
// arguments keep their old values.
bool DataSemanticsContent::getFeatureInfo(std::uint64_t index, int& layerIndex, int& fid, const char*& content) const
{
    if (index >= m_featureOrder.size())
        return false;
    const auto found = m_featureContents.find(m_featureOrder[index]);
    if (found == m_featureContents.end())
        return false;
    layerIndex = found->first.first;
    fid = found->first.second;
    content = found->second.c_str();
    return true;
}

// Uses the same order as the overload above, so one index names the same feature in both.
bool DataSemanticsContent::getFeatureInfo(std::uint64_t index, int& layerIndex, int& fid,
                                          std::uint64_t& sortIndex) const
{
    if (index >= m_featureOrder.size())
        return false;
    const auto found = m_featureSortIndices.find(m_featureOrder[index]);
    if (found == m_featureSortIndices.end())
        return false;
    layerIndex = found->first.first;
    fid = found->first.second;
    sortIndex = found->second;
    return true;
}

bool DataSemanticsContent::cacFeatureContent(const int& layerIndex, const int& fid, const char*& content) const
{
    const auto found = m_featureContents.find(Key(layerIndex, fid));
    if (found == m_featureContents.end())
        return false;
    content = found->second.c_str();
    return true;
}

bool DataSemanticsContent::cacFeatureContent(const int& layerIndex, const int& fid, std::uint64_t& sortIndex) const
{
    const auto found = m_featureSortIndices.find(Key(layerIndex, fid));
    if (found == m_featureSortIndices.end())
        return false;
    sortIndex = found->second;
    return true;
}

// The listed texts are stored in the encodings of the stores, so content has to be given in such
// an encoding to be found.
bool DataSemanticsContent::cacContentSortIndex(const char* content, std::uint64_t& sortIndex) const
{
    const auto found = m_contentSortIndices.find(std::string(content != nullptr ? content : ""));
    if (found == m_contentSortIndices.end())
        return false;
    sortIndex = found->second;
    return true;
}

// The index counts distinct texts, not features. Without a caller's list it equals the sort index
// of the text, as both follow the order of m_contentFeatures.
bool DataSemanticsContent::getContent(std::uint64_t index, const char*& content) const
{
    if (index >= m_contentOrder.size())
        return false;
    const auto found = m_contentFeatures.find(m_contentOrder[index]);
    if (found == m_contentFeatures.end())
        return false;
    content = found->first.c_str();
    return true;
}

// Appends to both arrays in step, so equal positions describe one feature. Neither array is
// emptied first.
bool DataSemanticsContent::cacContentFeatureInfo(const char* content, StoreCore::StoreCoreVectorT<int>& layerIndices,
                                                 StoreCore::StoreCoreVectorT<int>& fids) const
{
    const auto found = m_contentFeatures.find(std::string(content != nullptr ? content : ""));
    if (found == m_contentFeatures.end())
        return false;
    for (const Key& key : found->second) {
        layerIndices.push_back(key.first);
        fids.push_back(key.second);
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
