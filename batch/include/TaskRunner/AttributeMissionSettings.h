#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

// The settings of the attribute, measure and aggregation missions 9, 25,
// 26, 27, 28, 30, 34, 35, 36, 37, 48, 53 and 54, read before any store is opened or
// created. Attributes of Paras read through the frame's attribute reader.
struct AttributeMissionSettings {
    // 9 (children of Mission)
    std::string writeField;
    double tolerance = 0.0;
    double precision = 1.0;
    // 25: the fields receiving length, area, width, the box's long and short
    // sides, the largest width and the point count.
    std::vector<std::string> measureFields;
    bool distinguishMeasure = true;
    // 28
    std::vector<std::string> operateFields;
    int method = 0;
    std::string constant;
    std::string sql;
    int matchStyle = 7;
    int matchIndex = -1;
    std::string replace;
    int group = 0;
    bool regexMatch = false;
    // 35, 37
    std::string regionFlagField;
    std::string classField;
    double regionThreshold = 0.0;
    double thresholdScale = 1.0;
    // 26: distances in ground units (map millimetres by Scale when Scale is
    // above 0, else as given).
    std::string orientationField;
    double distance = 0.0;
    bool clockwise = false;
    int catchPoint = 0;
    double symbolLength = 0.0;
    int offsetSize = 10;
    // 27, 30
    std::string statisticsField;
    std::string mergeSql;
    bool deleteDuplicate = false;
    // 34
    std::string targetFlagField;
    std::string operatorFlagField;
    // 53, 54
    std::string flagField;
    std::string identityField;
    bool intersects = true;
};

// Whether the body of the id edits its input in place (9, 25-28, 30, 35,
// 53, 54; 34 edits its FilePathTarget layer the same way itself): the handler gives it a staged copy of the input to edit.
bool isInPlaceAttributeMission(int id);

void readAttributeMissionSettings(int id, const MissionElement* mission, const MissionElement* paraIn,
    AttributeMissionSettings& settings);

// What a body cannot run without (25: a measure field; 26: LineFilePath,
// Paras with distance, clockwise and writeField or catchPoint; 27:
// PolygonFilePath and Paras with writeField; 30: FilePath2 and Paras; 34:
// FilePathTarget; 28: Paras and the
// fields its method needs, a method that names an operation, const for 5
// to 11; 35 and 37: their fields and threshold; 53 and 54 their layer and
// 54 its FlagField): false with the reason naming the element, before any
// store is opened or made.
bool checkAttributeMissionSettings(int id, const MissionElement* mission, const MissionElement* paraIn);

} // namespace TaskRunner
} // namespace Vel
