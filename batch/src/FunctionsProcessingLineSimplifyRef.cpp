// The mission of the CartoOps line simplification against reference
// polygons built on the operator-mission frame: 263 (lines simplified so
// that they keep inside their polygons and clear of the features around
// them). Line layer k is written into the output made after it; a line
// layer's element may give its own simplification type and tolerance.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/simplify/DataLineSimplifyRefPolygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::DataLineSimplifyRefPolygon>& simplifyRefSetters()
{
    using Op = CartoKernel::DataLineSimplifyRefPolygon;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSimplifyEpsilon", bindSetter<Op, double>(&Op::setSimplifyEpsilon)},
        {"setSimplifyType", bindSetter<Op, unsigned char>(&Op::setSimplifyType)},
        {"setSimplifyMode", bindSetter<Op, unsigned char>(&Op::setSimplifyMode)},
    };
    return kSetters;
}

// The simplification a line layer's element gives for itself.
struct SimplifyRefLayer {
    bool hasType = false;
    unsigned char type = 0;
    bool hasEpsilon = false;
    double epsilon = 0.0;
};

// The simplifyType and epsilon attributes of every line layer element, the
// tolerance in ground units by the scale. A type that is no whole number
// from 0 to 255 is refused, naming its layer, before anything opens: cut to
// a byte it would choose another simplification.
bool simplifyRefLayers(const CallPlan& plan, std::vector<SimplifyRefLayer>& layers)
{
    for (const PlannedLayer& planned : plan.layers("line")) {
        SimplifyRefLayer layer;
        const std::string type = getAttributeText(planned.element, "simplifyType");
        if (!type.empty() && type != kMissingText) {
            bool accepted = false;
            const int number = stringToInt(type, &accepted);
            if (!accepted || number < 0 || number > 255)
                return StoreCore::LastError::fail("图层 " + layerElementText(planned.element) + " 的属性 simplifyType",
                    "“" + type + "” 不是 0 到 255 的整数");
            layer.hasType = true;
            layer.type = static_cast<unsigned char>(number);
        }
        layer.hasEpsilon = rectangularityLayerEpsilon(planned.element, "epsilon", plan.scale, layer.epsilon);
        if (layer.hasEpsilon && layer.epsilon < 0.0)
            return StoreCore::LastError::fail("图层 " + layerElementText(planned.element) + " 的属性 epsilon",
                "不能为负数");
        layers.push_back(layer);
    }
    return true;
}

} // namespace

bool FunctionsProcessing::ParseDataLineSimplifyRefPolygonMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineSimplifyRefPolygonMission, mission, base, plan))
        return false;
    if (plan.layers("polygon").empty())
        return failNoLayers("PolygonDataStores");
    std::vector<SimplifyRefLayer> own;
    if (!simplifyRefLayers(plan, own))
        return false;
    OperatorStores stores(plan, base);
    // Line layer k is written into result k: a line layer without its
    // output would shift every later one.
    if (!openPairedInputsAndOutputs(stores, "line", "LineDataStores", "DstDataStores"))
        return false;
    if (!stores.anyOpened({"polygon"}))
        return noSourceOpened(stores, {"polygon"});
    OperatorPtr<CartoKernel::DataLineSimplifyRefPolygon> simplify(CartoKernel::DataLineSimplifyRefPolygon::create());
    for (StoreCore::DataStore* store : stores.opened("line"))
        simplify->addSrcLineDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        simplify->addPolygonDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        simplify->addResLineDataStore(store);
    const DataStoreList& lines = stores.list("line");
    for (size_t i = 0; i < lines.size() && i < own.size(); ++i) {
        if (lines[i] != nullptr && own[i].hasType)
            simplify->addLineDataStoreSimplifyType(lines[i], own[i].type);
    }
    for (size_t i = 0; i < lines.size() && i < own.size(); ++i) {
        if (lines[i] != nullptr && own[i].hasEpsilon)
            simplify->addLineDataStoreSimplifyEpsilon(lines[i], own[i].epsilon);
    }
    if (!applyCalls(*simplify, simplifyRefSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, simplify->process(), "参考面线化简");
}

} // namespace TaskRunner
} // namespace Vel
