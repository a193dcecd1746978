// The building selection and merge body of the default handler (60): the
// buildings that reach the area and floor limits of their fields are
// selected, and the close ones among them merged into the output. The pair
// answers with the merge's outcome.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/building/BuildingSelectAndMerge.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

namespace {

using CartoKernel::BuildingSelectAndMerge;

// Whether the child is present with text: the setters of the merge's own
// choices are called only then, so the operator keeps its defaults.
bool buildingMergeGiven(const MissionElement* parent, const char* name, std::string& text)
{
    return readChildText(parent, name, text) && !trimString(text).empty();
}

} // namespace

bool FunctionsProcessing::selectAndMergeBuildings(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    // Without Parameter every limit is 0 and no field is named: every
    // building goes on to the merge.
    MissionReport::noteAsked(paraIn, "Parameter");
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    OperatorMission::OperatorPtr<BuildingSelectAndMerge> merge(BuildingSelectAndMerge::create());
    std::string text;
    // Checked to lie between 0 and 10 before any store opened.
    if (buildingMergeGiven(parameter, "MergeSpatialRelation", text))
        merge->setMergeSpatialRelation(
            static_cast<BuildingSelectAndMerge::MergeSpatialRelation>(readChildInt(parameter, "MergeSpatialRelation", 0)));
    if (buildingMergeGiven(parameter, "MergeFilterSQL", text))
        merge->setMergeFilter(text.c_str());
    if (buildingMergeGiven(parameter, "IsDirectUnion", text))
        merge->setDirectUnion(readChildFlagWord(parameter, "IsDirectUnion", false));
    if (buildingMergeGiven(parameter, "ClassifyNames", text)) {
        for (const std::string& name : readChildList(parameter, "ClassifyNames"))
            merge->addClassifyNames(name.c_str());
    }
    if (buildingMergeGiven(parameter, "RemoveIslandAreaEpsilon", text))
        merge->setRemoveIslandAreaEpsilon(readChildNumber(parameter, "RemoveIslandAreaEpsilon", 0.0));
    merge->setMinAreaTolerance(readChildNumber(parameter, "AreaTolerance", 0.0));
    merge->setMinFloorTolerance(readChildNumber(parameter, "FloorTolerance", 0.0));
    std::string areaField;
    readChildText(parameter, "AreaField", areaField);
    std::string floorField;
    readChildText(parameter, "FloorField", floorField);
    merge->setAreaField(areaField.c_str());
    merge->setFloorField(floorField.c_str());
    merge->setFloorDifference(readChildNumber(parameter, "FloorDifference", 0.0));
    merge->setSelectByAreaAndFloor(readChildFlagWord(parameter, "IsAnd", false));
    merge->setOriginDataStore(input);
    merge->setMergeResultDataStore(output);
    // Without either field every building is selected; a field the mission
    // names but the layer lacks would select every building as well, and
    // fails the pair instead.
    if (!merge->selectWithAreaAndFloor() && (!trimString(areaField).empty() || !trimString(floorField).empty()))
        return StoreCore::LastError::fail("ParaIn/Parameter/AreaField " + areaField + " FloorField " + floorField,
            "图层中没有这两个字段，无法按面积和层数选取");
    if (!merge->mergeTopoClose()) {
        StoreCore::LastError::setIfNone("BuildingSelectAndMerge::mergeTopoClose", "未能写完输出");
        return false;
    }
    return true;
}

} // namespace TaskRunner
} // namespace Vel
