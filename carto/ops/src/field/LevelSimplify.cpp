#include <CartoOps/field/LevelSimplify.h>

#include "FieldLayerCopy.h"

#include "../common/SchemaText.h"

#include <OverlayOps/fusion/FusionValues.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>
#include <sstream>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kLevelSubject = "level regrouping";
const char* const kLevelTooMany = "重新分级的级数大于原级数";
const char* const kLevelNotRising = "级数必须从小到大排列，且不能重复";
const char* const kLevelNoField = "数据错误，字段不存在或者级数是负数";

// The level value of the feature: false when it has none or its text reads
// as no number.
bool levelValueOf(const StoreCore::Feature& feature, int key, double& value)
{
    const StoreCore::AttributeMap& values = feature.Attributemap();
    if (key < 0 || !values.find(key))
        return false;
    std::istringstream stream(OverlayOps::variantToString(values.at(key)));
    return static_cast<bool>(stream >> value);
}

} // namespace

LevelSimplify* LevelSimplify::create()
{
    return new LevelSimplify();
}

void LevelSimplify::destroy(LevelSimplify*& op)
{
    delete op;
    op = nullptr;
}

void LevelSimplify::setSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}

void LevelSimplify::setDstDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

void LevelSimplify::setFieldName(const char* name)
{
    if (name != nullptr)
        m_field = name;
}

void LevelSimplify::setStartLevel(double level)
{
    if (level != 0)
        m_startLevel = level;
}

void LevelSimplify::setLevelGroup(std::vector<double> breaks)
{
    m_breaks = std::move(breaks);
}

int LevelSimplify::fieldIndex() const
{
    if (m_source == nullptr || m_source->GetFeatureSchema() == nullptr || m_field.empty())
        return -1;
    const StoreCore::FeatureSchema* schema = m_source->GetFeatureSchema();
    const std::string name = toSchemaText(m_field, schema->GetStringEncoding());
    return name.empty() ? -1 : schema->GetFieldIndex(name.c_str());
}

double LevelSimplify::findMax(int fieldIndex)
{
    double largest = -1;
    if (fieldIndex < 0 || m_source == nullptr)
        return largest;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(m_source);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    while (reader.getNextBlock(fids, features)) {
        for (size_t f = 0; f < features.size(); ++f) {
            double value = 0;
            if (features[f]->GetGeometry() != nullptr && levelValueOf(*features[f], fieldIndex, value)
                && value > largest)
                largest = value;
        }
    }
    return largest;
}

bool LevelSimplify::countFits(size_t count, long& largest)
{
    largest = static_cast<long>(std::trunc(findMax(fieldIndex())));
    if (largest < 0 || static_cast<size_t>(largest) < count)
        return StoreCore::LastError::fail(kLevelSubject, kLevelTooMany);
    return true;
}

bool LevelSimplify::simplifyLevelProcess(int method, int count)
{
    if (count < 1)
        return StoreCore::LastError::fail(kLevelSubject, "the number of levels must be at least 1");
    long largest = 0;
    if (!countFits(static_cast<size_t>(count), largest))
        return false;
    if (method != 1)
        return StoreCore::LastError::fail(kLevelSubject, "equal intervals are method 1");
    m_breaks.clear();
    for (int k = 0; k < count; ++k)
        m_breaks.push_back(static_cast<double>(largest * k) / count + m_startLevel);
    return true;
}

bool LevelSimplify::simplifyLevelProcess(int method, std::vector<double> breaks)
{
    long largest = 0;
    if (!countFits(breaks.size(), largest))
        return false;
    if (method != 2)
        return StoreCore::LastError::fail(kLevelSubject, "given breaks are method 2");
    m_breaks = std::move(breaks);
    return true;
}

bool LevelSimplify::classifyLevel()
{
    if (m_source == nullptr || m_destination == nullptr || m_destination->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kLevelSubject, "no source or destination layer");
    if (m_breaks.empty())
        return StoreCore::LastError::fail(kLevelSubject, "no breaks to regroup by");
    for (size_t k = 1; k < m_breaks.size(); ++k)
        if (!(m_breaks[k] > m_breaks[k - 1]))
            return StoreCore::LastError::fail(kLevelSubject, kLevelNotRising);
    const int sourceKey = fieldIndex();
    const double largest = findMax(sourceKey);
    if (largest < 0)
        return StoreCore::LastError::fail(kLevelSubject, kLevelNoField);
    StoreCore::FeatureSchema* destinationSchema = m_destination->GetFeatureSchema();
    const std::string destinationName = toSchemaText(m_field, destinationSchema->GetStringEncoding());
    const int destinationKey = destinationName.empty() ? -1 : destinationSchema->GetFieldIndex(destinationName.c_str());
    const StoreCore::Field* field
        = destinationKey < 0 ? nullptr : destinationSchema->GetField(static_cast<uint64_t>(destinationKey));
    const size_t n = m_breaks.size();
    return copyFieldFeatures(m_source, m_destination, [&](const StoreCore::Feature& from) {
        FieldFeaturePtr copy;
        if (from.GetGeometry() == nullptr)
            return copy;
        copy.reset(new StoreCore::Feature(-1, "", destinationSchema));
        copy->FillWithFeature(&from, false, true);
        double value = 0;
        if (field == nullptr || !levelValueOf(from, sourceKey, value))
            return copy;
        double level = 0;
        if (value < 0) {
            level = value;
        } else if (value >= m_breaks[n - 1]) {
            // The last interval runs up to and including the maximum.
            level = static_cast<double>(n - 1) + m_startLevel;
        } else {
            for (size_t k = 0; k + 1 < n; ++k)
                if (value >= m_breaks[k] && value < m_breaks[k + 1])
                    level = static_cast<double>(k) + m_startLevel;
        }
        copy->ChangeAttribute(destinationKey, StoreTools::DataStoreStream::getVariantValue(field->Datatype(), level));
        return copy;
    });
}

} // namespace CartoKernel
} // namespace Vel
