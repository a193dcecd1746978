/*
 * Copies contours from a source layer to an output layer, picking them by height. A run starts in
 * process(), which either hands the whole source layer to selectByIds() or goes through
 * selectByDistricts(), which calls it once per district with that district's interval.
 * selectByIds() groups the contours by distinct height, tests each height against the range, datum
 * and interval, and inserts the features of those that pass. Two members tie the calls of a run
 * together: m_written holds the ids already chosen, so that a contour reaching into several
 * districts goes out once, and m_fault tells a failure that ends the run from a district with
 * nothing to select.
 */
#include <CartoOps/contour/DataContourSelect.h>

#include "ContourClasses.h"
#include "../common/SchemaText.h"

#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Caps the lowest height and, negated, bounds the highest from below in selectByIds(); heights
// between the two pass through unchanged.
constexpr double kNoLowest = 99999999.0;

std::string layerName(DataStore* store)
{
    // A std::string must not be built from a null pointer, so an unnamed layer gives an empty
    // name.
    const char* name = store->GetLayerName();
    return name != nullptr ? name : "";
}

} // namespace

DataContourSelect* DataContourSelect::create()
{
    return new DataContourSelect();
}

void DataContourSelect::destroy(DataContourSelect*& select)
{
    // The caller's pointer is taken by reference and nulled, so a second call deletes null, which
    // does nothing.
    delete select;
    select = nullptr;
}

void DataContourSelect::reset()
{
    // Only the two layers are dropped. The height field, interval, landforms and district settings
    // stay for the next run.
    m_source = nullptr;
    m_output = nullptr;
}

void DataContourSelect::setDistrictParameter(DataStore* districts, const char* field)
{
    // Only the pointer is kept, so the layer must still exist when process() runs. A null field
    // becomes an empty name, which makes process() select from the whole layer.
    m_districts = districts;
    m_districtField = field != nullptr ? field : "";
}

// Takes the interval of the first landform whose bound lies above the height, so the entries must
// be in ascending order of bound. A height equal to a bound belongs to the next entry: with bounds
// 100 and 500, height 100 takes the interval of 500. Heights above the last bound keep the last
// interval.
double DataContourSelect::intervalFor(double height) const
{
    if (m_landforms.empty())
        return m_interval;
    if (height > m_landforms.back().first)
        return m_landforms.back().second;
    for (const auto& landform : m_landforms) {
        if (landform.first > height)
            return landform.second;
    }
    return m_interval;
}

bool DataContourSelect::process()
{
    if (m_source == nullptr || m_output == nullptr)
        return LastError::fail("contour selection", "no source or output layer set");
    if (m_heightField.empty())
        return LastError::fail("contour selection", "no height field set");
    m_written.clear();
    m_fault = false;
    // Without a usable district layer, schema or field, control falls through to the selection
    // over the whole layer.
    if (m_districts != nullptr && !m_districtField.empty() && m_districts->GetFeatureSchema() != nullptr) {
        const StoreCore::FeatureSchema* schema = m_districts->GetFeatureSchema();
        const int field = schema->GetFieldIndex(toSchemaText(m_districtField, schema->GetStringEncoding()).c_str());
        if (field >= 0)
            return selectByDistricts(field);
    }
    const StoreCoreVectorT<int> all = m_source->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    return selectByIds(all);
}

bool DataContourSelect::selectByDistricts(int districtField)
{
    StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(m_districts);
    reader.resetReading(true);
    StoreCoreVectorT<int> ids;
    // selectByIds() reads its interval from m_interval, so each district's value is put there for
    // one call and the configured one restored right after it, also when that call fails.
    const double interval = m_interval;
    bool result = true;
    while (reader.getNextBlock(ids, block)) {
        for (Feature* district : block) {
            if (district == nullptr || district->GetGeometry() == nullptr)
                continue;
            const StoreCoreVectorT<int> inside = OverlayOps::DataStoreExtract::spatialFilterQuery(m_source,
                district->GetGeometry(), StoreCore::SpatialOperations_Intersects, false);
            if (inside.empty())
                continue;
            const StoreCore::AttributeMap& attributes = district->Attributemap();
            // A district without a value gets 0, which turns the interval test off: all its
            // heights within range and not below the datum remain candidates.
            m_interval = attributes.find(districtField) ? attributes.at(districtField).toDouble() : 0.0;
            // A district whose contours give no heights is passed over; a
            // refused write ends the run.
            const bool selected = selectByIds(inside);
            m_interval = interval;
            if (!selected && m_fault) {
                result = false;
                break;
            }
        }
        if (!result)
            break;
    }
    return result;
}

