// Relating the name ids and attributes of arcs to the name keys they stand
// for.

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Vel {
namespace OverlayOps {

using Algorithm::TopoArc;
using Algorithm::Topology;

namespace {

// The value the empty key stands for in value mode, and the id it gets
// (the +0.1 rounding of the value leaves it one above).
const double kEmptyKeyValue = -999999999.0;
const int kEmptyKeyValueId = -999999998;
// The empty key ranks below every positive value and above 0.
const double kEmptyKeyRank = 1e-33;

struct NameRecord {
    std::string key;
    double value;
    bool numeric;
};

// The leading decimal number of the key; numeric false when the key does not
// begin with a finite number.
NameRecord recordOf(const std::string& key, bool valueMode)
{
    NameRecord record{key, 0.0, true};
    if (key.empty()) {
        record.value = valueMode ? kEmptyKeyValue : kEmptyKeyRank;
        return record;
    }
    const char* begin = key.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    record.numeric = end != begin && errno == 0 && std::isfinite(value);
    record.value = record.numeric ? value : 0.0;
    return record;
}

// The id a key's value gives in value mode: the value rounded to the nearest
// integer (so -5 stays -5 and 7.95 gives 8); false when it is no number or
// outside the 32-bit range.
bool valueId(const NameRecord& record, int& id)
{
    if (record.key.empty()) {
        id = kEmptyKeyValueId;
        return true;
    }
    if (!record.numeric)
        return false;
    const double rounded = std::round(record.value);
    if (rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX))
        return false;
    id = static_cast<int>(rounded);
    return true;
}

} // namespace

std::vector<std::string> splitAtAnyOf(const std::string& text, const char* delimiters)
{
    std::vector<std::string> parts;
    const std::string set = delimiters != nullptr ? delimiters : "";
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = text.find_first_of(set, start);
        if (cut == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
}

void DataSpatialCheck::relateOriginalNameValue(bool valueMode)
{
    std::vector<NameRecord> records;
    for (const auto& layer : m_layerNameLists) {
        for (const auto& entry : layer.second)
            records.push_back(recordOf(entry.second, valueMode));
    }
    if (records.empty() || m_topology == nullptr)
        return;
    // Largest value first; equal values keep their list order so that runs
    // repeat.
    std::stable_sort(records.begin(), records.end(),
                     [](const NameRecord& a, const NameRecord& b) { return a.value > b.value; });

    std::map<std::string, int> newIds;
    for (std::size_t position = 0; position < records.size(); ++position) {
        const NameRecord& record = records[position];
        if (newIds.count(record.key) != 0)
            continue;
        int id = 0;
        if (valueMode) {
            if (!valueId(record, id))
                continue;
        } else {
            if (position > static_cast<std::size_t>(INT_MAX))
                continue;
            id = static_cast<int>(position);
        }
        newIds.insert(std::make_pair(record.key, id));
    }

    // (layer id, old name id) -> new id.
    std::map<std::pair<int, int>, int> renames;
    for (const auto& layer : m_layerNameLists) {
        for (const auto& entry : layer.second) {
            auto found = newIds.find(entry.second);
            if (found != newIds.end())
                renames.insert(std::make_pair(std::make_pair(layer.first, entry.first), found->second));
        }
    }
    Algorithm::AlgorithmVectorT<TopoArc*>& arcs = m_topology->getTopoArcs();
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        if (arc == nullptr)
            continue;
        auto own = renames.find(std::make_pair(arc->getLayerID(), arc->getNameID()));
        if (own != renames.end())
            arc->setNameID(own->second);
        Algorithm::AlgorithmVectorT<int>& shared = arc->getSharedNameIDs();
        for (std::size_t k = 0; k + 1 < shared.size(); k += 2) {
            auto found = renames.find(std::make_pair(shared[k], shared[k + 1]));
            if (found != renames.end())
                shared[k + 1] = found->second;
        }
    }
}

void DataSpatialCheck::relateOriginalNameID()
{
    if (m_valueNameIds)
        relateOriginalNameValue(true);
}

void DataSpatialCheck::sortNameID()
{
    if (m_sortedNameIds && !m_valueNameIds)
        relateOriginalNameValue(false);
}

void DataSpatialCheck::sortAttributeWithName()
{
    if (m_topology == nullptr || m_layerNameLists.empty())
        return;
    const std::string* sample = nullptr;
    for (const auto& layer : m_layerNameLists) {
        for (const auto& entry : layer.second) {
            if (!entry.second.empty()) {
                sample = &entry.second;
                break;
            }
        }
        if (sample != nullptr)
            break;
    }
    if (sample == nullptr)
        return;
    const std::size_t parts = splitAtAnyOf(*sample, ",").size();
    // The codes are bit sets over the parts: more parts than a 64-bit
    // attribute can count are not coded.
    if (parts >= 64)
        return;
    m_maxAttributeId = std::uint64_t(1) << parts;

    std::map<std::pair<int, int>, std::uint64_t> codes;
    for (const auto& layer : m_layerNameLists) {
        for (const auto& entry : layer.second) {
            const std::vector<std::string> keyParts =
                entry.second.empty() ? std::vector<std::string>() : splitAtAnyOf(entry.second, ",");
            std::uint64_t code = 0;
            for (std::size_t i = 0; i < parts; ++i) {
                if (i >= keyParts.size() || keyParts[i].empty())
                    code |= std::uint64_t(1) << (parts - 1 - i);
            }
            codes.insert(std::make_pair(std::make_pair(layer.first, entry.first), code));
        }
    }
    Algorithm::AlgorithmVectorT<TopoArc*>& arcs = m_topology->getTopoArcs();
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        if (arc == nullptr)
            continue;
        auto found = codes.find(std::make_pair(arc->getLayerID(), arc->getNameID()));
        if (found != codes.end())
            arc->setAttribute(found->second);
    }
}

void DataSpatialCheck::setContentNameID(int layerId, const char* key, int newId)
{
    auto layer = m_layerNameLists.find(layerId);
    if (layer == m_layerNameLists.end())
        return;
    const std::string text = key != nullptr ? key : "";
    LayerNameList& list = layer->second;
    int oldId = -1;
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (entry->second == text) {
            oldId = entry->first;
            list.erase(entry);
            // A new id held by another key stays with that key.
            list.insert(std::make_pair(newId, text));
            break;
        }
    }
    if (m_topology == nullptr)
        return;

    RefineKernel::TopologyArcFilter filter;
    filter.setIdentityWithNameID(true);
    filter.addTopoArc(m_topology->getTopoArcs());
    filter.buildEntityArcInfo();
    RefineKernel::TopologyArcFilter::TopoArcVector arcs;
    filter.searchTopoArcs(oldId, layerId, arcs);
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        if (arc == nullptr)
            continue;
        if (arc->getNameID() == oldId)
            arc->setNameID(newId);
        Algorithm::AlgorithmVectorT<int>& shared = arc->getSharedNameIDs();
        for (std::size_t k = 0; k + 1 < shared.size(); k += 2) {
            if (shared[k + 1] == oldId)
                shared[k + 1] = newId;
        }
    }
}

} // namespace OverlayOps
} // namespace Vel
