// The land-use merge operator's output: the surviving polygons with their
// provenance texts, the features that took part in no merge, the
// no-process features, and the run in which the kernel twin merges.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <RefineKernel/LandUse/LandUseProcessor.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>

namespace Vel {
namespace RefineOps {

using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

// Lists the members merged into a polygon, such as "5,8" for 5 holding {5, 8}. A FID with no merge
// entry yields just its own number.
std::string DataLandUseProcessor::joinFIDs(int fid) const
{
    const auto merged = m_mergedIDsByFID.find(fid);
    if (merged == m_mergedIDsByFID.end())
        return std::to_string(fid);
    std::string text;
    for (int member : merged->second) {
        if (!text.empty())
            text += ',';
        text += std::to_string(member);
    }
    return text;
}

// The FID is passed separately because the feature may already carry -1, as the multipolygon parts
// do. A field index of -1 means that field is not written.
void DataLandUseProcessor::writeInfoFields(Feature& feature, int fid) const
{
    if (m_mergeIDInfoFieldIndex != -1)
        feature.ChangeAttribute(m_mergeIDInfoFieldIndex, StoreCore::Variant(joinFIDs(fid).c_str()));
    if (m_srsIDInfoFieldIndex != -1)
        feature.ChangeAttribute(m_srsIDInfoFieldIndex, StoreCore::Variant(std::to_string(fid).c_str()));
}

bool DataLandUseProcessor::insertList(StoreCoreVectorT<Feature*>& features, const char* what)
{
    // An empty list counts as success and does not reach the layer.
    if (features.empty() || m_resLayer->InsertFeature(features))
        return true;
    return failRun(std::string("the result layer refused the ") + what);
}

bool DataLandUseProcessor::insertOwned(StoreCoreVectorT<Feature*>& features)
{
    if (insertAndRelease(m_resLayer, features))
        return true;
    LastError::addContext("land-use merge", "result layer");
    return false;
}

// Makes one clone of the feature per single geometry, so each part keeps the attributes. The parts
// carry FID -1, so the caller has to remember the source FID; outPut does so through the key of
// partsByFID.
void DataLandUseProcessor::splitMultiPolygonFeature(Feature* feature, StoreCoreVectorT<Feature*>& parts)
{
    Geometries::GeoVectorT<Geometries::Geometry*> singles;
    Algorithm::GeometryUtil::getSingleGeometry(feature->GetGeometry(), singles);
    for (Geometries::Geometry* single : singles) {
        if (single == nullptr)
            continue;
        Feature* part = feature->Clone();
        part->SetFeatureSchema(feature->GetFeatureSchema());
        part->SetGeometry(single, false);
        part->SetFID(-1);
        parts.push_back(part);
    }
}

// Writes the features and changes them on the way: each gets the result layer's schema, and those
// inserted whole lose their FID. Pass clones if the originals are still needed. The features stay
// the caller's; only the parts made here are released here.
bool DataLandUseProcessor::outPut(StoreCoreVectorT<Feature*>& features)
{
    StoreCoreVectorT<Feature*> main;
    std::map<int, StoreCoreVectorT<Feature*>> partsByFID;
    for (Feature* feature : features) {
        feature->SetFeatureSchema(m_resLayer->GetFeatureSchema());
        // Read before the FID is reset to -1, since the provenance texts are built from it.
        const int fid = feature->FID();
        const Geometries::Geometry* geometry = feature->GetGeometry();
        if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            splitMultiPolygonFeature(feature, partsByFID[fid]);
            continue;
        }
        writeInfoFields(*feature, fid);
        feature->SetFID(-1);
        main.push_back(feature);
    }
    bool ok = insertList(main, "merged polygons");
    StoreCoreVectorT<Feature*> parts;
    for (auto& entry : partsByFID)
        for (Feature* part : entry.second) {
            writeInfoFields(*part, entry.first);
            parts.push_back(part);
        }
    // Parts go in only after the whole polygons were accepted; the release below also covers parts
    // that were held back.
    if (ok && !parts.empty())
        ok = insertOwned(parts);
    releaseFeatures(parts);
    return ok;
}

// Writes in three steps: the working set, the features without a code, then the no-process
// features. A failed step stops the later writes but not the release of the copies. With
// cloneFeatures the changes made by the other outPut fall on clones and the loaded features stay
// as they are.
bool DataLandUseProcessor::outPut(bool cloneFeatures)
{
    StoreCoreVectorT<Feature*> list;
    StoreCoreVectorT<Feature*> others;
    for (const auto& entry : m_featureByFID) {
        // A feature with a code but no merge entry has left the working set and is not written: if
        // 7 was absorbed by 3, its FID appears only in the text of 3.
        if (m_mergedIDsByFID.count(entry.first) != 0)
            list.push_back(cloneFeatures ? entry.second->Clone() : entry.second);
        else if (m_codeByFID.count(entry.first) == 0)
            others.push_back(entry.second);
    }
    bool ok = outPut(list);
    if (cloneFeatures)
        for (Feature* clone : list)
            Feature::DestroyFeature(clone);
    // Features that took part in no merge, unchanged but for their codes,
    // under their own FID.
    StoreCoreVectorT<Feature*> copies;
    for (Feature* feature : others) {
        Feature* copy = feature->Clone();
        copy->SetFeatureSchema(m_resLayer->GetFeatureSchema());
        writeInfoFields(*copy, feature->FID());
        copy->SetFID(-1);
        copies.push_back(copy);
    }
    if (ok && !copies.empty())
        ok = insertOwned(copies);
    releaseFeatures(copies);
    if (ok && !m_noProcessFeatures.empty())
        ok = writeFeatures(m_noProcessFeatures);
    return ok;
}

// Hands each geometry to its feature. Each FID must be a loaded one, as at() throws otherwise.
void DataLandUseProcessor::updateFeatureGeos(const std::map<int, Geometries::Geometry*>& geometries)
{
    for (const auto& entry : geometries)
        m_featureByFID.at(entry.first)->SetGeometry(entry.second, true);
}

// As above; the FID set beside each geometry is not used here.
void DataLandUseProcessor::updateFeatureGeos(const std::map<int, std::pair<Geometries::Geometry*, FidSet>>& geometries)
{
    for (const auto& entry : geometries)
        m_featureByFID.at(entry.first)->SetGeometry(entry.second.first, true);
}

// Runs the merge in the kernel instead of this class's own steps: loads the features, passes their
// polygons in, puts the merged geometries and codes back on the features and writes them.
bool DataLandUseProcessor::exportResultSingle2(unsigned char mode)
{
    if (!runReady())
        return false;
    clear();
    StoreCoreVectorT<int> fids = m_srsLayer->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    m_srsLayer->GetFeature(fids, m_processFeatures);
    for (Feature* feature : m_processFeatures) {
        m_featureByFID.emplace(feature->FID(), feature);
        // A feature without geometry stays in the map but is never given to the kernel.
        if (feature->GetGeometry() == nullptr)
            continue;
        const bool only = std::find(m_onlyMergedFIDs.begin(), m_onlyMergedFIDs.end(), feature->FID())
                          != m_onlyMergedFIDs.end();
        m_landUseKernel->addLandInfo(feature->GetGeometry(), 0, feature->FID(), propertyText(*feature).c_str(), only);
    }
    m_landUseKernel->merge(mode);
    Geometries::GeoVectorT<Geometries::Geometry*> geometries;
    Algorithm::AlgorithmVectorT<int> values;
    Algorithm::AlgorithmVectorT<int> resultFIDs;
    Algorithm::AlgorithmVectorT<const char*> codes;
    m_landUseKernel->getMergeResult(geometries, values, resultFIDs, codes);
    const auto type = static_cast<StoreCore::DataType>(propertyValueType());
    StoreCoreVectorT<Feature*> output;
    FidSet taken;
    // The three result lists run in parallel: entry i of each describes the same merged polygon.
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const auto found = m_featureByFID.find(resultFIDs[i]);
        if (found == m_featureByFID.end()) {
            // With no feature to take it over, the geometry has to be destroyed here.
            Geometries::GeometryFactory::destoryGeometry(geometries[i]);
            continue;
        }
        Feature* feature = found->second;
        // Polygons of one multipolygon feature that stay apart are results of
        // their own: each gets a copy of the feature.
        if (!taken.insert(resultFIDs[i]).second) {
            feature = feature->Clone();
            m_extraFeatures.push_back(feature);
        }
        feature->SetGeometry(geometries[i], true);
        // A null code is written as the value made from an empty text.
        feature->ChangeAttribute(m_propertyFieldIndex,
                                 StoreTools::DataStoreStream::getVariantValue(type, codes[i] != nullptr ? codes[i] : ""));
        output.push_back(feature);
    }
    Algorithm::AlgorithmVectorT<int> memberValues;
    Algorithm::AlgorithmVectorT<int> survivors;
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>> valueLists;
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>> fidLists;
    // Must be copied into the merge map before outPut, because joinFIDs builds the provenance text
    // from it.
    m_landUseKernel->getMergedNeighborResult(memberValues, survivors, valueLists, fidLists);
    for (std::size_t i = 0; i < survivors.size() && i < fidLists.size(); ++i)
        m_mergedIDsByFID[survivors[i]].insert(fidLists[i].begin(), fidLists[i].end());
    // The features own the handed-out geometries now.
    m_landUseKernel->clear(false);
    DataOperatorFrame writes;
    writes.beginWrite(m_resLayer);
    // The result is computed before writes goes out of scope, so the frame lasts through all the
    // inserts.
    return outPut(output);
}

} // namespace RefineOps
} // namespace Vel
