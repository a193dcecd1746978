// Mission 88: representatives of the classes of a field's values.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/index/RTree.h>
#include <IO/StringConvert.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/fusion/FusionValues.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include "FieldClassTexts.h"

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

// The optional restriction of the thinned classes to features whose value
// of one field contains a text.
struct AuxiliaryFilter {
    int fieldIndex = -1;
    std::string text;

    bool active() const { return fieldIndex >= 0 && !text.empty(); }
    bool accepts(const Feature* feature) const
    {
        if (!active())
            return true;
        // A feature without a value holds no text, so no part of one.
        const StoreCore::AttributeMap& attributes = feature->Attributemap();
        if (!attributes.find(fieldIndex))
            return false;
        return OverlayOps::variantToString(attributes.at(fieldIndex)).find(text) != std::string::npos;
    }
};

// Mission text is UTF-8; a store in the local code page compares its own.
std::string toStoreText(const std::string& text, bool utf8Store)
{
    if (utf8Store)
        return text;
    char* local = IO::StringConvert::convertUTF8_To_Ascii(text.c_str());
    std::string result = local != nullptr ? local : text;
    IO::StringConvert::freeString(local);
    return result;
}

AuxiliaryFilter readAuxiliaryFilter(const MissionElement* paraIn, DataStore* input)
{
    AuxiliaryFilter filter;
    const MissionElement* element = firstChildElement(paraIn, "AuxField");
    std::string name = elementText(element);
    std::string text = getAttributeText(element, "value");
    const StoreCore::FeatureSchema* schema = input->GetFeatureSchema();
    if (name.empty() || text == kMissingText || text.empty() || schema == nullptr)
        return filter;
    const bool utf8Store = schema->GetStringEncoding() == StoreCore::Encoding_UTF8;
    filter.fieldIndex = schema->GetFieldIndex(toStoreText(name, utf8Store).c_str());
    filter.text = toStoreText(text, utf8Store);
    return filter;
}

// The features of one class, in the order of its ids, that lie farther than
// distance (a square window) from every point of a feature taken before them.
void thinClass(DataStore* input, const std::vector<int>& ids, double distance, const AuxiliaryFilter& filter,
    StoreCoreVectorT<int>& taken)
{
    StoreCoreVectorT<int> wanted;
    for (int id : ids)
        wanted.push_back(id);
    StoreCoreVectorT<Feature*> features;
    input->GetFeature(wanted, features);

    Algorithm::RTree<int> takenPoints;
    int pointCount = 0;
    for (Feature* feature : features) {
        if (feature == nullptr || feature->GetGeometry() == nullptr || !filter.accepts(feature))
            continue;
        Geometries::GeoVectorT<Geometries::Point> points;
        Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(feature->GetGeometry(), points);
        bool near = false;
        for (const Geometries::Point& point : points) {
            const double low[2] = {point.getX() - distance, point.getY() - distance};
            const double high[2] = {point.getX() + distance, point.getY() + distance};
            if (!takenPoints.searchRect(low, high).empty()) {
                near = true;
                break;
            }
        }
        if (near)
            continue;
        taken.push_back(feature->FID());
        for (const Geometries::Point& point : points) {
            const double at[2] = {point.getX(), point.getY()};
            takenPoints.insertRect(at, at, pointCount++);
        }
    }
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
}

} // namespace

bool FunctionsProcessing::selectFeaturesByFieldClass(const MissionElement* paraIn, DataStore* input,
    DataStore* output)
{
    std::string field;
    if (input == nullptr || output == nullptr)
        return false;
    if (!readChildText(paraIn, "Field", field))
        return StoreCore::LastError::fail("ParaIn/Field", "未给出分类字段");
    const double distance = readChildNumber(paraIn, "BufferDis", -1.0);
    const AuxiliaryFilter filter = readAuxiliaryFilter(paraIn, input);

    StoreCoreVectorT<int> counts;
    ExtractTexts idTexts;
    ExtractTexts values;
    values.texts = OverlayOps::DataStoreExtract::classifyField(input, field.c_str(), counts, idTexts.texts, -1);
    if (values.texts.empty() || idTexts.texts.empty()) {
        const char* layer = input->GetLayerName();
        StoreCore::LastError::setIfNone("图层 " + std::string(layer != nullptr ? layer : ""),
            "字段 " + field + " 无法分类（字段不存在或图层没有要素）");
        return false;
    }

    StoreCoreVectorT<int> taken;
    for (const char* text : idTexts.texts) {
        const std::vector<int> ids = classIds(text);
        if (ids.empty())
            continue;
        if (distance <= 0.0)
            taken.push_back(ids.front());
        else
            thinClass(input, ids, distance, filter, taken);
    }
    // The taken features go over in the order they were taken; whether every
    // one was written is the mission's answer.
    if (taken.empty())
        return true;
    return OverlayOps::DataStoreSetup::convertDataStore(input, taken, output);
}

} // namespace TaskRunner
} // namespace Vel