bool DataContourSelect::selectByIds(const StoreCoreVectorT<int>& fids)
{
    const StoreCore::FeatureSchema* schema = m_source->GetFeatureSchema();
    if (fids.empty() || schema == nullptr)
        return LastError::fail("contour layer " + layerName(m_source), "holds no contours to select from");
    const int field = schema->GetFieldIndex(toSchemaText(m_heightField, schema->GetStringEncoding()).c_str());
    if (field < 0) {
        // Marked as a fault because every later district would miss the same field; an empty id
        // list above is not, so a district run goes on after it.
        m_fault = true;
        return LastError::fail("contour layer " + layerName(m_source), "has no field " + m_heightField);
    }

    // The distinct heights of the listed features, ascending, each with the
    // features that hold it.
    std::map<double, std::vector<int>> heights;
    {
        StoreCoreVectorT<Feature*> block;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(m_source);
        reader.setFilterSelection(fids);
        reader.resetReading(true);
        StoreCoreVectorT<int> ids;
        while (reader.getNextBlock(ids, block)) {
            for (size_t i = 0; i < block.size(); ++i) {
                const Feature* feature = block[i];
                if (feature == nullptr || !feature->Attributemap().find(field))
                    continue;
                // Heights are grouped by exact double value, and the map's order gives the
                // ascending sequence that the range ends and the skip below depend on.
                heights[feature->Attributemap().at(field).toDouble()].push_back(ids[i]);
            }
        }
    }
    if (heights.empty())
        return LastError::fail("contour layer " + layerName(m_source), "no contour has a value in " + m_heightField);

    const double lowest = std::min(kNoLowest, heights.begin()->first);
    const double highest = std::max(-kNoLowest, heights.rbegin()->first);
    // The lowest height is that of the listed features, so in a district run each district has its
    // own datum.
    const double datum = (m_datumStyle & kDatumFromLowest) != 0 ? lowest : m_datum;
    const double from = std::max(m_minElevation, lowest);
    const double to = std::min(m_maxElevation, highest);
    const size_t skip = static_cast<size_t>(std::abs(m_skip));

    std::vector<const std::vector<int>*> sorted;
    std::vector<double> values;
    for (const auto& entry : heights) {
        values.push_back(entry.first);
        // Points into the map's own vectors, so heights must not change while sorted is in use.
        sorted.push_back(&entry.second);
    }

    m_output->SetUpdateSpatialIndex(false);
    bool written = true;
    for (size_t t = 0; t < values.size() && written; ++t) {
        const double u = values[t];
        if (u < from || u > to || u < datum)
            continue;
        if (m_interval > 0) {
            double v = intervalFor(u);
            // Written as a negation so that a NaN interval falls back to m_interval too, which is
            // known to be positive here.
            if (!(v > 0))
                v = m_interval;
            if (!onContourGrid(u, datum, v))
                continue;
        }
        StoreCoreVectorT<int> wanted;
        for (int id : *sorted[t]) {
            // insert() reports false for an id chosen earlier in the run, which keeps a contour
            // shared by two districts from being written twice.
            if (m_written.insert(id).second)
                wanted.push_back(id);
        }
        if (!wanted.empty()) {
            StoreCoreVectorT<Feature*> features;
            m_source->GetFeature(wanted, features);
            for (Feature* feature : features) {
                // Takes ownership before the check below, so the features left after a refused
                // insert are still destroyed while the loop runs out.
                std::unique_ptr<Feature, void (*)(Feature*)> owned(feature, &Feature::DestroyFeature);
                if (feature == nullptr || !written)
                    continue;
                feature->SetFID(-1);
                if (m_output->InsertFeature(feature) < 0) {
                    LastError::setIfNone("contour layer " + layerName(m_output), "refused a selected contour");
                    written = false;
                    m_fault = true;
                }
            }
        }
        // Passes over the next skip distinct heights after a selected one, on top of the loop's
        // own step. With no interval, heights 10, 20, 30, 40, 50 and a skip of 1 give 10, 30 and
        // 50. Heights rejected above use up no skip.
        t += skip;
    }
    // Reached after a refused insert as well, since the loop ends through written instead of
    // returning.
    m_output->SetUpdateSpatialIndex(true);
    m_output->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
