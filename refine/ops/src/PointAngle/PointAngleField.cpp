/*
 * Converts a direction into the stored angle and writes it to an output attribute. prepare has to
 * run first, as it settles the field index and type that write depends on; an empty field name is
 * allowed and makes write do nothing.
 */
#include <RefineOps/PointAngle/PointAngleField.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdint>

namespace Vel {
namespace RefineOps {

namespace {

constexpr double kAnglePi = 3.14159265358979323846;
constexpr double kAngleTwoPi = 2.0 * kAnglePi;

} // namespace

double pointAngleValue(double direction, const PointAngleSettings& settings)
{
    double a = direction;
    if (settings.areaStart >= 0.0 && settings.areaEnd > 0.0 && settings.areaStart < settings.areaEnd
        && settings.areaEnd < kAngleTwoPi && (a < settings.areaStart || a > settings.areaEnd))
        a -= kAnglePi;
    double v = settings.clockwise ? kAngleTwoPi - a : a;
    double add = settings.addAngle;
    double full = kAngleTwoPi;
    if (settings.degrees) {
        v *= 180.0 / kAnglePi;
        add *= 180.0 / kAnglePi;
        full = 360.0;
    }
    if (add != 0.0)
        v += add;
    // One step only: the inputs stay within one turn of the range.
    if (v > full)
        v -= full;
    else if (v < 0.0)
        v += full;
    return v;
}

bool PointAngleField::prepare(StoreCore::DataStore*& output, const char* utf8Name,
                              StoreCore::StoreCoreVectorT<StoreCore::DataStore*>* roleList)
{
    m_index = -1;
    m_type = StoreCore::DataType_String;
    if (utf8Name == nullptr || *utf8Name == '\0')
        return true;
    m_index = ensureOutputField(output, utf8Name, StoreCore::DataType_String, roleList);
    if (m_index < 0)
        return false;
    // The field may have another type than the string asked for, so its actual type decides how
    // write converts the text.
    m_type = output->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(m_index))->Datatype();
    return true;
}

void PointAngleField::write(StoreCore::Feature& feature, double value) const
{
    if (m_index < 0)
        return;
    const StoreCore::Variant text = StoreTools::DataStoreStream::getVariantValue(m_type, numberText(value).c_str());
    if (feature.Attributemap().find(m_index))
        feature.ChangeAttribute(m_index, text);
    else
        feature.AddAttribute(m_index, text);
}

} // namespace RefineOps
} // namespace Vel
