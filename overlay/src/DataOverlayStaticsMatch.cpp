// The members, lifetime and feature match of DataOverlayStatics: target
// features matched with the origin features that overlap them, and the
// selection, attribute transfer or target update that follows.

#include <OverlayOps/DataOverlayStatics.h>

#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Names this operation in LastError, both for failures raised here and for context added to errors
// from below.
constexpr const char* kSubject = "feature match";

// Features go back through Feature::DestroyFeature instead of plain delete, so every OwnedFeature
// in this file must hold a feature that nothing else will destroy.
struct FeatureRelease {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
using OwnedFeature = std::unique_ptr<Feature, FeatureRelease>;

// Falls back to UTF-8 when there is no store or no schema, so callers can pass a null store.
StoreCore::Encoding encodingOf(DataStore* store)
{
    const FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    return schema != nullptr ? schema->GetStringEncoding() : StoreCore::Encoding_UTF8;
}

// The text of the feature's value under the key, UTF-8; "" for a missing
// key or value.
std::string valueText(const Feature& feature, int key, StoreCore::Encoding encoding)
{
    // A negative key stands for a field that the schema does not have; it reads as an empty text.
    if (key < 0)
        return "";
    const auto& attributes = feature.Attributemap();
    if (!attributes.find(key))
        return "";
    const std::string text = variantToString(attributes.at(key));
    return text.empty() ? text : stringToUTF8(text.c_str(), encoding);
}

// The length in bytes of the character that starts at text[at].
size_t characterLength(const std::string& text, size_t at, StoreCore::Encoding encoding)
{
    // Judged by the lead byte alone; the bytes that follow are not looked at. The lead byte 0xE4,
    // for example, counts three bytes in UTF-8 but two in any other encoding.
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    if (encoding != StoreCore::Encoding_UTF8)
        return 2; // a GBK lead byte and its trail byte
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return 2;
}

// The first bytes of the text, at most limit of them, cut back to the end of
// the last whole character.
std::string headOf(const std::string& text, size_t limit, StoreCore::Encoding encoding)
{
    // With a limit of 3, a GBK text of two ASCII letters and one Chinese character ends after the
    // letters, because the character would reach byte 4. In UTF-8 a single three-byte character
    // just fits.
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + characterLength(text, end, encoding);
        // The second test drops a last character whose trailing bytes are missing from the text.
        if (next > limit || next > text.size())
            break;
        end = next;
    }
    return text.substr(0, end);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text begins with prefix as a LIKE pattern "prefix%" with every
// wildcard of the prefix escaped sees it: ASCII letters without regard to
// case, every other byte as it stands.
bool beginsWith(const std::string& text, const std::string& prefix)
{
    // An empty prefix passes this test and the loop, so it matches any text.
    if (text.size() < prefix.size())
        return false;
    // Both sides come in as UTF-8, where the bytes of a multi-byte character are all 0x80 or
    // above, so folding ASCII case byte by byte cannot alter one.
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i]))
            return false;
    }
    return true;
}

// The weight that one origin feature adds to its group in packEntityInfo. With the count style
// each feature weighs 1, so a group's total is its number of features; any style other than area
// and count measures length.
double measureOf(const Geometry* geometry, int style)
{
    switch (style) {
    case DataOverlayStatics::FeatureMatchType_Area:
        return Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
    case DataOverlayStatics::FeatureMatchType_Count:
        return 1.0;
    default:
        return Algorithm::GeometryAlgorithm::cacGeometryLength(geometry);
    }
}

// The union of a store's lists, ascending, each FID once.
StoreCoreVectorT<int> sortedList(const std::set<int>& fids)
{
    StoreCoreVectorT<int> list;
    for (int fid : fids)
        list.push_back(fid);
    return list;
}

// Keeps an error that the store has already set and adds the step to it, or sets a general one if
// there is none. This works because the callers clear LastError just before UpdateFeature, so
// has() cannot see an older error. Returns false so that callers can return it directly; store
// must not be null.
bool updateFailed(DataStore* store, const char* step)
{
    const char* name = store->GetLayerName();
    const std::string label = std::string(step) + (name != nullptr && *name ? std::string(" of layer ") + name : "");
    if (LastError::has())
        LastError::addContext(std::string(kSubject) + ": " + label);
    else
        LastError::set(kSubject, label + ": the features were not updated");
    return false;
}

} // namespace

