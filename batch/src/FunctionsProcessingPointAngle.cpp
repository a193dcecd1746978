// The point angle and direction-line missions built on the operator-mission
// frame: 179 (feature points of lines and topology nodes with their angles),
// 189 (point angles from reference polygons) and 216 (direction lines from
// the points' angle fields).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/symbol/DataDirectionLine.h>
#include <RefineOps/PointAngle/DataFeaturePoint.h>
#include <RefineOps/PointAngle/DataPointReferencePolygonOriAngle.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Runs the missions that find feature points, take point angles from polygons and draw direction
// lines. They share one path: plan, check that the needed layers are named, open the inputs,
// create the outputs, hand each output to the operator beside its source, apply the planned calls,
// then run. Pairing goes through the held outputs, which carry their template store, so each
// mission first makes sure that every output exists. Settings that need a condition, a conversion
// or two numbers are applied by the mission after the table's calls. Where a run may replace an
// output's handle, the operator's list is adopted before the mission finishes.
const SetterBinding<RefineOps::DataFeaturePoint>& featurePointSetters()
{
    using Op = RefineOps::DataFeaturePoint;
    // Each entry names the value type its setter is bound with, from flags and single bytes to a
    // 64-bit count. Building the topology takes no value, so it has no entry and the mission
    // decides on it.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setTopoNodeArcSize", bindSetter<Op, std::uint64_t>(&Op::setTopoNodeArcSize)},
        {"setTopoNodeArcSizeMode", bindSetter<Op, unsigned char>(&Op::setTopoNodeArcSizeMode)},
        {"setOnlyTopoNode", bindSetter<Op, bool>(&Op::setOnlyTopoNode)},
        {"setAngleReference", bindSetter<Op, double>(&Op::setAngleReference)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
        {"setLengthRestrictStyle", bindSetter<Op, unsigned char>(&Op::setLengthRestrictStyle)},
        {"setLessAngleEpsilon", bindSetter<Op, bool>(&Op::setLessAngleEpsilon)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setFeaturePointSampleLength", bindSetter<Op, double>(&Op::setFeaturePointSampleLength)},
        {"setCatchBuffer", bindSetter<Op, double>(&Op::setCatchBuffer)},
        {"setSimplifyEpsilon", bindSetter<Op, double>(&Op::setSimplifyEpsilon)},
        {"setAngleField", bindTextSetter<Op>(&Op::setAngleField)},
        {"setClockwiseAngle", bindSetter<Op, bool>(&Op::setClockwiseAngle)},
        {"setAddAngle", bindSetter<Op, double>(&Op::setAddAngle)},
        {"setAngleDegreeMeasure", bindSetter<Op, bool>(&Op::setAngleDegreeMeasure)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataPointReferencePolygonOriAngle>& polygonAngleSetters()
{
    using Op = RefineOps::DataPointReferencePolygonOriAngle;
    // The angle range takes two numbers in one call and so cannot be bound here; the mission sets
    // it on its own.
    static const SetterBinding<Op> kSetters = {
        {"setBufferEpsilon", bindSetter<Op, double>(&Op::setBufferEpsilon)},
        {"setAngleField", bindTextSetter<Op>(&Op::setAngleField)},
        {"setAngleDegreeMeasure", bindSetter<Op, bool>(&Op::setAngleDegreeMeasure)},
        {"setAddAngle", bindSetter<Op, double>(&Op::setAddAngle)},
        {"setNearestPointByExteriorRing", bindSetter<Op, bool>(&Op::setNearestPointByExteriorRing)},
        {"setIsRefInnerPoint", bindSetter<Op, bool>(&Op::setIsRefInnerPoint)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setBufferEpsilon_BigPolygon", bindSetter<Op, double>(&Op::setBufferEpsilon_BigPolygon)},
        {"setBufferEpsilon_RefLine", bindSetter<Op, double>(&Op::setBufferEpsilon_RefLine)},
        {"setBufferEpsilon_Prior", bindSetter<Op, double>(&Op::setBufferEpsilon_Prior)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DataDirectionLine>& directionLineSetters()
{
    using Op = CartoKernel::DataDirectionLine;
    // The added angle is left out, unlike in the two tables above, because it may have to be
    // converted before this operator can take it.
    static const SetterBinding<Op> kSetters = {
        {"setAngleField", bindTextSetter<Op>(&Op::setAngleField)},
        {"setClockwiseAngle", bindSetter<Op, bool>(&Op::setClockwiseAngle)},
        {"setAngleDegreeMeasure", bindSetter<Op, bool>(&Op::setAngleDegreeMeasure)},
        {"setMode", bindSetter<Op, unsigned char>(&Op::setMode)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
    };
    return kSetters;
}

// AddAngle is written in degrees in the plan. A value of 90 stays 90 when the field holds degrees
// and becomes about 1.5708 when AngleDegreeMeasure is false.
double directionLineAddAngle(const CallPlan& plan)
{
    const double degrees = plan.number("AddAngle", 0.0);
    // The operator adds it to the field's value before reading that as an
    // angle: in degrees unless the field holds radians.
    const auto found = plan.values.find("AngleDegreeMeasure");
    // A missing setting counts as degrees. The test for end() comes first so that the iterator is
    // not read when nothing was found.
    const bool fieldInDegrees = found == plan.values.end() || std::get<bool>(found->second);
    return fieldInDegrees ? degrees : degreesToRadians(degrees);
}

} // namespace

// Extracts feature points from line layers, each into its own point output, with optional restrict
// lines and, if asked for, a topology built first.
bool FunctionsProcessing::ParseDataFeaturePointMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataFeaturePointMission, mission, base, plan))
        return false;
    // Kept apart from the test after opening: this one reports that the plan names no source
    // layer, the later one that none of those named could be opened.
    if (plan.layers("source").empty())
        return failNoLayers("SourceDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::DataFeaturePoint> feature(RefineOps::DataFeaturePoint::create());
    // Follows openInputs because an output is made from a template store, which must be open by
    // then.
    stores.createOutputs();
    // Separates no output at all from some missing, which the next check reports.
    if (stores.outputs("output").empty())
        return noOutputMade("DstDataStores");
    // Line layer i is written into point layer i.
    if (!stores.everyOutputMade())
        return false;
    // Both lists of the operator are filled in the same step, so they keep the same length and
    // order. Filling them from two separate lists could shift the pairs.
    for (const HeldOutput& held : stores.heldOutputs()) {
        feature->addSourceDataStore(held.templateStore);
        feature->addOutputDataStore(held.store);
    }
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        feature->addRestrictLineDataStore(store);
    if (!applyCalls(*feature, featurePointSetters(), plan.deferredCalls))
        return false;
    // The calls above have already set the tolerances and precision, and the topology has to exist
    // before extract() runs. at() throws when the value is absent, so the plan must carry
    // BuildTopology, either given or as a default.
    if (std::get<bool>(plan.values.at("BuildTopology")))
        feature->buildTopology();
    // The result is kept rather than returned, so that the outputs are adopted whether or not the
    // run succeeded.
    const bool ran = feature->extract();
    // A field added to an output may leave a new handle for it.
    stores.adoptOutputs("output", feature->getOutputDataStores());
    return finishOperatorRun(stores, ran, "线特征点");
}

// Gives the points angles taken from reference polygons. Point and polygon layers must be named in
// the plan, while big polygon and reference line layers are optional.
bool FunctionsProcessing::ParseDataPointReferencePolygonOriAngleMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataPointReferencePolygonOriAngleMission, mission, base, plan))
        return false;
    if (plan.layers("point").empty())
        return failNoLayers("PointDataStore");
    if (plan.layers("polygon").empty())
        return failNoLayers("PolygonDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"point"}))
        return noSourceOpened(stores, {"point"});
    OperatorPtr<RefineOps::DataPointReferencePolygonOriAngle> angle(
        RefineOps::DataPointReferencePolygonOriAngle::create());
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("DstDataStores");
    // One missing output already stops the mission, since the pairs below need an output for every
    // source.
    if (!stores.everyOutputMade())
        return false;
    // The template of a held output is the point layer it was made from, so it serves as the
    // source of that output.
    for (const HeldOutput& held : stores.heldOutputs()) {
        angle->addSourceLayer(held.templateStore);
        angle->addDstLayer(held.store);
    }
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        angle->addReferencePolygonLayer(store);
    // An empty list simply adds nothing, so these optional layers need no check of their own.
    for (StoreCore::DataStore* store : stores.opened("big"))
        angle->addBigPolygonLayer(store);
    for (StoreCore::DataStore* store : stores.opened("line"))
        angle->addReferenceLineLayer(store);
    if (!applyCalls(*angle, polygonAngleSetters(), plan.deferredCalls))
        return false;
    // The start value decides whether the range is set. Start 30 with end 60 gives the range 30 to
    // 60; an end without a start is ignored, and the operator keeps its own setting.
    if (plan.values.count("AngleArea/start") != 0)
        angle->setAngleEpsilonArea(plan.number("AngleArea/start", 0.0), plan.number("AngleArea/end", 0.0));
    const bool ran = angle->process();
    // The operator may have put new handles in its list; finishing with the old ones would work on
    // stores that have been replaced.
    stores.adoptOutputs("output", angle->getDstDataStores());
    return finishOperatorRun(stores, ran, "点参考面定向");
}

// Draws direction lines from the angle fields of the source layers, one output for each. Unlike
// the other two missions it adopts no outputs after the run and finishes with the stores it
// created.
bool FunctionsProcessing::ParseDataDirectionLineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataDirectionLineMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("DstDataStores");
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<CartoKernel::DataDirectionLine> direction(CartoKernel::DataDirectionLine::create());
    // Taking source and output from the same held entry keeps output i beside the layer it was
    // made from.
    for (const HeldOutput& held : stores.heldOutputs()) {
        direction->addSourceDataStore(held.templateStore);
        direction->addOutputDataStore(held.store);
    }
    if (!applyCalls(*direction, directionLineSetters(), plan.deferredCalls))
        return false;
    // Set only when the plan gives it. The conversion reads the field's unit from the plan, not
    // from the operator, so it does not depend on the calls made above.
    if (plan.values.count("AddAngle") != 0)
        direction->setAddAngle(directionLineAddAngle(plan));
    const bool ran = direction->process();
    return finishOperatorRun(stores, ran, "方向线");
}

} // namespace TaskRunner
} // namespace Vel
