#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>

namespace Vel {
namespace TaskRunner {

// The settings of the selection missions 11-14 (features of the input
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
};

void readSelectMissionSettings(int id, const MissionElement* paraIn, SelectMissionSettings& settings);

} // namespace TaskRunner
} // namespace Vel
