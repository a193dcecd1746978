#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>

namespace Vel {
namespace TaskRunner {

// The settings of the selection missions 11-15 (features of the input
// copied to the output), children of ParaIn, read before any store is
// opened or created.
struct SelectMissionSettings {
    // Attribute condition of 11 and 13; empty: none.
    std::string sql;
    // The flag step: a field written on the copied features (added to the
    // output when nothing is selected).
    bool hasFlag = false;
    std::string flagField;
    std::string flagContent;
    // 12: the geometry filter's relation; 13: "0" joins the two lists,
    // anything else keeps the features in both.
    std::string method = "0";
    bool complementary = false;
    // 11: present and not empty selects by part count.
    bool hasMultiPart = false;
    bool multiPart = false;
    // 13: the SpatialSearch element's own relation.
    std::string spatialMethod = "0";
    // 14
    bool checkSelfIntersection = false;
    // 15: the field compared, the comparison's code (0 "<", 1 ">", 2 "=",
    // -1 for a Mark of no comparison), its length and the split value.
    std::string field;
    std::string mark = "=";
    int markCode = 2;
    int length = 0;
    bool splitValueMode = false;
    std::string splitValue;
};

void readSelectMissionSettings(int id, const MissionElement* paraIn, SelectMissionSettings& settings);

// Settings a selection cannot run without (mission 15's Mark): false with
// the reason left, before any output is made.
bool checkSelectMissionSettings(int id, const MissionElement* paraIn);

} // namespace TaskRunner
} // namespace Vel