// Gives null when the memory cannot be had, so the caller has to test the result.
DataOverlayStatics* DataOverlayStatics::create()
{
    return new (std::nothrow) DataOverlayStatics();
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
void DataOverlayStatics::destroy(DataOverlayStatics*& statics)
{
    delete statics;
    statics = nullptr;
}

// Empties the store lists, the filters and the identity fields. The target store and the tool
// layer field with its index stay set for the next run.
void DataOverlayStatics::reset()
{
    m_originDataStores.clear();
    m_resultDataStores.clear();
    m_targetFilter.clear();
    m_filterSelections.clear();
    m_identityFields.clear();
}

// A null store is ignored and leaves the earlier target in place.
void DataOverlayStatics::setTargetDataStore(DataStore* store)
{
    if (store != nullptr)
        m_targetDataStore = store;
}

void DataOverlayStatics::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultDataStores.push_back(store);
}

void DataOverlayStatics::addIdentityField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_identityFields.emplace_back(name);
}

// Resolves the index against the target store held at this moment, so the target must be set
// before the field. An empty or null name leaves the earlier field as it is.
void DataOverlayStatics::setToolLayerField(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    m_toolLayerField = name;
    const FeatureSchema* schema = m_targetDataStore != nullptr ? m_targetDataStore->GetFeatureSchema() : nullptr;
    // The name arrives in UTF-8 and the schema is searched in its own encoding, hence the
    // conversion. Without a schema the index is -1, which valueText reads as a missing value.
    m_toolLayerFieldIndex = schema != nullptr
        ? schema->GetFieldIndex(stringFromUTF8(name, schema->GetStringEncoding()).c_str())
        : -1;
}

// Runs in two phases: first the matches of all target features are collected, then one of three
// follow-ups works on the whole list. Writing starts after the target has been read to its end.
bool DataOverlayStatics::featureMatch()
{
    if (m_targetDataStore == nullptr)
        return LastError::fail(kSubject, "no target store given");
    if (m_filterSelections.refused())
        return LastError::fail(kSubject, m_filterSelections.refusal());
    const StoreCore::Encoding targetEncoding = encodingOf(m_targetDataStore);
    const bool narrowing = narrowsByToolField();
    std::vector<Match> matches;
    const bool read = readBlocks(m_targetDataStore, m_targetFilter.selection(), [&](int fid, Feature& feature) {
        std::string prefix;
        // The prefix is the first three bytes in the target's own encoding, so the value is
        // fetched with UTF-8 named as its encoding to keep the stored bytes, cut, and then
        // converted. Converting first would move the cut: a two-byte GBK character takes three
        // bytes in UTF-8.
        if (narrowing)
            prefix = stringToUTF8(
                headOf(valueText(feature, m_toolLayerFieldIndex, StoreCore::Encoding_UTF8), 3, targetEncoding).c_str(),
                targetEncoding);
        // Adds one match per origin store for each target, even when the store is null or nothing
        // is found. The follow-ups depend on this fixed stride: matches[k] belongs to origin store
        // k % origins. With 2 origin stores, matches[3] is the second target against the second
        // store.
        for (DataStore* origin : m_originDataStores)
            matches.push_back(Match{fid, spatialFilterQuery(origin, feature.GetGeometry()), prefix});
        return true;
    });
    if (!read) {
        LastError::addContext(kSubject);
        return false;
    }
    // Result stores take precedence over the update flag: once one is registered, features are
    // copied out and neither the target nor the origin stores are updated here.
    if (!m_resultDataStores.empty())
        return selectFeature(matches);
    if (m_targetUpdateOrigin)
        return doTargetUpdateOrigin(matches);
    return packEntityInfo(matches);
}

