#pragma once

// The semantic content of every feature of a set of layers: the texts of
// its name-field values joined by a backslash (n name fields always give n
// pieces), and a sort index that ranks the content, by its position in a
// priority list of contents when one is given (9999999999 for a content not
// listed), otherwise by the byte order of the distinct contents met.
//
// Features are keyed by (layer index, feature id), the layer index being the
// store's position in the list of source stores. The stores are the
// caller's. Returned texts point into the object's maps and stay valid until
// reset or destruction.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataSemanticsContent {
public:
    // The sort index of a content the priority list does not hold.
    static constexpr std::uint64_t kUnlistedSortIndex = 9999999999ULL;

    DataSemanticsContent() = default;
    // Containers only: member-wise copies.
    DataSemanticsContent(const DataSemanticsContent&) = default;
    DataSemanticsContent& operator=(const DataSemanticsContent&) = default;
    ~DataSemanticsContent() { reset(); }

    // Null when no memory can be had.
    static DataSemanticsContent* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataSemanticsContent*& content);

    // Appends the store; null is ignored.
    void addSrsDataStore(StoreCore::DataStore* store);
    // Keyed append of the only FIDs to read (SelectionMap): a null store or
    // an empty list changes nothing.
    void addFilterSelections(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& fids);
    // The FIDs the store's condition selects (UTF-8 where text); selecting
    // nothing leaves the store unfiltered.
    void addFilterSelections(StoreCore::DataStore* store, const char* where);
    // Appends a non-empty name (UTF-8; null counts as "").
    void addNameFields(const char* name);
    // Appends a non-empty content (UTF-8; null counts as "") to the
    // priority list.
    void addSemanticsFieldContent(const char* content);
    void reset();

    // Reads every source store (a null entry keeps its layer index) and
    // computes contents and sort indices. False without a source store or
    // name field, when no feature was read, or, with the reason in
    // LastError, when a store's reading broke off. The maps are not cleared
    // first.
    bool process();

    std::uint64_t getFeatureCount() const { return m_featureContents.size(); }
    // The entry at that position of the features in key order.
    bool getFeatureInfo(std::uint64_t index, int& layerIndex, int& fid, const char*& content) const;
    bool getFeatureInfo(std::uint64_t index, int& layerIndex, int& fid, std::uint64_t& sortIndex) const;
    bool cacFeatureContent(const int& layerIndex, const int& fid, const char*& content) const;
    bool cacFeatureContent(const int& layerIndex, const int& fid, std::uint64_t& sortIndex) const;
    bool cacFeatureSortContent(const int& layerIndex, const int& fid, std::uint64_t& sortIndex) const
    {
        return cacFeatureContent(layerIndex, fid, sortIndex);
    }
    // The content's position in the priority list (as the stores hold the
    // text); false when absent, always without a list.
    bool cacContentSortIndex(const char* content, std::uint64_t& sortIndex) const;
    std::uint64_t getContentCount() const { return m_contentFeatures.size(); }
    // The distinct content at that position in byte order.
    bool getContent(std::uint64_t index, const char*& content) const;
    // Appends the features with the content, in key order.
    bool cacContentFeatureInfo(const char* content, StoreCore::StoreCoreVectorT<int>& layerIndices,
                               StoreCore::StoreCoreVectorT<int>& fids) const;

private:
    typedef std::pair<int, int> Key; // (layer index, feature id)

    bool readStore(StoreCore::DataStore* store, int layerIndex);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sourceStores;
    SelectionMap m_filterSelections;
    std::vector<std::string> m_nameFields;
    std::vector<std::string> m_semanticsContents;
    std::map<Key, std::string> m_featureContents;
    std::map<std::string, std::uint64_t> m_contentSortIndices;
    std::map<Key, std::uint64_t> m_featureSortIndices;
    std::map<std::string, std::vector<Key> > m_contentFeatures;
    // The encoding of each layer read, by layer index.
    std::map<int, StoreCore::Encoding> m_layerEncodings;
    // Positional access in key and text order, refreshed by process.
    std::vector<Key> m_featureOrder;
    std::vector<std::string> m_contentOrder;
};

} // namespace OverlayOps
} // namespace Vel
