// Mission 23 on the operator-mission frame: a grid of cells, a graticule
// mesh or lines offset from an origin, over the extent of the input layers
// or a given box. The cells and the mesh are written by their operators to
// the path the ParaOut element names (a new layer moved into place only
// when complete); the offset lines go into the staged line output the frame
// makes after the first input.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/geometry/DataGeometryProcessor.h>
#include <CartoOps/geometry/DataGridGenerate.h>
#include <CartoOps/polygoncut/PolygonSplitByOffsetXY.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The path the cells or the mesh are written to: a FilePath's text, or a
// DataSource's ConnectionString, joined to the base; any other element
// names no path.
bool gridTargetPath(const MissionElement* element, const std::string& base, std::string& path)
{
    const std::string name(element->name(), element->name_size());
    if (name == "FilePath")
        path = elementText(element);
    else if (name == "DataSource")
        path = elementText(firstChildElement(element, "ConnectionString"));
    else
        return StoreCore::LastError::fail("ParaOut/" + name, "输出元素须为 FilePath 或 DataSource");
    if (path.empty())
        return StoreCore::LastError::fail("ParaOut/" + name, "没有给出输出路径");
    path = joinedSettingPath(path, base);
    return true;
}

bool gridHasValue(const CallPlan& plan, const char* element)
{
    return plan.values.count(element) != 0;
}

} // namespace

bool FunctionsProcessing::ParsePolygonSplitByOffsetXYMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSplitByOffsetXYMission, mission, base, plan))
        return false;
    const std::vector<const MissionElement*> outputElements = childElements(plan.paraOut);
    if (outputElements.empty())
        return noOutputMade("ParaOut");
    std::string targetPath;
    if (!gridTargetPath(outputElements.front(), base, targetPath))
        return false;
    if (plan.layers("inputs").empty())
        return failNoLayers("inputs");
    plan.outputs.resize(std::min<size_t>(plan.outputs.size(), 1));

    OperatorStores stores(plan, base);
    stores.openInputs();
    OperatorPtr<CartoKernel::DataGridGenerate> grid(CartoKernel::DataGridGenerate::create());
    if (grid == nullptr)
        return StoreCore::LastError::fail("格网生成", "无法创建格网生成器");
    // A source whose extent is a single point still counts when it holds
    // features.
    Geometries::Envelope extent;
    for (StoreCore::DataStore* source : stores.list("inputs")) {
        if (source == nullptr)
            continue;
        const Geometries::Envelope own = source->GetExtent(false);
        if (!own.isValid())
            continue;
        if (Geometries::Point::Equal(own.getMin(), own.getMax(), 0) && source->GetFeatureCount(true) == 0)
            continue;
        extent.expandToInclude(own);
        grid->addSourceDataStore(source);
    }
    const SetterBinding<CartoKernel::DataGridGenerate> bindings = {
        {"setHorize", bindSetter(&CartoKernel::DataGridGenerate::setHorize)},
        {"setVertical", bindSetter(&CartoKernel::DataGridGenerate::setVertical)},
        {"setBufferDistance", bindSetter(&CartoKernel::DataGridGenerate::setBufferDistance)},
        {"setMode", bindSetter(&CartoKernel::DataGridGenerate::setMode)},
    };
    if (!applyCalls(*grid, bindings, plan.immediateCalls) || !applyCalls(*grid, bindings, plan.deferredCalls))
        return false;

    Geometries::Envelope working = extent;
    if (gridHasValue(plan, "BoundingBox/@minx") && gridHasValue(plan, "BoundingBox/@miny")
        && gridHasValue(plan, "BoundingBox/@maxx") && gridHasValue(plan, "BoundingBox/@maxy")) {
        working = Geometries::Envelope(plan.number("BoundingBox/@minx", 0.0), plan.number("BoundingBox/@miny", 0.0),
            plan.number("BoundingBox/@maxx", 0.0), plan.number("BoundingBox/@maxy", 0.0));
        working.expandBy(plan.number("Parameter/BufferDistance", 0.0));
    }
    if (!working.isValid())
        return StoreCore::LastError::fail("ParaIn", "没有可用的范围：没有 BoundingBox，输入图层也都未打开或为空");

    const auto mode = plan.values.find("Parameter/Mode");
    const bool cells = mode != plan.values.end() && !std::get<bool>(mode->second);
    if (cells) {
        const bool ran = grid->outPutToDstDataStore(targetPath.c_str(), working);
        grid.reset();
        return finishOperatorRun(stores, ran, "格网生成");
    }
    grid.reset();

    const double incrementX = plan.number("Parameter/GridIncrement/@x", 0.0);
    const double incrementY = plan.number("Parameter/GridIncrement/@y", 0.0);
    if (incrementX != 0.0 || incrementY != 0.0) {
        const double originX = plan.number("Parameter/OriginPoint/@x", 0.0);
        const double originY = plan.number("Parameter/OriginPoint/@y", 0.0);
        if (originX == 0.0 && originY == 0.0)
            return StoreCore::LastError::fail("ParaIn/Parameter/OriginPoint", "偏移分割线需要不为 0 的原点");
        if (!extent.isValid())
            return noSourceOpened(stores, {"inputs"});
        stores.createOutputs(1);
        const DataStoreList outputs = stores.outputs("output");
        if (outputs.empty())
            return noOutputMade("ParaOut");
        OperatorPtr<CartoKernel::PolygonSplitByOffsetXY> split(CartoKernel::PolygonSplitByOffsetXY::create());
        if (split == nullptr)
            return StoreCore::LastError::fail("偏移分割线", "无法创建分割线生成器");
        split->setDstDataStore(outputs.front());
        split->setOffsetX(plan.number("Parameter/OffsetValue/@offx", 0.0));
        split->setOffsetY(plan.number("Parameter/OffsetValue/@offy", 0.0));
        split->setIncrementX(incrementX);
        split->setIncrementY(incrementY);
        split->setOriginX(originX);
        split->setOriginY(originY);
        const bool ran = split->process(extent);
        split.reset();
        return finishOperatorRun(stores, ran, "偏移分割线");
    }

    // The mesh takes one column and one row where Grid gives none.
    const int columns = static_cast<int>(plan.number("Grid/@horize", 1.0));
    const int rows = static_cast<int>(plan.number("Grid/@vertical", 1.0));
    const bool ran =
        CartoKernel::DataGeometryProcessor::generateGratituleMesh(targetPath.c_str(), working, columns, rows);
    return finishOperatorRun(stores, ran, "经纬网生成");
}

} // namespace TaskRunner
} // namespace Vel