// Copies the matched origin features into the result store at the same position. Origin stores
// beyond the last result store are left out.
bool DataOverlayStatics::selectFeature(const std::vector<Match>& matches)
{
    const size_t origins = m_originDataStores.size();
    // Also keeps the modulo below from dividing by zero.
    if (origins == 0)
        return true;
    std::vector<std::set<int>> gathered(origins);
    // The sets merge the matches of all targets: if one target matched 4 and 7 and another 7 and
    // 9, the store's selection is 4, 7, 9 and feature 7 is written once.
    for (size_t k = 0; k < matches.size(); ++k)
        gathered[k % origins].insert(matches[k].origins.begin(), matches[k].origins.end());
    for (size_t i = 0; i < origins && i < m_resultDataStores.size(); ++i) {
        DataStore* origin = m_originDataStores[i];
        DataStore* result = m_resultDataStores[i];
        if (origin == nullptr || result == nullptr)
            continue;
        const StoreCoreVectorT<int> selection = sortedList(gathered[i]);
        ResultWriter writer(result);
        const bool copied = readBlocks(
            origin, &selection,
            [&](int, Feature& feature) {
                writer.add(feature);
                return true;
            },
            [&] { return writer.flush(); });
        if (!copied) {
            LastError::addContext(kSubject);
            return false;
        }
    }
    return true;
}

