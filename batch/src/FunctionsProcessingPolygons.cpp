// The polygon and point bodies of the default handler that drive one
// operator per pair: 65 (building outlines pre-processed), 72 (flag poles
// thinned by cluster), 85 (geometries
// normalised), 86 (self-intersecting polygons repaired), 93 (polygon
// outlines repaired), 143 (outlines repaired by the right-angle rules),
// 97 (polygons buffered) and 99 (polygons turned into
// interior points with their direction) and 402 (polygons and islands
// selected by size and shape). Each pair answers with
// its operator's own outcome, so a run that refused a feature never reads
// as a written output.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/PolygonMissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/building/BuildingPreProcessor.h>
#include <CartoOps/normalize/DataGeometryNormalize.h>
#include <CartoOps/point/GeoInteriorPointAngle.h>
#include <CartoOps/polygonrepair/PolygonRepair.h>
#include <CartoOps/polygonrepair/PolygonRepairNew.h>
#include <CartoOps/polygonrepair/PolygonBuffer.h>
#include <CartoOps/polygonselect/PolygonSelection.h>
#include <CartoOps/symbol/FlagPoleExtract.h>
#include <RefineOps/PolygonEdit/PolygonSelftwineProcessory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Vel {
namespace TaskRunner {

namespace {


// The repair's own tolerance for vertices that count as one when the
// mission gives none.
constexpr double kPolygonBodyRedundancyTolerance = 1e-8;

using OperatorMission::OperatorPtr;

// The Parameter element the body reads; false, with the reason in
// LastError, when it is missing.
bool polygonBodyParameter(const MissionElement* paraIn, const MissionElement*& parameter)
{
    // The name is noted as asked for before the lookup, so this happens whether or not the element
    // exists. On failure the caller's pointer has been set to null, and the bodies that need
    // Parameter return at once, before an operator is created.
    MissionReport::noteAsked(paraIn, "Parameter");
    parameter = firstChildElement(paraIn, "Parameter");
    if (parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "缺少此元素");
    return true;
}

// Whether the child is present with text: a setter is called only then, so
// the operator keeps its own default otherwise.
bool polygonBodyGiven(const MissionElement* parent, const char* name)
{
    std::string text;
    // Text made of blanks alone counts as not given, but "0" counts as given: `<Ratio>0</Ratio>`
    // sends 0 to the operator, while an empty Ratio element leaves the operator's own value in
    // place.
    return readChildText(parent, name, text) && !trimString(text).empty();
}

// Runs a repair that writes into the output it is handed by reference and
// answers only through the error record: a refused insert leaves its
// reason there and fails the pair, and so does a swapped output, which the
// pair could not stage.
bool polygonBodyWriteByReference(const char* step, StoreCore::DataStore* output,
    const std::function<void(StoreCore::DataStore*&)>& write)
{
    // A reason left over from an earlier step would be taken for a failure of this write, because
    // the check after the call looks only at whether the record holds anything.
    StoreCore::LastError::clear();
    // The write gets a reference to this local copy. If the operator puts another store in it, the
    // caller's pointer stays as it was and the two can still be compared.
    StoreCore::DataStore* destination = output;
    write(destination);
    if (StoreCore::LastError::has())
        return false;
    // This test runs only when no error is on record, so a reason left by the operator itself is
    // not replaced by this more general one.
    if (destination != output)
        return StoreCore::LastError::fail(step, "结果不是任务的输出图层");
    return true;
}

// The outline repair's limits in the order the mission hands them over.
struct PolygonBodyRepairLimit {
    // The name of the child of Parameter, spelled as the mission spells it. It is used both to
    // test for the text and to read the number.
    const char* element;
    // A pointer to a member, called on the repair made for the current pair. The tables can
    // therefore be constant and shared by all runs, since they hold no operator and no value.
    void (CartoKernel::PolygonRepair::*setter)(double);
};

// repairPolygonOutlines walks this table from top to bottom and calls a row's setter only when its
// element has text. The values go over just as the mission gives them, with neither a scale nor a
// change from degrees to radians. A further limit of type double needs only a new row here.
const PolygonBodyRepairLimit kPolygonBodyRepairLimits[] = {
    {"NearPointDistanceLimit", &CartoKernel::PolygonRepair::setNearPointDistanceLimit},
    {"SmoothAngleLimit", &CartoKernel::PolygonRepair::setSmoothAngleLimit},
    {"SmoothLengthLimit", &CartoKernel::PolygonRepair::setSmoothLengthLimit},
    {"SmoothAreaLimit", &CartoKernel::PolygonRepair::setSmoothAreaLimit},
    {"PolygonAreaLimit", &CartoKernel::PolygonRepair::setPolygonAreaLimit},
    {"IslandAreaLimit", &CartoKernel::PolygonRepair::setIslandAreaLimit},
    {"VSunkunLimitAngle", &CartoKernel::PolygonRepair::setVSunkunLimitAngle},
    {"VSunkunLimitArea", &CartoKernel::PolygonRepair::setVSunkunLimitArea},
    {"VSunkunLimitAreaPercent", &CartoKernel::PolygonRepair::setVSunkunLimitAreaPercent},
    {"USunkunLimitAngle", &CartoKernel::PolygonRepair::setUSunkunLimitAngle},
    {"USunkunLimitArea", &CartoKernel::PolygonRepair::setUSunkunLimitArea},
    {"USunkunLimitAreaPercent", &CartoKernel::PolygonRepair::setUSunkunLimitAreaPercent},
    {"USunkunLimitNarrow", &CartoKernel::PolygonRepair::setUSunkunLimitNarrow},
    {"USunkunLimitMaxWidth", &CartoKernel::PolygonRepair::setUSunkunLimitMaxWidth},
    {"VConvaxLimitAngle", &CartoKernel::PolygonRepair::setVConvaxLimitAngle},
    {"VConvaxLimitArea", &CartoKernel::PolygonRepair::setVConvaxLimitArea},
    {"VConvaxLimitAreaPercent", &CartoKernel::PolygonRepair::setVConvaxLimitAreaPercent},
    {"UConvaxLimitAngle", &CartoKernel::PolygonRepair::setUConvaxLimitAngle},
    {"UConvaxLimitArea", &CartoKernel::PolygonRepair::setUConvaxLimitArea},
    {"UConvaxLimitAreaPercent", &CartoKernel::PolygonRepair::setUConvaxLimitAreaPercent},
    {"UConvaxLimitNarrow", &CartoKernel::PolygonRepair::setUConvaxLimitNarrow},
    {"AcuteAngleLimit", &CartoKernel::PolygonRepair::setAcuteAngleLimit},
    {"AcuteCutLenLimit", &CartoKernel::PolygonRepair::setAcuteCutLenLimit},
    {"ArcAngleLimit", &CartoKernel::PolygonRepair::setArcAngleLimit},
    {"Ratio", &CartoKernel::PolygonRepair::setRatio},
    {"Difference", &CartoKernel::PolygonRepair::setDifference},
    {"RatioRightAngle", &CartoKernel::PolygonRepair::setRatioRightAngle},
    {"RightAngleLimit", &CartoKernel::PolygonRepair::setRightAngleLimit},
};

// How a limit of the right-angle repair follows the scale S: map mm² (S²
// 1e-6), map mm (S 1e-3), or by the deal style (map mm² for an even style,
// map mm times the length style scale for an odd one); unchanged without a
// positive S.
struct PolygonBodyNewLimit {
    // This child of Parameter is read as a number before the scaling. When its text is missing,
    // the whole row is skipped and nothing is scaled.
    const char* element;
    void (CartoKernel::PolygonRepairNew::*setter)(double);
    // Picks the branch of repairNewLimitValue that the number passes through before it reaches the
    // setter.
    PolygonBodyScaledKind scaled;
};

using CartoKernel::PolygonRepairNew;
// The kind in each row has to fit the unit the mission uses for that element. With Scale 10000, a
// value of 2 becomes 200 as Area and 20 as Length, and stays 2 as None, so a wrong kind changes
// the limit by orders of magnitude without any error. Angles, ratios and percentages are None and
// keep the mission's unit.
const PolygonBodyNewLimit kPolygonBodyNewLimits[] = {
    {"PolygonAreaLimit", &PolygonRepairNew::setPolygonAreaLimit, PolygonBodyScaledKind::Area},
    {"IslandAreaLimit", &PolygonRepairNew::setIslandAreaLimit, PolygonBodyScaledKind::Area},
    {"LimitAngle", &PolygonRepairNew::setLimitAngle, PolygonBodyScaledKind::None},
    {"LimitAreaPercent", &PolygonRepairNew::setLimitAreaPercent, PolygonBodyScaledKind::None},
    {"LimitArea", &PolygonRepairNew::setLimitArea, PolygonBodyScaledKind::ByStyle},
    {"LimitLengthRate", &PolygonRepairNew::setLimitLengthRate, PolygonBodyScaledKind::None},
    {"ObtuseAngleLimit", &PolygonRepairNew::setObtuseAngleLimit, PolygonBodyScaledKind::None},
    {"RedundancyVertexTolerance", &PolygonRepairNew::setRedundancyVertexTolerance, PolygonBodyScaledKind::None},
    {"SameLinePointAngle", &PolygonRepairNew::setSameLinePointAngle, PolygonBodyScaledKind::None},
    {"LengthWidthRatio", &PolygonRepairNew::setLengthWidthRatio, PolygonBodyScaledKind::None},
    {"UConcaveArea", &PolygonRepairNew::setUConcaveArea, PolygonBodyScaledKind::ByStyle},
    {"AcuteAngleLimit", &PolygonRepairNew::setAcuteAngleLimit, PolygonBodyScaledKind::None},
    {"AcuteArea", &PolygonRepairNew::setAcuteArea, PolygonBodyScaledKind::Area},
    {"AcuteAreaPercent", &PolygonRepairNew::setAcuteAreaPercent, PolygonBodyScaledKind::None},
    {"LimitLengthRateAcute", &PolygonRepairNew::setLimitLengthRateAcute, PolygonBodyScaledKind::None},
    {"FlattenAngleParallelLimit", &PolygonRepairNew::setFlattenAngleParallelLimit, PolygonBodyScaledKind::None},
    {"FlattenAngleLimit", &PolygonRepairNew::setFlattenAngleLimit, PolygonBodyScaledKind::None},
    {"FlattenAngleArea", &PolygonRepairNew::setFlattenAngleArea, PolygonBodyScaledKind::Area},
    {"FlattenAngleLimitMin", &PolygonRepairNew::setFlattenAngleLimitMin, PolygonBodyScaledKind::None},
    {"FlattenAngleAreaMin", &PolygonRepairNew::setFlattenAngleAreaMin, PolygonBodyScaledKind::Area},
    {"LimitLengthZ", &PolygonRepairNew::setLimitLengthZ, PolygonBodyScaledKind::Length},
    {"LimitAreaZ", &PolygonRepairNew::setLimitAreaZ, PolygonBodyScaledKind::ByStyle},
    {"LimitAreaZPercent", &PolygonRepairNew::setLimitAreaZPercent, PolygonBodyScaledKind::None},
    {"LimitAngleZ", &PolygonRepairNew::setLimitAngleZ, PolygonBodyScaledKind::None},
    {"RightAngleLimit", &PolygonRepairNew::setRightAngleLimit, PolygonBodyScaledKind::None},
    {"RatioRightAngle", &PolygonRepairNew::setRatioRightAngle, PolygonBodyScaledKind::None},
    {"RightAreaLimit", &PolygonRepairNew::setRightAreaLimit, PolygonBodyScaledKind::ByStyle},
    {"ArcAngleLimit", &PolygonRepairNew::setArcAngleLimit, PolygonBodyScaledKind::None},
    {"ArcSegmentRatio", &PolygonRepairNew::setArcSegmentRatio, PolygonBodyScaledKind::None},
    {"ArcAngleDifference", &PolygonRepairNew::setArcAngleDifference, PolygonBodyScaledKind::None},
};

using CartoKernel::PolygonSelection;

// The sizes of the polygon and island selection, each passed only when
// given, in this order: a number in the unit it follows the scale W by, or
// an integer.
struct PolygonBodySelectionSize {
    const char* group;   // the child of Parameter holding it
    const char* element;
    // Only number rows use this. The integer rows carry None, and their value never goes through
    // the scaling.
    PolygonBodyScaledKind scaled;
    // Each row fills just one of the two setters and leaves the other null. The loop tests the
    // integer setter first and otherwise calls this one unchecked, so a row with both null would
    // call through a null member pointer.
    void (PolygonSelection::*realSetter)(double);
    void (PolygonSelection::*intSetter)(int);
};

// The loop picks the parent element from the first letter of the group: 'P' means Polygon and any
// other letter means Island. A third group would need a change there as well as new rows here.
// With Scale 10000, a Polygon Area of 4 is handed over as 400, while a PointSize of 4 stays 4.
const PolygonBodySelectionSize kPolygonBodySelectionSizes[] = {
    {"Polygon", "Area", PolygonBodyScaledKind::Area, &PolygonSelection::setPolygonArea, nullptr},
    {"Polygon", "Length", PolygonBodyScaledKind::Length, &PolygonSelection::setPolygonLength, nullptr},
    {"Polygon", "AverageWidth", PolygonBodyScaledKind::Length, &PolygonSelection::setPolygonAverageWidth, nullptr},
    {"Polygon", "LengthRate", PolygonBodyScaledKind::Length, &PolygonSelection::setPolygonLengthRate, nullptr},
    {"Polygon", "NarrowLength", PolygonBodyScaledKind::None, &PolygonSelection::setPolygonNarrowLength, nullptr},
    {"Polygon", "PointSize", PolygonBodyScaledKind::None, nullptr, &PolygonSelection::setPolygonPointSize},
    {"Polygon", "IslandSize", PolygonBodyScaledKind::None, nullptr, &PolygonSelection::setPolygonIslandSize},
    {"Island", "Area", PolygonBodyScaledKind::Area, &PolygonSelection::setIslandArea, nullptr},
    {"Island", "Length", PolygonBodyScaledKind::Length, &PolygonSelection::setIslandLength, nullptr},
    {"Island", "AverageWidth", PolygonBodyScaledKind::Length, &PolygonSelection::setIslandAverageWidth, nullptr},
    {"Island", "NarrowLength", PolygonBodyScaledKind::None, &PolygonSelection::setIslandNarrowLength, nullptr},
    {"Island", "PointSize", PolygonBodyScaledKind::None, nullptr, &PolygonSelection::setIslandPointSize},
};

// Switches that apply to the selection as a whole. They are read from Parameter itself and not
// from its Polygon or Island child.
struct PolygonBodySelectionFlag {
    const char* element;
    void (PolygonSelection::*setter)(bool);
};

// A flag whose element has no text is not passed at all, which differs from passing false: the
// operator then keeps whatever it starts with.
const PolygonBodySelectionFlag kPolygonBodySelectionFlags[] = {
    {"FilterPolygonFilterIsland", &PolygonSelection::setFilterPolygonFilterIsland},
    {"FilterOnlyIsland", &PolygonSelection::setFilterOnlyIsland},
    {"NarrowLengthReverse", &PolygonSelection::setNarrowLengthReverse},
};

// The settings of the selection's width measure, children of ParaIn itself.
struct PolygonBodySelectionWidth {
    // Looked up under ParaIn, so the same name placed inside Parameter has no effect on this
    // table's setters.
    const char* element;
    void (PolygonSelection::*setter)(double);
};

// These numbers are handed over unchanged. The Scale of Parameter does not touch them.
const PolygonBodySelectionWidth kPolygonBodySelectionWidths[] = {
    {"RefWidthScale", &PolygonSelection::setRefWidthScale},
    {"ValidEpsilon", &PolygonSelection::setValidEpsilon},
    {"DensityScale", &PolygonSelection::setDensityScale},
};

// A flag word in an attribute of the element: false when absent or not
// "true"/"false" as the mission reads it.
bool polygonBodyAttributeFlag(const MissionElement* element, const char* name)
{
    const std::string text = getAttributeText(element, name);
    // An absent attribute comes back as the marker kMissingText and not as an empty string, so it
    // is told apart here before any parsing.
    if (element == nullptr || text == kMissingText)
        return false;
    // stringToBool reports through this flag whether it knew the word. Both results must hold, so
    // an unknown word gives false whatever value came back with it.
    bool accepted = false;
    const bool value = stringToBool(text, &accepted);
    return accepted && value;
}

// An integer attribute of the element; fallback when absent or empty.
int polygonBodyAttributeInt(const MissionElement* element, const char* name, int fallback)
{
    const std::string text = getAttributeText(element, name);
    // Blank text takes the fallback as well, so Method="" and a missing Method both give the
    // caller's default, which is -1 in the selection below. Other text goes on to stringToInt.
    if (element == nullptr || text == kMissingText || trimString(text).empty())
        return fallback;
    return stringToInt(text);
}

} // namespace

// Turns a limit given at map size into ground units for a map of 1 to scale. The right-angle
// repair and the polygon selection share it, so a change to a factor here moves the limits of
// both. It keeps no state and depends on its arguments alone.
double repairNewLimitValue(double value, PolygonBodyScaledKind scaled, double scale, int dealStyle,
    double lengthStyleScale)
{
    // A mission without Scale reads it as 0 and ends up here, so its limits are taken as ground
    // units already and pass through unchanged.
    if (scale <= 0.0)
        return value;
    switch (scaled) {
    case PolygonBodyScaledKind::Area:
        // One map millimetre stands for scale / 1000 metres, and an area takes that factor twice.
        // A limit of 2 at scale 10000 gives 2 * 10000 * 10000 * 1e-6 = 200 square metres.
        return value * scale * scale * 1e-6;
    case PolygonBodyScaledKind::Length:
        // A length takes the factor once: 0.5 at scale 10000 gives 0.5 * 10000 * 0.001 = 5 metres.
        return value * scale * 0.001;
    case PolygonBodyScaledKind::ByStyle:
        // The same number is an area under an even style and a length under an odd one. At scale
        // 10000, a value of 0.5 gives 50 with style 2, but 0.5 * 10 * 2 = 10 with style 1 and a
        // length style scale of 2. The length style scale plays no part in the even case.
        return dealStyle % 2 == 0 ? value * scale * scale * 1e-6 : value * scale * 0.001 * lengthStyleScale;
    case PolygonBodyScaledKind::None:
        break;
    }
    return value;
}

// Reads the scale and style first because they decide how the table's limits are converted, then
// sets the given limits, the source and finally writes. Success is judged by the error record and
// by the output pointer, through polygonBodyWriteByReference.
bool FunctionsProcessing::repairPolygonOutlinesByRightAngles(const MissionElement* paraIn,
    StoreCore::DataStore* input, StoreCore::DataStore* output)
{
    const MissionElement* parameter = nullptr;
    if (!polygonBodyParameter(paraIn, parameter))
        return false;
    // The fallback 0 switches the conversion off for all rows of the table, whatever their kind.
    const double scale = readChildNumber(parameter, "Scale", 0.0);
    // The value 2 is the style used for the conversion when the mission names none: it is even, so
    // the ByStyle limits are then read as areas.
    const int dealStyle = readChildInt(parameter, "DealStyle", 2);
    const double lengthStyleScale = readChildNumber(parameter, "LengthStyleScale", 1.0);
    OperatorPtr<PolygonRepairNew> repair(PolygonRepairNew::create());
    if (polygonBodyGiven(parameter, "RectProcessType"))
        repair->setRectProcessType(static_cast<std::uint64_t>(readChildInt(parameter, "RectProcessType", 0)));
    // The operator is told the style only when the mission gives one. Without it the operator
    // keeps its own, while the loop below still converts with 2.
    if (polygonBodyGiven(parameter, "DealStyle"))
        repair->setDealStyle(static_cast<std::uint64_t>(dealStyle));
    // Each limit is converted on its own from the same scale and style, so the order of the rows
    // does not affect the numbers, only the order in which the setters are called.
    for (const PolygonBodyNewLimit& limit : kPolygonBodyNewLimits) {
        if (polygonBodyGiven(parameter, limit.element))
            (repair.get()->*limit.setter)(repairNewLimitValue(readChildNumber(parameter, limit.element, 0.0),
                limit.scaled, scale, dealStyle, lengthStyleScale));
    }
    repair->setSourcePolygonDataStore(input);
    // The lambda holds the repair by reference. That works because the helper calls it before
    // returning, while the repair is still alive in this body.
    return polygonBodyWriteByReference("PolygonRepairNew::outPutToDstDataStore", output,
        [&repair](StoreCore::DataStore*& destination) { repair->outPutToDstDataStore(destination); });
}

// Unlike the bodies that demand Parameter, this one runs without it and calls every setter
// regardless. A value missing from the mission therefore overrides the operator's own default with
// 0 or false.
bool FunctionsProcessing::preprocessBuildings(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    // Without Parameter every value is 0 or false, as the mission reads
    // them; the angles go over as exact radians.
    MissionReport::noteAsked(paraIn, "Parameter");
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    OperatorPtr<CartoKernel::BuildingPreProcessor> processor(CartoKernel::BuildingPreProcessor::create());
    // The mission gives degrees and the processor takes radians, so 180 arrives as pi. The length
    // and area tolerances below are passed without any conversion.
    processor->setCollinearAngleTolerance(degreesToRadians(readChildNumber(parameter, "CollinearAngleTolerance", 0.0)));
    processor->setBuildingLayer(input);
    processor->setLengthTolerance(readChildNumber(parameter, "LengthTolerance", 0.0));
    processor->setAreaTolerance(readChildNumber(parameter, "AreaTolerance", 0.0));
    processor->setAngleTolerance(degreesToRadians(readChildNumber(parameter, "AngleTolerance", 0.0)));
    processor->setLengthFilterFlag(readChildFlagWord(parameter, "LengthFilterFlag", false));
    processor->setTinyHoleFilterFlag(readChildFlagWord(parameter, "TinyHoleFilterFlag", false));
    processor->setTinyGapFilterFlag(readChildFlagWord(parameter, "TinyGapFilterFlag", false));
    processor->setCollinearPointFilterFlag(readChildFlagWord(parameter, "CollinearPointFilterFlag", false));
    // The result layer has to be set before the export, which takes no arguments and can only
    // write to the layer already handed over.
    processor->setResultLayer(output);
    // The processor answers only through the error record: a failed copy,
    // update or delete fails the pair instead of a written result being
    // reported as failed.
    StoreCore::LastError::clear();
    processor->exportResultPolygon();
    return !StoreCore::LastError::has();
}

// Passes on just the settings that have text, so the operator's defaults hold for the rest.
// Success is the operator's own return value here and not the state of the error record.
bool FunctionsProcessing::normalizeGeometries(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    const MissionElement* parameter = nullptr;
    if (!polygonBodyParameter(paraIn, parameter))
        return false;
    OperatorPtr<CartoKernel::DataGeometryNormalize> normalize(CartoKernel::DataGeometryNormalize::create());
    // The same pattern repeats for each setting below. The 0 given to the reader is merely its
    // fallback, because the element is already known to have text when it is read.
    if (polygonBodyGiven(parameter, "GeometryNormalizeType"))
        normalize->setGeometryNormalizeType(readChildInt(parameter, "GeometryNormalizeType", 0));
    if (polygonBodyGiven(parameter, "RedundancyVertexTolerance"))
        normalize->setRedundancyVertexTolerance(readChildNumber(parameter, "RedundancyVertexTolerance", 0.0));
    if (polygonBodyGiven(parameter, "FilterHoleLenWithRatioTolerance"))
        normalize->setFilterPolygonHoleLengthWidthRatio(
            readChildNumber(parameter, "FilterHoleLenWithRatioTolerance", 0.0));
    if (polygonBodyGiven(parameter, "FilterHoleAreaTolerance"))
        normalize->setFilterPolygonHoleAreaTolerance(readChildNumber(parameter, "FilterHoleAreaTolerance", 0.0));
    if (polygonBodyGiven(parameter, "DensityThreshold"))
        normalize->setDensityLength(readChildNumber(parameter, "DensityThreshold", 0.0));
    if (polygonBodyGiven(parameter, "DensityScale"))
        normalize->setDensityScale(readChildNumber(parameter, "DensityScale", 0.0));
    // Exact radians: 90 degrees is pi/2, not a value cut from a short pi.
    if (polygonBodyGiven(parameter, "RemoveLineStringSpineAngle"))
        normalize->setRemoveLineStringSpineAngleEpsilon(
            degreesToRadians(readChildNumber(parameter, "RemoveLineStringSpineAngle", 0.0)));
    if (polygonBodyGiven(parameter, "RemoveLineStringSpineArea"))
        normalize->setRemoveLineStringSpineAreaEpsilon(readChildNumber(parameter, "RemoveLineStringSpineArea", 0.0));
    // Source and destination are set after the settings and before process(), which takes no
    // arguments and works on what it was given.
    normalize->setSourceDataStore(input);
    normalize->setDstDataStore(output);
    if (!normalize->process()) {
        // setIfNone supplies a general reason for the case where the operator failed without
        // leaving one. A more exact reason already on record is kept.
        StoreCore::LastError::setIfNone("DataGeometryNormalize::process", "未能写完输出");
        return false;
    }
    return true;
}

// The counterpart of the right-angle repair for the other operator. Its limits come from a table
// too, but no Scale is read, so the mission must give them in the units the operator works in.
bool FunctionsProcessing::repairPolygonOutlines(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    const MissionElement* parameter = nullptr;
    if (!polygonBodyParameter(paraIn, parameter))
        return false;
    OperatorPtr<CartoKernel::PolygonRepair> repair(CartoKernel::PolygonRepair::create());
    // The fallback is the operator's current style, so the call leaves the style as it was if the
    // reader falls back.
    if (polygonBodyGiven(parameter, "DealStyle"))
        repair->setDealStyle(readChildInt(parameter, "DealStyle", repair->getDealStyle()));
    // A limit without text is skipped and not set to 0, which matters because 0 is itself a value
    // that the operator would act on.
    for (const PolygonBodyRepairLimit& limit : kPolygonBodyRepairLimits) {
        if (polygonBodyGiven(parameter, limit.element))
            (repair.get()->*limit.setter)(readChildNumber(parameter, limit.element, 0.0));
    }
    repair->setSourcePolygonDataStore(input);
    return polygonBodyWriteByReference("PolygonRepair::outPutToDstPolygonDataStore", output,
        [&repair](StoreCore::DataStore*& destination) { repair->outPutToDstPolygonDataStore(destination); });
}

// Works in two stages: select() chooses the poles from the source, and exportResult() writes the
// choice to the output. Each stage can fail and has its own reason, so the record shows which one
// stopped the pair.
bool FunctionsProcessing::selectFlagPoles(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    // Without Parameter both values stay 0, as the operator reads them.
    MissionReport::noteAsked(paraIn, "Parameter");
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    OperatorPtr<CartoKernel::FlagPoleExtract> extract(CartoKernel::FlagPoleExtract::create());
    extract->setSourceDataStore(input);
    // Both values are set without a test for text. A mission that leaves one out runs with 0 and
    // not with a default of the operator.
    extract->setSelectPercentage(readChildNumber(parameter, "SelectPercentage", 0.0));
    extract->setDisBetweenFlagPole(readChildNumber(parameter, "DisBetweenFlagPole", 0.0));
    // A failed selection returns before the export, so a partial choice is not written out.
    if (!extract->select()) {
        StoreCore::LastError::setIfNone("FlagPoleExtract::select", "未能选取旗杆");
        return false;
    }
    if (!extract->exportResult(output)) {
        StoreCore::LastError::setIfNone("FlagPoleExtract::exportResult", "未能写出结果");
        return false;
    }
    return true;
}

// Sets up the repair from Parameter, then hands over the layers as lists of one, because the
// operator takes several layers at a time while a pair has a single source and output.
bool FunctionsProcessing::repairSelfIntersectingPolygons(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    const MissionElement* parameter = nullptr;
    if (!polygonBodyParameter(paraIn, parameter))
        return false;
    OperatorPtr<RefineOps::PolygonSelftwineProcessory> repair(RefineOps::PolygonSelftwineProcessory::create());
    if (polygonBodyGiven(parameter, "FuzzyTolerance"))
        repair->setFuzzyTolerance(readChildNumber(parameter, "FuzzyTolerance", 0.0));
    if (polygonBodyGiven(parameter, "IntersectionEpsilon"))
        repair->setIntersectionEpsilon(readChildNumber(parameter, "IntersectionEpsilon", 0.0));
    // The one setting here that is passed in every case. Without text in the mission the operator
    // gets 1e-8 from this file and not its own default.
    repair->setRedundancyVertexTolerance(
        readChildNumber(parameter, "RedundancyVertexTolerance", kPolygonBodyRedundancyTolerance));
    // The mission's names and the operator's differ here: SmallRingRate goes to the hole rate, and
    // SmallRingArea below to the hole area epsilon.
    if (polygonBodyGiven(parameter, "SmallRingRate"))
        repair->setHoleRate(readChildNumber(parameter, "SmallRingRate", 0.0));
    if (polygonBodyGiven(parameter, "SmallRingArea"))
        repair->setHoleAreaEpsilon(readChildNumber(parameter, "SmallRingArea", 0.0));
    // The mode has to lie between 0 and 255. The cast keeps the low eight bits, so 258 would
    // arrive as 2.
    if (polygonBodyGiven(parameter, "ModeStyle"))
        repair->setModeStyle(static_cast<unsigned char>(readChildInt(parameter, "ModeStyle", 0)));
    // The two lists must stay the same length and in the same order, since position is all that
    // ties a source to its output. Here each holds one entry.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> sources;
    sources.push_back(input);
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> outputs;
    outputs.push_back(output);
    repair->addSourceLayer(sources);
    repair->addOutputLayer(outputs);
    if (!repair->normalize()) {
        StoreCore::LastError::setIfNone("PolygonSelftwineProcessory::normalize", "未能写完输出");
        return false;
    }
    return true;
}

// Both settings are optional and are read with the operator's present value as fallback. No scale
// is applied, so LimitWidth must be given in the unit the operator uses.
bool FunctionsProcessing::bufferPolygons(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    const MissionElement* parameter = nullptr;
    if (!polygonBodyParameter(paraIn, parameter))
        return false;
    OperatorPtr<CartoKernel::PolygonBuffer> buffer(CartoKernel::PolygonBuffer::create());
    if (polygonBodyGiven(parameter, "JoinStyle"))
        buffer->setJoinStyle(readChildInt(parameter, "JoinStyle", buffer->getJoinStyle()));
    if (polygonBodyGiven(parameter, "LimitWidth"))
        buffer->setLimitWidth(readChildNumber(parameter, "LimitWidth", buffer->getLimitWidth()));
    buffer->setSrcDataStore(input);
    buffer->setDstDataStore(output);
    if (!buffer->executePolygonBuffer()) {
        StoreCore::LastError::setIfNone("PolygonBuffer::executePolygonBuffer", "未能写完输出");
        return false;
    }
    return true;
}

// Sets the optional field name and ratios, runs the operator and then checks two things: its
// return value and that its destination is still the output of the pair.
bool FunctionsProcessing::placeInteriorPointsWithAngles(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    const MissionElement* parameter = nullptr;
    if (!polygonBodyParameter(paraIn, parameter))
        return false;
    OperatorPtr<CartoKernel::GeoInteriorPointAngle> points(CartoKernel::GeoInteriorPointAngle::create());
    std::string angleField;
    // Trimming serves just to see whether there is a name. The setter gets the text as read,
    // including any blanks around it, so the mission has to spell the field exactly.
    if (readChildText(parameter, "AngleField", angleField) && !trimString(angleField).empty())
        points->setAngleField(angleField);
    if (polygonBodyGiven(parameter, "AreaRatio"))
        points->setAreaRatio(readChildNumber(parameter, "AreaRatio", points->getAreaRatio()));
    if (polygonBodyGiven(parameter, "ConvexRatio"))
        points->setConvexRatio(readChildNumber(parameter, "ConvexRatio", points->getConvexRatio()));
    points->setSrcDataStore(input);
    points->setDstDataStore(output);
    if (!points->outputResult()) {
        StoreCore::LastError::setIfNone("GeoInteriorPointAngle::outputResult", "未能写完输出");
        return false;
    }
    // The operator writes into the store it was given: any other would be
    // one the pair cannot stage.
    if (points->getDstDataStore() != output)
        return StoreCore::LastError::fail("GeoInteriorPointAngle::getDstDataStore", "结果不是任务的输出图层");
    return true;
}

// The settings come from three places: sizes and flags from Parameter, filter layers from
// RistrictData, and width measures from ParaIn itself. All of them are set before select() runs.
// The base argument is used just to open the filter layers.
bool FunctionsProcessing::selectPolygonsAndIslands(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output, const std::string& base)
{
    const MissionElement* parameter = nullptr;
    if (!polygonBodyParameter(paraIn, parameter))
        return false;
    MissionReport::noteAsked(parameter, "Polygon");
    MissionReport::noteAsked(parameter, "Island");
    // Either group may be missing. Its union flag is then false, its method -1, and none of its
    // sizes are passed.
    const MissionElement* polygonLimits = firstChildElement(parameter, "Polygon");
    const MissionElement* islandLimits = firstChildElement(parameter, "Island");
    // Applies to the sizes of both groups. Without a positive Scale they are taken as ground
    // units.
    const double scale = readChildNumber(parameter, "Scale", 0.0);
    // The filter layers go after the operator, when the set goes.
    MissionStoreSet filters;
    OperatorPtr<PolygonSelection> select(PolygonSelection::create());
    select->setIsUnionPolygon(polygonBodyAttributeFlag(polygonLimits, "IsUnion"));
    select->setPolygonMethod(polygonBodyAttributeInt(polygonLimits, "Method", -1));
    select->setIsUnionIsland(polygonBodyAttributeFlag(islandLimits, "IsUnion"));
    select->setIslandMethod(polygonBodyAttributeInt(islandLimits, "Method", -1));
    for (const PolygonBodySelectionSize& size : kPolygonBodySelectionSizes) {
        // The same element name, such as Area, occurs in both groups, so the parent decides which
        // limit is meant.
        const MissionElement* group = size.group[0] == 'P' ? polygonLimits : islandLimits;
        if (!polygonBodyGiven(group, size.element))
            continue;
        if (size.intSetter != nullptr)
            (select.get()->*size.intSetter)(readChildInt(group, size.element, 0));
        else
            (select.get()->*size.realSetter)(
                repairNewLimitValue(readChildNumber(group, size.element, 0.0), size.scaled, scale, 2, 1.0));
    }
    for (const PolygonBodySelectionFlag& flag : kPolygonBodySelectionFlags) {
        if (polygonBodyGiven(parameter, flag.element))
            (select.get()->*flag.setter)(readChildFlagWord(parameter, flag.element, false));
    }
    std::string text;
    // The text variable is used again for FieldValue below. This is sound since each value is
    // handed to its setter before the next read and is tested first.
    if (readChildText(parameter, "FieldName", text) && !trimString(text).empty())
        select->setFieldName(text.c_str());
    if (readChildText(parameter, "FieldValue", text) && !trimString(text).empty())
        select->setFieldValue(text.c_str());
    // The filter layers: every child of RistrictData/GeometryFilter, each
    // with its own sql; one that does not open is skipped.
    MissionReport::noteAsked(paraIn, "RistrictData");
    // Without RistrictData the filter method, the complementary flag and both ratios are not set
    // at all, so the operator's own values hold.
    const MissionElement* restrict = firstChildElement(paraIn, "RistrictData");
    if (restrict != nullptr) {
        MissionReport::noteAsked(restrict, "GeometryFilter");
        for (const MissionElement* element : childElements(firstChildElement(restrict, "GeometryFilter"))) {
            StoreCore::DataStore* store = nullptr;
            openMissionInputStore(element, store, base);
            if (store == nullptr) {
                // Taking the reason into the warning keeps the skipped layer visible in the
                // report. The run goes on with the remaining filters, so one bad filter layer does
                // not fail the pair.
                MissionReport::warn("过滤图层无法打开，已跳过：" + StoreCore::LastError::take());
                continue;
            }
            // The set takes the store before the operator sees it, so it is held from here on even
            // if a later step of this body returns early.
            filters.inputs().push_back(store);
            const std::string sql = getAttributeText(element, "sql");
            // A missing or blank sql is passed as a null pointer and not as an empty string, so
            // the operator can tell a layer without a condition from one that has one.
            select->addFilterSelections(store, sql != kMissingText && !trimString(sql).empty() ? sql.c_str() : nullptr);
        }
        // These two are set whenever RistrictData exists, even if no filter layer could be opened.
        // Missing elements give 0 and false.
        select->setFilterMethod(readChildInt(restrict, "Method", 0));
        select->setFilterComplementary(readChildFlagWord(restrict, "Complementary", false));
        // The names differ on the two sides: LengthEpsilon sets the length ratio, and AreaEpsilon
        // sets the area ratio.
        if (polygonBodyGiven(restrict, "LengthEpsilon"))
            select->setLengthRatio(readChildNumber(restrict, "LengthEpsilon", 0.0));
        if (polygonBodyGiven(restrict, "AreaEpsilon"))
            select->setAreaRatio(readChildNumber(restrict, "AreaEpsilon", 0.0));
    }
    for (const PolygonBodySelectionWidth& width : kPolygonBodySelectionWidths) {
        if (polygonBodyGiven(paraIn, width.element))
            (select.get()->*width.setter)(readChildNumber(paraIn, width.element, 0.0));
    }
    if (polygonBodyGiven(paraIn, "IsAllTriangleStatistics"))
        select->setAllTriangleStatistics(readChildFlagWord(paraIn, "IsAllTriangleStatistics", false));
    // Given in degrees and passed in radians, so 180 arrives as pi. It is read from ParaIn, like
    // the width settings above.
    if (polygonBodyGiven(paraIn, "CollinearAngleEpsilon"))
        select->setCollinearAngleEpsilon(degreesToRadians(readChildNumber(paraIn, "CollinearAngleEpsilon", 0.0)));
    select->setSrcDataStore(input);
    select->setDstDataStore(output);
    // Everything has to be set by now, the filter layers included, since select() takes no
    // arguments and does the whole run.
    if (!select->select()) {
        StoreCore::LastError::setIfNone("PolygonSelection::select", "未能写完输出");
        return false;
    }
    // The selection writes into the store it was given: any other would be
    // one the pair cannot stage.
    if (select->getDstDataStore() != output)
        return StoreCore::LastError::fail("PolygonSelection::getDstDataStore", "结果不是任务的输出图层");
    return true;
}

} // namespace TaskRunner
} // namespace Vel
