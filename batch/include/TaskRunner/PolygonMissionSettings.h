#pragma once

// Settings of the default handler's polygon, building and point bodies (60,
// 65, 72, 85, 86, 93, 97, 99, 143, 402) checked before any store opens or is held.

#include <TaskRunner/MissionReaders.h>

namespace Vel {
namespace TaskRunner {

// False, with the reason in LastError, when a body that needs Parameter
// lacks it or a value lies outside what its operator takes (a negative
// length, ratio or tolerance, a join style other than 1-3, a mode that is
// no byte); true for every other id.
bool checkPolygonBodySettings(int id, const MissionElement* paraIn);

// How a limit of the right-angle outline repair (mission 143) follows the
// scale S: map mm² (S² 1e-6), map mm (S 1e-3), or by the deal style (map
// mm² for an even style, map mm times the length style scale for an odd
// one); every value stays as written without a positive S.
enum class PolygonBodyScaledKind { None, Area, Length, ByStyle };
double repairNewLimitValue(double value, PolygonBodyScaledKind scaled, double scale, int dealStyle,
    double lengthStyleScale);

} // namespace TaskRunner
} // namespace Vel