// Gives each matched target the attribute values of one origin feature. The candidates of a target
// are grouped by their identity values, the group with the largest total measure wins, and the
// feature that opened it supplies the values. Choosing the winners comes first, then cloning them,
// then writing the target.
bool DataOverlayStatics::packEntityInfo(const std::vector<Match>& matches)
{
    const size_t origins = m_originDataStores.size();
    if (origins == 0 || matches.empty())
        return true;

    // Per origin store: the keys of the identity fields and of the tool
    // layer field in its own code page (-1 for a missing field).
    std::vector<std::vector<int>> identityKeys(origins);
    std::vector<int> toolKeys(origins, -1);
    for (size_t s = 0; s < origins; ++s) {
        const FeatureSchema* schema =
            m_originDataStores[s] != nullptr ? m_originDataStores[s]->GetFeatureSchema() : nullptr;
        if (schema == nullptr)
            continue;
        for (const std::string& name : m_identityFields)
            identityKeys[s].push_back(
                schema->GetFieldIndex(stringFromUTF8(name.c_str(), schema->GetStringEncoding()).c_str()));
        toolKeys[s] = schema->GetFieldIndex(stringFromUTF8(m_toolLayerField.c_str(), schema->GetStringEncoding()).c_str());
    }

    // The store and fid are those of the feature that opened the group; later members add to the
    // total but do not replace them.
    struct Group {
        size_t store;
        int fid;
        double total;
    };
    // One decided transfer: the target FID, and the origin store and FID whose values it takes.
    struct Winner {
        int target;
        size_t store;
        int origin;
    };
    // Per origin store, what the groups need of each feature read.
    struct OriginFacts {
        // The identity values in field order, joined by commas. Values "A" and "12" give "A,12";
        // if the first field is missing the key is ",12".
        std::string key;
        std::string tool;
        double measure = 0.0;
    };
    std::vector<std::unordered_map<int, OriginFacts>> known(origins);
    std::vector<Winner> winners;
    std::vector<Group> groups;
    std::unordered_map<std::string, size_t> byKey;
    const bool narrowing = narrowsByToolField();
    for (size_t k = 0; k < matches.size(); ++k) {
        const size_t s = k % origins;
        // A new target starts with the first origin store. The groups are not cleared between the
        // stores of one target, so features of different stores with equal keys share a group.
        if (s == 0) {
            groups.clear();
            byKey.clear();
        }
        const Match& match = matches[k];
        DataStore* origin = m_originDataStores[s];
        if (!match.origins.empty() && origin != nullptr) {
            // What a group needs of an origin feature does not depend on
            // the target: each feature is read once in the run.
            const StoreCore::Encoding encoding = encodingOf(origin);
            StoreCoreVectorT<int> unread;
            for (int fid : match.origins) {
                if (known[s].count(fid) == 0)
                    unread.push_back(fid);
            }
            // When all candidates are already known, the short circuit skips the read and counts
            // as success.
            const bool read = unread.empty() || readBlocks(origin, &unread, [&](int fid, Feature& feature) {
                OriginFacts facts;
                if (narrowing)
                    facts.tool = valueText(feature, toolKeys[s], encoding);
                for (size_t f = 0; f < identityKeys[s].size(); ++f) {
                    if (f > 0)
                        facts.key += ',';
                    facts.key += valueText(feature, identityKeys[s][f], encoding);
                }
                // Measures the whole origin feature, not the part that overlaps the target; that
                // is why the value can be kept for other targets.
                facts.measure = measureOf(feature.GetGeometry(), m_featureMatchStyle);
                known[s].emplace(fid, std::move(facts));
                return true;
            });
            if (!read) {
                LastError::addContext(kSubject);
                return false;
            }
            // In the order the reader gives them: the candidates' order.
            for (int fid : match.origins) {
                auto facts = known[s].find(fid);
                if (facts == known[s].end())
                    continue; // no feature, or one without geometry
                if (narrowing && !beginsWith(facts->second.tool, match.toolPrefix))
                    continue;
                // Without identity keys each candidate is a group of its own with total 0, so
                // among such groups the first candidate wins.
                if (identityKeys[s].empty()) {
                    groups.push_back(Group{s, fid, 0.0});
                    continue;
                }
                auto found = byKey.find(facts->second.key);
                // Suppose feature 11 has key A and measure 5, feature 12 key B and 7, feature 13
                // key A and 4. Group A totals 9 against 7, so feature 11 wins although 12 is the
                // largest single feature.
                if (found != byKey.end()) {
                    groups[found->second].total += facts->second.measure;
                } else {
                    // The index is recorded before the push, while groups.size() is still the
                    // position that the new group will take.
                    byKey.emplace(facts->second.key, groups.size());
                    groups.push_back(Group{s, fid, facts->second.measure});
                }
            }
        }
        // Stands outside the candidate test above, so the target is decided even when its last
        // origin store is null or gave no candidates.
        if (s + 1 == origins && !groups.empty()) {
            // The largest total, the group opened first among equals.
            size_t best = 0;
            for (size_t g = 1; g < groups.size(); ++g) {
                // The strict comparison keeps the earlier group on a tie.
                if (groups[g].total > groups[best].total)
                    best = g;
            }
            winners.push_back(Winner{match.target, groups[best].store, groups[best].fid});
        }
    }
    if (winners.empty())
        return true;

    // Each winning origin feature cloned once; every target that it won for
    // takes its values (binding each origin feature to one target only would
    // leave all the others of a large origin feature without a transfer).
    std::map<std::pair<size_t, int>, OwnedFeature> winning;
    // Target FID to a clone owned by winning, which must therefore outlive this map.
    std::unordered_map<int, const Feature*> clones;
    std::vector<std::set<int>> winningIds(origins);
    for (const Winner& winner : winners)
        winningIds[winner.store].insert(winner.origin);
    for (size_t s = 0; s < origins; ++s) {
        // Stores without a winner are skipped; this also keeps null stores from being read, since
        // they cannot win.
        if (winningIds[s].empty())
            continue;
        const StoreCoreVectorT<int> selection = sortedList(winningIds[s]);
        const bool read = readBlocks(m_originDataStores[s], &selection, [&](int fid, Feature& feature) {
            winning.emplace(std::make_pair(s, fid), OwnedFeature(feature.CloneWithoutGeometry()));
            return true;
        });
        if (!read) {
            LastError::addContext(kSubject);
            return false;
        }
    }
    for (const Winner& winner : winners) {
        auto clone = winning.find(std::make_pair(winner.store, winner.origin));
        // If the winning feature did not come back from the second read, its target gets no entry
        // and keeps its values.
        if (clone != winning.end())
            clones.emplace(winner.target, clone->second.get());
    }

    // The target features that won a clone take its values by field name.
    bool written = true;
    // The values come from clones without geometry, so the spatial index is not updated during the
    // write. It is switched on again before the results are tested, so the failure returns below
    // leave it on too.
    m_targetDataStore->SetUpdateSpatialIndex(false);
    StoreCoreVectorT<Feature*> changed;
    // No selection is passed here; the lookup in clones picks the features to change.
    const bool read = readBlocks(
        m_targetDataStore, nullptr,
        [&](int fid, Feature& feature) {
            auto clone = clones.find(fid);
            if (clone != clones.end()) {
                feature.FillWithFeature(clone->second, false, false);
                // Keeps a pointer to the reader's feature, not a copy, so the list has to be
                // written and emptied in the second callback, before the reader moves on.
                changed.push_back(&feature);
            }
            return true;
        },
        [&] {
            if (changed.empty())
                return true;
            // Drops older errors, so that updateFailed reports what this update has set.
            LastError::clear();
            written = m_targetDataStore->UpdateFeature(changed);
            changed.clear();
            return written;
        });
    m_targetDataStore->SetUpdateSpatialIndex(true);
    m_targetDataStore->ResetReading();
    // Tested before read, so that a failed update is reported as an update error with the layer's
    // name and not as a read error.
    if (!written)
        return updateFailed(m_targetDataStore, "updating the target");
    if (!read) {
        LastError::addContext(kSubject);
        return false;
    }
    return true;
}

