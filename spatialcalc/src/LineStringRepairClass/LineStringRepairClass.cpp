// The repair object's parameters and life, the point clean-up that every
// bend pass repeats, and the full repair sequence.

#include <SpatialCalc/LineStringRepairClass.h>

#include "RepairSteps.h"

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialEdit.h>

#include <algorithm>
#include <limits>

namespace Vel {
namespace SpatialCalc {

namespace Repair {

namespace {

// Spikes: the line turns back by at least this much, whatever their size.
constexpr double kSpikeDeflection = 3.0;

// Repeats a removal while its test holds and it still removes points: a
// removal that keeps the count (the near-point removal keeps both ends of a
// line however near they are) would be repeated forever. The points are
// copied into work only once something is removed.
template <class Exists, class Remove>
void removeWhileShrinking(const PointVector*& current, PointVector& work, Exists exists, Remove remove)
{
    while (exists(*current)) {
        PointVector fewer = remove(*current);
        if (fewer.size() >= current->size())
            return;
        work = std::move(fewer);
        current = &work;
    }
}

} // namespace

double lengthRatio(double a, double b)
{
    const double small = std::min(a, b);
    if (small <= 0)
        return std::numeric_limits<double>::infinity();
    return std::max(a, b) / small;
}

bool cleanLinePoints(LineString* line, double near, double angle, double length, double area)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    const bool ring = isRing(line);
    const bool closing = ring && !line->isClosed();
    if (closing)
        line->appendPoint(Point(line->getStart()));
    if (length < 0)
        length = ConstValue::MAXVALUE;
    if (area < 0)
        area = ConstValue::MAXVALUE;

    const PointVector& original = static_cast<const LineString*>(line)->getPoints();
    const PointVector* current = &original;
    PointVector work;
    if (near >= 0)
        removeWhileShrinking(
            current, work, [near](const PointVector& p) { return GeoSpatialEdit::ExistNearPoint(p, near); },
            [near](const PointVector& p) { return GeoSpatialEdit::RemoveNearPoint_P(p, near); });
    removeWhileShrinking(
        current, work,
        [](const PointVector& p) {
            return GeoSpatialEdit::ExistSharpCornerPoint(p, kSpikeDeflection, ConstValue::MAXVALUE,
                                                         ConstValue::MAXVALUE);
        },
        [](const PointVector& p) {
            return GeoSpatialEdit::RemoveSharpCornerPoint_P(p, kSpikeDeflection, ConstValue::MAXVALUE,
                                                            ConstValue::MAXVALUE);
        });
    // A negative smooth angle switches the step off: taken as "no limit" it
    // would make every vertex a smooth corner and empty every line.
    if (angle >= 0)
        removeWhileShrinking(
            current, work,
            [=](const PointVector& p) { return GeoSpatialEdit::ExistSmoothCornerPoint(p, angle, length, area); },
            [=](const PointVector& p) { return GeoSpatialEdit::RemoveSmoothCornerPoint_P(p, angle, length, area); });

    if (ring && current->size() <= 2) {
        line->clear(true);
        return true;
    }
    if (current->size() > 2) {
        if (current == &original)
            return closing;
        // A ring left two distinct corners (and so no area) stays as it was.
        return writeBackKeepingShape(line, *current) || closing;
    }
    // An open line keeps its end points: a two-point line is still a line.
    if (current->size() < 2) {
        const Point first = line->getStart();
        const Point last = line->getEnd();
        work.clear();
        work.push_back(first);
        work.push_back(last);
        current = &work;
    }
    if (current == &original)
        return closing;
    writeBack(line, *current);
    return true;
}

} // namespace Repair

LineStringRepairClass* LineStringRepairClass::Create() { return new LineStringRepairClass(); }

void LineStringRepairClass::Destroy(LineStringRepairClass*& object)
{
    delete object;
    object = nullptr;
}

LineStringRepairClass::LineStringRepairClass() { Reset(); }

void LineStringRepairClass::Reset()
{
    nearPointDistanceLimit = -1;
    smoothAngleLimit = -1;
    smoothLengthLimit = ConstValue::MAXVALUE;
    smoothAreaLimit = ConstValue::MAXVALUE;
    vSunkunLimitAngle = ConstValue::PI;
    vSunkunLimitArea = -1;
    vSunkunLimitAreaPercent = ConstValue::MAXVALUE;
    uSunkunLimitAngle = ConstValue::PI;
    uSunkunLimitArea = -1;
    uSunkunLimitAreaPercent = ConstValue::MAXVALUE;
    uSunkunLimitNarrow = -1;
    uSunkunLimitMaxWidth = -1;
    vConvaxLimitAngle = ConstValue::PI;
    vConvaxLimitArea = -1;
    vConvaxLimitAreaPercent = ConstValue::MAXVALUE;
    uConvaxLimitAngle = ConstValue::PI;
    uConvaxLimitArea = -1;
    uConvaxLimitAreaPercent = ConstValue::MAXVALUE;
    uConvaxLimitNarrow = -1;
    uConvaxLimitMaxWidth = -1;
    acuteAngleLimit = -1;
    acuteCutLenLimit = -1;
    arcAngleLimit = -1;
    ratio = -1;
    difference = -1;
    rightAngleLimit = -1;
    ratioRightAngle = -1;
}

void LineStringRepairClass::PreDealLineString(LineString*& line) const
{
    Repair::cleanLinePoints(line, nearPointDistanceLimit, smoothAngleLimit, smoothLengthLimit, smoothAreaLimit);
}

bool LineStringRepairClass::DealAll(LineString*& line, bool isInnerRing) const
{
    // The passes share what they know of the clean-up: a line it left
    // unchanged and no pass touched since would be left unchanged again.
    bool cleaned = !Repair::cleanLinePoints(line, nearPointDistanceLimit, smoothAngleLimit, smoothLengthLimit,
                                            smoothAreaLimit);
    const std::uint64_t stamp = line == nullptr ? 0 : line->getChangeStamp();
    DealCircularArcChazhi(line);
    if (line != nullptr && line->getChangeStamp() != stamp)
        cleaned = false;
    for (int round = 0; round < 2; ++round)
        for (Repair::BendKind kind : {Repair::BendKind::USunken, Repair::BendKind::UConvax, Repair::BendKind::VSunken,
                                      Repair::BendKind::VConvax})
            Repair::dealBends(*this, line, kind, isInnerRing, &cleaned);
    // Cuts can make new acute vertices; a line cannot need more rounds than
    // it has points.
    const std::uint64_t rounds = line == nullptr ? 0 : line->getPointsCount();
    for (std::uint64_t round = 0; round < rounds && DealAcute(line); ++round) {
    }
    DealRightAngleStep(line);
    return true;
}

} // namespace SpatialCalc
} // namespace Vel