// The reverse transfer: matched origin features take the attributes and geometry of a target. An
// origin feature matched by several targets is bound to the first of them in reading order.
bool DataOverlayStatics::doTargetUpdateOrigin(const std::vector<Match>& matches)
{
    const size_t origins = m_originDataStores.size();
    if (origins == 0 || matches.empty())
        return true;
    // (origin store, origin FID) to the first target read that met it.
    std::map<std::pair<size_t, int>, int> bound;
    std::vector<std::set<int>> gathered(origins);
    std::set<int> targets;
    for (size_t k = 0; k < matches.size(); ++k) {
        const size_t s = k % origins;
        for (int fid : matches[k].origins) {
            // emplace succeeds for the first target alone. If targets 1 and 2 both matched origin
            // feature 7, it stays with 1, and target 2 is fetched only if it was first for some
            // other feature.
            if (bound.emplace(std::make_pair(s, fid), matches[k].target).second)
                targets.insert(matches[k].target);
            gathered[s].insert(fid);
        }
    }
    if (targets.empty())
        return true;
    // Full clones, geometry included, kept through the whole loop below because one target may
    // serve features of several origin stores.
    std::unordered_map<int, OwnedFeature> targetFeatures;
    const StoreCoreVectorT<int> targetList = sortedList(targets);
    const bool fetched = readBlocks(m_targetDataStore, &targetList, [&](int fid, Feature& feature) {
        targetFeatures.emplace(fid, OwnedFeature(feature.Clone()));
        return true;
    });
    if (!fetched) {
        LastError::addContext(kSubject);
        return false;
    }

    for (size_t i = 0; i < origins; ++i) {
        DataStore* origin = m_originDataStores[i];
        if (origin == nullptr || gathered[i].empty())
            continue;
        const StoreCoreVectorT<int> selection = sortedList(gathered[i]);
        // Owns the changed copies until UpdateFeature has run; the list built later merely borrows
        // their pointers.
        std::vector<OwnedFeature> updates;
        const bool read = readBlocks(origin, &selection, [&](int fid, Feature& feature) {
            auto binding = bound.find(std::make_pair(i, fid));
            if (binding == bound.end())
                return true;
            auto target = targetFeatures.find(binding->second);
            if (target == targetFeatures.end())
                return true;
            // The origin feature takes the target's values by field name and
            // its geometry; its own FID and schema stay.
            OwnedFeature update(feature.CloneWithoutGeometry());
            update->FillWithFeature(target->second.get(), false, false);
            // One target can be bound to several origin features, so each update gets its own copy
            // of the geometry. A bound target had a geometry when it was matched, since
            // spatialFilterQuery finds nothing without one.
            update->SetGeometry(target->second->GetGeometry()->clone(), true);
            update->SetFID(fid);
            updates.push_back(std::move(update));
            return true;
        });
        if (!read) {
            LastError::addContext(kSubject);
            return false;
        }
        if (updates.empty())
            continue;
        StoreCoreVectorT<Feature*> list;
        for (const OwnedFeature& update : updates)
            list.push_back(update.get());
        LastError::clear();
        const bool written = origin->UpdateFeature(list);
        origin->ResetReading();
        // Returns at the first store that fails, so the origin stores after it are not touched.
        if (!written)
            return updateFailed(origin, "updating");
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
