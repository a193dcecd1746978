// The missions of the RefineOps skeleton-line and polygon-branch operators
// built on the operator-mission frame: 247 (polygons split into wide and
// thin parts), 248 (river polygons rebuilt from their skeleton lines), 290
// (skeleton lines clipped to their polygons), 293
// (skeleton lines extended to their polygons' boundaries), 296 (symbol
// places in polygons), 291 (polygon branches split along lines) and 294 (skeleton
// lines extracted from polygons). Each reads its plan from its table, opens
// what the plan names, applies the planned calls and adds what its mission
// does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <HydroOps/RiverArea/DataSkeletonLinesToPolygon.h>
#include <RefineOps/PolygonAnalysis/DataPolygonExtractSymbol.h>
#include <RefineOps/PolygonSplit/DataPolygonBranchSplit.h>
#include <RefineOps/PolygonSplit/PolygonNarrowExtractor.h>
#include <RefineOps/Skeleton/DataSkeletonLineClipRepair.h>
#include <RefineOps/Skeleton/DataSkeletonLineExtendRepair.h>
#include <RefineOps/Skeleton/DataSkeletonLineExtract.h>
#include <RefineOps/Skeleton/DataSkeletonLineSample.h>
#include <RefineOps/Skeleton/DataSkeletonLineSplit.h>
#include <RefineOps/Skeleton/SkeletonLineRepairTool.h>
#include <CartoOps/settlement/SkeletonLineRefPointInRecPolygon.h>
#include <CartoOps/settlement/SkeletonLineStandardization.h>
#include <StoreCore/LastError.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The bindings join the setter names that planned calls carry to the operator's member functions.
// applyCalls gets this table together with plan.deferredCalls, so a setter missing here cannot be
// reached from a mission's settings.
const SetterBinding<RefineOps::DataSkeletonLineClipRepair>& clipRepairSetters()
{
    using Op = RefineOps::DataSkeletonLineClipRepair;
    // Built on the first call and kept for the life of the process, so returning a reference is
    // valid. The type given to bindSetter has to match the parameter of the member function it
    // points to.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
    };
    return kSetters;
}

// addNameFields takes text and is therefore bound with bindTextSetter; the four tolerances and
// distances are plain doubles.
const SetterBinding<RefineOps::DataPolygonBranchSplit>& branchSplitSetters()
{
    using Op = RefineOps::DataPolygonBranchSplit;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
    };
    return kSetters;
}

// setRedundancyVertexEpsilon and setRedundancyVertexTolerance are two different settings of this
// operator, as are the length and density pairs. Keep each name bound to its own member: a swapped
// pair would still compile, since all the parameters are double.
const SetterBinding<RefineOps::DataSkeletonLineExtract>& lineExtractSetters()
{
    using Op = RefineOps::DataSkeletonLineExtract;
    static const SetterBinding<Op> kSetters = {
        {"setTShapeLength", bindSetter<Op, double>(&Op::setTShapeLength)},
        {"setCrossLength", bindSetter<Op, double>(&Op::setCrossLength)},
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setDensityThreshold", bindSetter<Op, double>(&Op::setDensityThreshold)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

// setProcessMode is bound as unsigned char, not int: a setting value is a variant, and reading it
// takes the exact type it holds. The two field-name setters go through the text binding.
const SetterBinding<RefineOps::PolygonNarrowExtractor>& narrowExtractorSetters()
{
    using Op = RefineOps::PolygonNarrowExtractor;
    static const SetterBinding<Op> kSetters = {
        {"setWidthEpsilon", bindSetter<Op, double>(&Op::setWidthEpsilon)},
        {"setFilterWidthLength", bindSetter<Op, double>(&Op::setFilterWidthLength)},
        {"setFilterWidthArea", bindSetter<Op, double>(&Op::setFilterWidthArea)},
        {"setThinToWidthAreaRatio", bindSetter<Op, double>(&Op::setThinToWidthAreaRatio)},
        {"setThinToWidthLength", bindSetter<Op, double>(&Op::setThinToWidthLength)},
        {"setEndThinToWidthLength", bindSetter<Op, double>(&Op::setEndThinToWidthLength)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"addSubNameField", bindTextSetter<Op>(&Op::addSubNameField)},
    };
    return kSetters;
}

// The table carries the settings of the operator as a whole. Branch lengths and branch iterators
// of single polygon layers do not pass through it; skeletonBranchRepairRun hands them over itself.
const SetterBinding<RefineOps::DataSkeletonLineExtendRepair>& extendRepairSetters()
{
    using Op = RefineOps::DataSkeletonLineExtendRepair;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setBufferLength", bindSetter<Op, double>(&Op::setBufferLength)},
        {"setLinkAngleEpsilon", bindSetter<Op, double>(&Op::setLinkAngleEpsilon)},
        {"setOutExtendBuffer", bindSetter<Op, double>(&Op::setOutExtendBuffer)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

// setSymbolStyle and setModeStyle are 8-bit choices, the rest are doubles. Changing the parameter
// type of one of these setters means changing its entry here too.
const SetterBinding<RefineOps::DataPolygonExtractSymbol>& extractSymbolSetters()
{
    using Op = RefineOps::DataPolygonExtractSymbol;
    static const SetterBinding<Op> kSetters = {
        {"setSymbolSize", bindSetter<Op, double>(&Op::setSymbolSize)},
        {"setSeparationX", bindSetter<Op, double>(&Op::setSeparationX)},
        {"setSeparationY", bindSetter<Op, double>(&Op::setSeparationY)},
        {"setOffset", bindSetter<Op, double>(&Op::setOffset)},
        {"setSymbolStyle", bindSetter<Op, unsigned char>(&Op::setSymbolStyle)},
        {"setModeStyle", bindSetter<Op, unsigned char>(&Op::setModeStyle)},
        {"setBranchAreaEpsilon", bindSetter<Op, double>(&Op::setBranchAreaEpsilon)},
        {"setBranchLengthEpsilon", bindSetter<Op, double>(&Op::setBranchLengthEpsilon)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

// The branchLength and isBranchIterator attributes of each polygon layer
// element, read before any store opens (by position in the polygon list);
// a text that is no number or flag fails the mission naming its layer.
struct SkeletonBranchAttributes {
    // Pairs of a position in the planned polygon list and the length given there. A layer without
    // the attribute has no pair, so no call is made for it.
    std::vector<std::pair<size_t, double>> lengths;
    // Same positions as in lengths, kept apart because a layer may carry either attribute without
    // the other.
    std::vector<std::pair<size_t, bool>> iterators;
};

// Walks the polygon layers once and collects what they state. With three layers of which the
// second alone has branchLength "12.5", lengths ends as the single pair (1, 12.5) and iterators
// stays empty. On a bad text it returns at once with what was gathered so far, which the caller
// then drops.
bool skeletonBranchAttributes(const CallPlan& plan, SkeletonBranchAttributes& attributes)
{
    const std::vector<PlannedLayer>& layers = plan.layers("polygon");
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string length = getAttributeText(layers[i].element, "branchLength");
        // Empty text and kMissingText both count as not given, so neither reaches the number check
        // below and neither is an error.
        if (!length.empty() && length != kMissingText) {
            // The flag tells a refused text from a real 0, which the returned number alone could
            // not.
            bool accepted = false;
            const double value = stringToDouble(length, &accepted);
            if (!accepted) {
                return StoreCore::LastError::fail("图层 " + layerElementText(layers[i].element) + " 的属性 branchLength",
                    "“" + length + "”不是数字");
            }
            // The position is stored rather than a store pointer, because nothing has been opened
            // yet; skeletonBranchRepairRun turns it into a store later.
            attributes.lengths.emplace_back(i, value);
        }
        const std::string iterator = getAttributeText(layers[i].element, "isBranchIterator");
        if (!iterator.empty() && iterator != kMissingText) {
            // false is a valid answer here, so again the separate flag decides whether the text
            // was understood.
            bool accepted = false;
            const bool flag = stringToBool(iterator, &accepted);
            if (!accepted) {
                return StoreCore::LastError::fail(
                    "图层 " + layerElementText(layers[i].element) + " 的属性 isBranchIterator",
                    "“" + iterator + "”不是 true 或 false");
            }
            attributes.iterators.emplace_back(i, flag);
        }
    }
    return true;
}

// The one table here with an int setting, setTopoProcessType, next to the 8-bit setExtendStyle.
// Mixing up the two types would ask the setting value for a type it does not hold.
const SetterBinding<HydroOps::DataSkeletonLinesToPolygon>& linesToPolygonSetters()
{
    using Op = HydroOps::DataSkeletonLinesToPolygon;
    static const SetterBinding<Op> kSetters = {
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setDensityThreshold", bindSetter<Op, double>(&Op::setDensityThreshold)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRiverTreeLengthEpsilon", bindSetter<Op, double>(&Op::setRiverTreeLengthEpsilon)},
        {"setRiverTreeAverageLengthEpsilon", bindSetter<Op, double>(&Op::setRiverTreeAverageLengthEpsilon)},
        {"setDangleArcLength", bindSetter<Op, double>(&Op::setDangleArcLength)},
        {"setExtendDistanceEpsilon", bindSetter<Op, double>(&Op::setExtendDistanceEpsilon)},
        {"setExtendStyle", bindSetter<Op, unsigned char>(&Op::setExtendStyle)},
        {"setScaleEpsilon", bindSetter<Op, double>(&Op::setScaleEpsilon)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
    };
    return kSetters;
}

// One polygon layer beside every extracted-line layer, and the first role
// element of ParaOut the results' with one layer element for each of them:
// an element more or less would pair a result with the wrong lines.
bool linesToPolygonCountRule(const CallPlan& plan)
{
    // The number of line layers is the measure for both tests below. Planned layers are counted,
    // not opened ones, so the rule can be checked before any store is touched.
    const size_t lines = plan.layers("line").size();
    if (plan.layers("polygon").size() != lines) {
        return StoreCore::LastError::fail("ParaIn/Layers（SrsPolygonDataStores）",
            "须与 ExtractLineDataStores 图层数相同（" + std::to_string(lines) + "），实有 "
                + std::to_string(plan.layers("polygon").size()));
    }
    // Only the first Layers element of ParaOut is looked at. A DstDataStore element that stands
    // after another Layers element does not satisfy the rule, so the order inside ParaOut matters.
    const MissionElement* first = firstChildElement(plan.paraOut, "Layers");
    const size_t given = first != nullptr ? childElements(first).size() : 0;
    // The null test comes first so that the note is read only from an element that exists. With no
    // Layers element given is 0, and the message reports 0 found. With three line layers, an
    // element holding two children fails with 3 wanted and 2 found.
    if (first == nullptr || getAttributeText(first, "note") != "DstDataStore" || given != lines) {
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStore）",
            "第一个输出角色须为 DstDataStore，且有 " + std::to_string(lines) + " 个图层元素，实有 "
                + std::to_string(given) + " 个");
    }
    return true;
}

// Both lists of a line-and-polygon mission given and with a layer that
// opened; the first list named is the one the outputs are made after.
bool skeletonBothListsOpen(const CallPlan& plan, const OperatorStores* stores)
{
    // Each pair holds the list name used in the plan and the name shown in messages. The same loop
    // serves two moments: with stores null it asks whether layers were planned, with stores given
    // it asks whether they opened. The callers run it once on each side of openInputs.
    for (const auto& role : {std::make_pair("line", "LineDataStores"), std::make_pair("polygon", "PolygonDataStores")}) {
        if (stores == nullptr && plan.layers(role.first).empty())
            return failNoLayers(role.second);
        // One opened layer in each list is enough to go on; the others of that list may have
        // failed.
        if (stores != nullptr && !stores->anyOpened({role.first}))
            return noSourceOpened(*stores, {role.first});
    }
    return true;
}

// The run of a mission over line and polygon layers whose operator takes
// its inputs (feed), one result per layer of the template list, and the
// planned settings.
template <class Operator>
bool skeletonLinePolygonRun(const MissionTable& table, const MissionElement* mission, const std::string& base,
    const SetterBinding<Operator>& setters, const char* step,
    const std::function<void(Operator&, const OperatorStores&)>& feed)
{
    CallPlan plan;
    // The order of the two tests matters: the lists are looked at only once planning has filled
    // the plan.
    if (!planMission(table, mission, base, plan) || !skeletonBothListsOpen(plan, nullptr))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!skeletonBothListsOpen(plan, &stores))
        return false;
    // Outputs are made after input layers that serve as their templates, so this has to follow
    // openInputs. It also follows the check, so a mission without a usable list makes no output.
    stores.createOutputs();
    OperatorPtr<Operator> op(Operator::create());
    // The caller's part: which opened lists go in, and in which order. Results and settings are
    // the same for each mission using this run and are handled below.
    feed(*op, stores);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        op->addResultLayer(store);
    // Settings go in last, after inputs and results. If one cannot be applied, the mission ends
    // here, before process and before finishOperatorRun.
    if (!applyCalls(*op, setters, plan.deferredCalls))
        return false;
    // process has run by the time finishOperatorRun is entered; that call gets its answer, the
    // stores to complete and the step name for messages.
    return finishOperatorRun(stores, op->process(), step);
}

// The missions that repair skeleton lines polygon by polygon (206, 293):
// the lines, the polygons with their own branch settings, one result a line
// layer and the two polygon outputs at most one each, then what the mission
// adds (feed) and the planned settings.
template <class Operator>
bool skeletonBranchRepairRun(const MissionTable& table, const MissionElement* mission, const std::string& base,
    const SetterBinding<Operator>& setters, const char* step,
    const std::function<void(Operator&, const OperatorStores&)>& feed)
{
    CallPlan plan;
    if (!planMission(table, mission, base, plan) || !skeletonBothListsOpen(plan, nullptr))
        return false;
    // Read between planning and opening, so a malformed attribute ends the mission while no store
    // is open yet.
    SkeletonBranchAttributes branches;
    if (!skeletonBranchAttributes(plan, branches))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!skeletonBothListsOpen(plan, &stores))
        return false;
    stores.createOutputs();
    OperatorPtr<Operator> repair(Operator::create());
    if (repair == nullptr)
        return StoreCore::LastError::fail(step, "无法创建算子");
    // Opened layers only, so neither of these two loops has to test for null.
    for (StoreCore::DataStore* store : stores.opened("line"))
        repair->addSrcLineDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        repair->addPolygonDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        repair->addResLineDataStore(store);
    // These two lists are filled only if the mission's table and its ParaOut name such outputs;
    // otherwise they are empty and null is passed below.
    const DataStoreList noIntersect = stores.outputs("noIntersect");
    const DataStoreList noInLine = stores.outputs("noInLine");
    // Both calls are made in either case. front is reached only on a list with an entry, since
    // calling it on an empty one is undefined.
    repair->setNoIntersectPolygonDataStore(noIntersect.empty() ? nullptr : noIntersect.front());
    repair->addNoInLinePolygonDataStore(noInLine.empty() ? nullptr : noInLine.front());
    // A layer that did not open takes no attribute.
    const DataStoreList& polygons = stores.list("polygon");
    // list keeps one slot for each planned layer, null where it did not open, so the saved
    // positions still fit. With layers A, B, C and B not opened it is A, null, C, and the pair (2,
    // 5.0) reaches C. In a list of opened layers alone, position 2 would be past the end.
    for (const auto& length : branches.lengths) {
        if (polygons[length.first] != nullptr)
            repair->addPolygonDataStoreBranchLength(polygons[length.first], length.second);
    }
    // Runs after the polygon stores were added above, as each of these calls refers to one of them
    // by its pointer.
    for (const auto& iterator : branches.iterators) {
        if (polygons[iterator.first] != nullptr)
            repair->addPolygonDataStoreBranchIterator(polygons[iterator.first], iterator.second);
    }
    // Last chance for the mission to add inputs of its own, after the shared ones and before the
    // settings. Mission 293 adds its restrict lines here, while the repair tool mission adds
    // nothing.
    feed(*repair, stores);
    if (!applyCalls(*repair, setters, plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, repair->process(), step);
}

} // namespace

// Source polygons are required, line layers are optional, and each source layer may carry a
// selection that limits it. The selections are used twice: checked while the sources are added,
// then given to the operator as filters once the outputs exist.
bool FunctionsProcessing::ParsePolygonNarrowExtractorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonNarrowExtractorMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SourceDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::PolygonNarrowExtractor> narrow(RefineOps::PolygonNarrowExtractor::create());
    // The full list with its empty slots is needed, not the opened layers alone, because the index
    // i must also find the layer's selection in the plan.
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < sources.size(); ++i) {
        // A selection that does not pass ends the whole mission rather than skipping its layer.
        // This happens before createOutputs, so no output has been made by then.
        if (!stores.checkSelection("source", i))
            return false;
        if (sources[i] != nullptr)
            narrow->addOriginDataStore(sources[i]);
    }
    // No check stands in front of this loop: a mission without line layers, or with none that
    // opened, goes on without them.
    for (StoreCore::DataStore* store : stores.opened("line"))
        narrow->addLineDataStore(store);
    stores.createOutputs();
    const DataStoreList wide = stores.outputs("wide");
    const DataStoreList thin = stores.outputs("thin");
    // Either kind of result is enough for a run. It is refused only when both lists are empty, as
    // there would be nothing to write to.
    if (wide.empty() && thin.empty())
        return noOutputMade("WideDataStores、ThinDataStores");
    for (StoreCore::DataStore* store : wide)
        narrow->addWideDataStore(store);
    for (StoreCore::DataStore* store : thin)
        narrow->addThinDataStore(store);
    // The filter is tied to its layer by the store pointer, found at the same position i in both
    // lists. An empty selection adds no filter. The text belongs to the plan, which lives until
    // the function returns, so the pointer from c_str stays valid through process.
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string& sql = plan.layers("source")[i].selection;
        if (sources[i] != nullptr && !sql.empty())
            narrow->addOriginDataStoreFilter(sources[i], sql.c_str());
    }
    if (!applyCalls(*narrow, narrowExtractorSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, narrow->process(), "面狭长部分提取");
}

// Rebuilds polygons from three input lists: extracted lines and source polygons, both required and
// equal in number, and river lines, which may be absent. Besides the results it can write two
// helper layers, which the plan does not list as outputs at first and which are added by hand
// below.
bool FunctionsProcessing::ParseDataSkeletonLinesToPolygonMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSkeletonLinesToPolygonMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return failNoLayers("ExtractLineDataStores");
    if (plan.layers("polygon").empty())
        return failNoLayers("SrsPolygonDataStores");
    // Comes after the two emptiness checks, so a mission with no layers at all gets the plainer
    // message instead of passing as 0 equal to 0.
    if (!linesToPolygonCountRule(plan))
        return false;
    // The triangulation and buffer layers are outputs like the others, at
    // the layer paths the settings give, made after the first source
    // polygon layer: staged, so nothing they name is touched before the
    // run succeeded.
    rapidxml::xml_document<char> extraLayers;
    // Setting name on the left, output list name on the right. The right-hand names are the ones
    // asked of stores.outputs further down and must stay the same in both places.
    const std::pair<const char*, const char*> extras[] = {{"DelaunayLayer", "delaunay"}, {"BufferGeoLayer", "buffer"}};
    for (const auto& extra : extras) {
        const std::string text = plan.text(extra.first);
        if (text.empty())
            continue;
        // The copy lives in the document's memory pool. text dies at the end of each round, and
        // rapidxml nodes keep pointers rather than copies, so a node built straight on text would
        // dangle.
        const char* value = extraLayers.allocate_string(text.c_str());
        MissionElement* element = extraLayers.allocate_node(rapidxml::node_element, "FilePath", value);
        // The path is put in twice, as the element's value and as a data node below it, the shape
        // rapidxml gives a parsed element by default. Code reading it either way finds the path.
        element->append_node(extraLayers.allocate_node(rapidxml::node_data, nullptr, value));
        extraLayers.append_node(element);
        // Template list "polygon" and position 0 make the layer after the first source polygon
        // layer. The plan now holds a raw pointer into extraLayers, so that document must stay in
        // scope while stores works; it is declared before stores and so is destroyed after it.
        plan.outputs.push_back({element, extra.second, "polygon", 0, 4});
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!skeletonBothListsOpen(plan, &stores))
        return false;
    stores.createOutputs();
    OperatorPtr<HydroOps::DataSkeletonLinesToPolygon> rebuild(HydroOps::DataSkeletonLinesToPolygon::create());
    for (StoreCore::DataStore* store : stores.opened("line"))
        rebuild->addExtractLineLayer(store);
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        rebuild->addSrsPolygonLayer(store);
    // Optional input: with no river layer planned or opened the loop does nothing and the mission
    // still runs.
    for (StoreCore::DataStore* store : stores.opened("river"))
        rebuild->addOrigialLineLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        rebuild->addResultLayer(store);
    // The setter is called only if the mission named the layer. If it was named but could not be
    // made, the list is empty and the operator is given null.
    if (!plan.text("DelaunayLayer").empty()) {
        const DataStoreList made = stores.outputs("delaunay");
        rebuild->setDelaunayLayer(made.empty() ? nullptr : made.front());
    }
    // Same rule as for the triangulation layer, decided separately, so a mission may ask for one
    // of the two.
    if (!plan.text("BufferGeoLayer").empty()) {
        const DataStoreList made = stores.outputs("buffer");
        rebuild->setBufferPolygonLayer(made.empty() ? nullptr : made.front());
    }
    if (!applyCalls(*rebuild, linesToPolygonSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, rebuild->process(), "骨架线构面");
}

bool FunctionsProcessing::ParseDataSkeletonLineClipRepairMission(const MissionElement* mission, const std::string& base)
{
    using Op = RefineOps::DataSkeletonLineClipRepair;
    // Op is written out because a lambda is not a std::function, and the compiler could not deduce
    // the operator from that argument. The lambda captures nothing; it gets the operator and the
    // opened stores from the run.
    return skeletonLinePolygonRun<Op>(kSkeletonLineClipRepairMission, mission, base, clipRepairSetters(),
        "骨架线裁切修复", [](Op& clip, const OperatorStores& stores) {
            for (StoreCore::DataStore* store : stores.opened("line"))
                clip.addLineLayer(store);
            for (StoreCore::DataStore* store : stores.opened("polygon"))
                clip.addPolygonLayer(store);
        });
}

// As 290 with the roles exchanged: the outputs are made after the polygon
// layers.
bool FunctionsProcessing::ParseDataPolygonBranchSplitMission(const MissionElement* mission, const std::string& base)
{
    using Op = RefineOps::DataPolygonBranchSplit;
    return skeletonLinePolygonRun<Op>(kPolygonBranchSplitMission, mission, base, branchSplitSetters(), "面分支分割",
        [](Op& split, const OperatorStores& stores) {
            for (StoreCore::DataStore* store : stores.opened("polygon"))
                split.addPolygonLayer(store);
            for (StoreCore::DataStore* store : stores.opened("line"))
                split.addLineLayer(store);
        });
}

bool FunctionsProcessing::ParseDataSkeletonLineExtendRepairMission(const MissionElement* mission,
    const std::string& base)
{
    using Op = RefineOps::DataSkeletonLineExtendRepair;
    // The shared repair run adds lines, polygons and branch settings; only the restrict lines are
    // particular to this mission. They are optional, as nothing checks whether any opened.
    return skeletonBranchRepairRun<Op>(kSkeletonLineExtendRepairMission, mission, base, extendRepairSetters(),
        "骨架线延伸修复", [](Op& extend, const OperatorStores& stores) {
            for (StoreCore::DataStore* store : stores.opened("restrict"))
                extend.addRistrictLineDataStore(store);
        });
}

// Finds symbol places in the source polygons and writes them as points, as polygons or as both. It
// differs from its neighbours in how success is learned, since process returns no value.
bool FunctionsProcessing::ParseDataPolygonExtractSymbolMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonExtractSymbolMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::DataPolygonExtractSymbol> symbols(RefineOps::DataPolygonExtractSymbol::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        symbols->addSourceLayer(store);
    // The run answers nothing: success is its outputs written without a
    // refused feature, so a mission without an output fails.
    stores.createOutputs();
    const DataStoreList points = stores.outputs("point");
    const DataStoreList polygons = stores.outputs("polygon");
    // One of the two kinds of output is enough; with neither, the mission stops before settings
    // are applied.
    if (points.empty() && polygons.empty())
        return noOutputMade("DstDataStore、DstPolygonDataStore");
    for (StoreCore::DataStore* store : points)
        symbols->addOutputLayer(store);
    for (StoreCore::DataStore* store : polygons)
        symbols->addPolygonOutputLayer(store);
    if (!applyCalls(*symbols, extractSymbolSetters(), plan.deferredCalls))
        return false;
    // Must stay a statement of its own: LastError has to be asked after the run, and its being
    // empty is what is passed on as success.
    symbols->process();
    return finishOperatorRun(stores, !StoreCore::LastError::has(), "面内符号位置提取");
}

// Takes a single required list of source polygons and can write skeleton lines, optimized source
// layers or both. The two output lists are independent, and each goes to the operator by its own
// call.
bool FunctionsProcessing::ParseDataSkeletonLineExtractMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSkeletonLineExtractMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::DataSkeletonLineExtract> extract(RefineOps::DataSkeletonLineExtract::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        extract->addSourceLayer(store);
    // The run answers only with what it wrote: without an output it would
    // pass for done having made nothing. The restrict layer is opened and
    // let go, as the mission has always done.
    stores.createOutputs();
    const DataStoreList lines = stores.outputs("line");
    const DataStoreList optimized = stores.outputs("optimize");
    // Stops here when both lists are empty. With one of them filled, the loop over the other
    // simply does nothing.
    if (lines.empty() && optimized.empty())
        return noOutputMade("无 note 的线输出或 OptimizeSrsDataStores");
    for (StoreCore::DataStore* store : lines)
        extract->addOutputLayer(store);
    for (StoreCore::DataStore* store : optimized)
        extract->addOptimizeSourceLayer(store);
    if (!applyCalls(*extract, lineExtractSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, extract->process(), "骨架线提取");
}

namespace {

// setBranchLength and setBranchIterator here set the operator as a whole, beside the values given
// for single polygon layers. skeletonBranchRepairRun adds those layer values first and applies
// this table afterwards.
const SetterBinding<RefineOps::SkeletonLineRepairTool>& lineRepairSetters()
{
    using Op = RefineOps::SkeletonLineRepairTool;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setBranchLength", bindSetter<Op, double>(&Op::setBranchLength)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setBranchIterator", bindSetter<Op, bool>(&Op::setBranchIterator)},
        {"setSimplifyEpsilon", bindSetter<Op, double>(&Op::setSimplifyEpsilon)},
        {"setSimplifyType", bindSetter<Op, unsigned char>(&Op::setSimplifyType)},
    };
    return kSetters;
}

// The two bool settings need the bool binding, and the angle field is text. The Horizontal value
// is also read directly by the sampling mission, which picks the geometry type of its outputs by
// it.
const SetterBinding<RefineOps::DataSkeletonLineSample>& lineSampleSetters()
{
    using Op = RefineOps::DataSkeletonLineSample;
    static const SetterBinding<Op> kSetters = {
        {"setPointSampleLength", bindSetter<Op, double>(&Op::setPointSampleLength)},
        {"setBlankLength", bindSetter<Op, double>(&Op::setBlankLength)},
        {"setLineSampleLength", bindSetter<Op, double>(&Op::setLineSampleLength)},
        {"setLineBlankLength", bindSetter<Op, double>(&Op::setLineBlankLength)},
        {"setHorizontal", bindSetter<Op, bool>(&Op::setHorizontal)},
        {"setAngleField", bindTextSetter<Op>(&Op::setAngleField)},
        {"setAngleDirection", bindSetter<Op, bool>(&Op::setAngleDirection)},
    };
    return kSetters;
}

// Three thresholds and nothing else: the source and the two result layers are set by the mission
// itself.
const SetterBinding<RefineOps::DataSkeletonLineSplit>& lineSplitSetters()
{
    using Op = RefineOps::DataSkeletonLineSplit;
    static const SetterBinding<Op> kSetters = {
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
    };
    return kSetters;
}

// A table with one entry is still needed, because applyCalls works from a binding table and not
// from the operator alone.
const SetterBinding<CartoKernel::SkeletonLineStandardization>& lineStandardizationSetters()
{
    using Op = CartoKernel::SkeletonLineStandardization;
    static const SetterBinding<Op> kSetters = {
        {"setRotateAngleEpsilon", bindSetter<Op, double>(&Op::setRotateAngleEpsilon)},
    };
    return kSetters;
}

// setModeStyle has a lambda of its own because the stored value must be read as the unsigned char
// it is; asking for the wider type directly would fail. The conversion happens when the value is
// passed on.
const SetterBinding<CartoKernel::SkeletonLineRefPointInRecPolygon>& recPolygonSetters()
{
    using Op = CartoKernel::SkeletonLineRefPointInRecPolygon;
    static const SetterBinding<Op> kSetters = {
        // An 8-bit mode the operator takes widened.
        {"setModeStyle",
            [](Op& op, const SettingValue& value) { op.setModeStyle(std::get<unsigned char>(value)); }},
        {"setExtendDistance", bindSetter<Op, double>(&Op::setExtendDistance)},
        {"setReduceRatio", bindSetter<Op, double>(&Op::setReduceRatio)},
    };
    return kSetters;
}

// The outputs of 236: the k-th child of each DstDataStore and
// DstPolygonDataStore element after the k-th layer of the template list.
void recPolygonPlanOutputs(CallPlan& plan, const std::string& templateList)
{
    // Drops the outputs planMission laid out, since their template list depends on the mode, which
    // is known only after planning. This has to run before OperatorStores is built from the plan.
    plan.outputs.clear();
    // The table's rows form the outer loop, so the outputs end up grouped by row whatever the
    // order of the elements in ParaOut.
    for (const OutputRoleRow& row : plan.table->outputs) {
        for (const MissionElement* element : childElements(plan.paraOut)) {
            if (elementName(element) != "Layers" || getAttributeText(element, "note") != row.role)
                continue;
            // Counting restarts for each matching element, so a second element of the same role is
            // also matched from the first template layer on.
            size_t k = 0;
            for (const MissionElement* child : childElements(element)) {
                // Children beyond the last template layer get no output. With two template layers
                // and three children, the children at k 0 and 1 are planned and the one at k 2 is
                // left out.
                if (k < plan.layers(templateList).size())
                    plan.outputs.push_back({child, row.list, templateList, k, row.geometryType});
                ++k;
            }
        }
    }
}

} // namespace

bool FunctionsProcessing::ParseSkeletonLineRepairToolMission(const MissionElement* mission, const std::string& base)
{
    using Op = RefineOps::SkeletonLineRepairTool;
    // The empty lambda is needed: the run calls feed without testing it, and an empty
    // std::function would throw when called.
    return skeletonBranchRepairRun<Op>(kSkeletonLineRepairMission, mission, base, lineRepairSetters(), "骨架线修复",
        [](Op&, const OperatorStores&) {});
}

bool FunctionsProcessing::ParseDataSkeletonLineSampleMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSkeletonLineSampleMission, mission, base, plan))
        return false;
    // Line pieces go to line layers, points to point layers.
    const auto horizontal = plan.values.find("Horizontal");
    // Without the setting the samples are points. The find result is tested first, so the value is
    // read only if it exists, and it must hold a bool.
    const bool pieces = horizontal != plan.values.end() && std::get<bool>(horizontal->second);
    // Replaces the geometry type of each planned output, 2 for pieces and 1 for points. It has to
    // come before the stores are created, because that is when the layers get their type.
    for (PlannedOutput& output : plan.outputs)
        output.geometryType = pieces ? 2 : 1;
    OperatorStores stores(plan, base);
    // Opening and creating are one step here, unlike in the neighbouring missions, and a false
    // answer ends this one.
    if (!openPairedInputsAndOutputs(stores, "source", "SourceDataStore", "DstDataStores"))
        return false;
    OperatorPtr<RefineOps::DataSkeletonLineSample> sample(RefineOps::DataSkeletonLineSample::create());
    if (sample == nullptr)
        return StoreCore::LastError::fail("骨架线采样", "无法创建算子");
    for (StoreCore::DataStore* store : stores.opened("source"))
        sample->addSourceDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        sample->addOutputDataStore(store);
    if (!applyCalls(*sample, lineSampleSetters(), plan.deferredCalls))
        return false;
    // The answer is kept instead of being returned at once, because the outputs must be exchanged
    // before finishOperatorRun completes them. The exchange is made whether or not the run
    // succeeded.
    const bool ran = sample->extract();
    // An angle field added to an output may have reopened it.
    stores.adoptOutputs("output", sample->getOutputDataStores());
    return finishOperatorRun(stores, ran, "骨架线采样");
}

bool FunctionsProcessing::ParseDataSkeletonLineSplitMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSkeletonLineSplitMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "没有骨架线图层");
    // Gives the planned outputs their list by note. The check below compares those list names with
    // "horizontal" and "vertical", so it must come after this call.
    planOutputsByNote(plan);
    // Both parts are written: a run with one would lose the other's lines.
    for (const char* role : {"horizontal", "vertical"}) {
        // One output of the role is enough. The search runs on the plan, so a missing role is
        // reported by its note before any layer is opened.
        bool planned = false;
        for (const PlannedOutput& output : plan.outputs)
            planned = planned || output.list == role;
        if (!planned)
            return StoreCore::LastError::fail(std::string("ParaOut（note=\"") + role + "\"）", "没有给出输出图层");
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    // The [0] accesses below rest on this: both roles are known to be planned, and here each
    // planned output is known to exist. Without it an output that could not be made would leave an
    // empty list to index.
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<RefineOps::DataSkeletonLineSplit> split(RefineOps::DataSkeletonLineSplit::create());
    if (split == nullptr)
        return StoreCore::LastError::fail("骨架线横竖分割", "无法创建算子");
    // The operator takes a single source, the first that opened. If two are planned and the first
    // fails to open, the second is split.
    split->setSourceDataStore(stores.opened("source")[0]);
    split->setHorizontalDataStore(stores.outputs("horizontal")[0]);
    split->setVerticalDataStore(stores.outputs("vertical")[0]);
    if (!applyCalls(*split, lineSplitSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, split->extract(), "骨架线横竖分割");
}

// Works on one line layer, one polygon layer and one result. The plan is first reduced by note,
// then each list is checked as planned and again as opened.
bool FunctionsProcessing::ParseSkeletonLineStandardizationMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSkeletonLineStandardizationMission, mission, base, plan))
        return false;
    // Must come before the stores are built from the plan, so that layers which are dropped are
    // not opened.
    keepLastLayerOfEachNote(plan);
    if (plan.layers("line").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath（LineLayer）", "没有骨架线图层");
    if (plan.layers("polygon").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath（PolygonLayer）", "没有面图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!skeletonBothListsOpen(plan, &stores))
        return false;
    stores.createOutputs();
    // The list is checked right after creation because outputs[0] is used further down. Further
    // entries, if there were any, would not be passed to the operator.
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    OperatorPtr<CartoKernel::SkeletonLineStandardization> standardize(
        CartoKernel::SkeletonLineStandardization::create());
    if (standardize == nullptr)
        return StoreCore::LastError::fail("骨架线标准化", "无法创建算子");
    standardize->setLineLayer(stores.opened("line")[0]);
    standardize->setPolygonLayer(stores.opened("polygon")[0]);
    standardize->setResultLayer(outputs[0]);
    if (!applyCalls(*standardize, lineStandardizationSetters(), plan.deferredCalls))
        return false;
    const bool ran = standardize->process();
    // The operator is asked for its result layer after the run, since it may not be the one set
    // before. Handing it back to the stores makes finishOperatorRun complete the layer the
    // operator ended with.
    DataStoreList result;
    result.push_back(standardize->getResultLayer());
    stores.adoptOutputs("output", result);
    return finishOperatorRun(stores, ran, "骨架线标准化");
}

// Draws skeleton lines in rectangle polygons, either from the rectangles alone or from reference
// points paired with them. The mode decides which list is required, which one the outputs follow
// and how many result layers are needed.
bool FunctionsProcessing::ParseSkeletonLineRefPointInRecPolygonMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSkeletonLineRefPointInRecPolygonMission, mission, base, plan))
        return false;
    const auto mode = plan.values.find("ModeStyle");
    // Only the lowest bit counts here: modes 1 and 3 work from the rectangles, modes 0 and 2 from
    // the points, and a missing setting counts as points. The other bits reach the operator
    // through setModeStyle.
    const bool fromRectangles = mode != plan.values.end() && (std::get<unsigned char>(mode->second) & 1) != 0;
    if (plan.layers("rect").empty())
        return failNoLayers("RecPolygonDataStores");
    // Points are asked for only when they serve as the template; in the rectangle mode the list
    // may be empty.
    if (!fromRectangles && plan.layers("point").empty())
        return failNoLayers("RefPointDataStores");
    // Replans the outputs after the list the mode chose. It stands between the checks and the
    // stores, so the list is known to have layers and createOutputs works on the new plan.
    recPolygonPlanOutputs(plan, fromRectangles ? "rect" : "point");
    OperatorStores stores(plan, base);
    stores.openInputs();
    stores.createOutputs();
    const DataStoreList rectangles = stores.opened("rect");
    const DataStoreList points = stores.opened("point");
    const DataStoreList lines = stores.outputs("line");
    const DataStoreList polygons = stores.outputs("polygon");
    // One result line layer a template layer; the operator pairs the i-th
    // reference-point layer with the i-th rectangle layer.
    if (rectangles.empty())
        return noSourceOpened(stores, {"rect"});
    if (!fromRectangles && points.empty())
        return noSourceOpened(stores, {"point"});
    // Opened layers are counted, not planned ones. With three point layers planned and two opened,
    // two result line layers are required.
    const size_t templates = fromRectangles ? rectangles.size() : points.size();
    // A strict match, since a missing result layer would shift the following ones to the wrong
    // template. Two point layers and one created line layer fail with 1 created and 2 needed.
    // Polygon outputs are not counted and may be absent.
    if (lines.empty() || lines.size() != templates) {
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStore）",
            "创建了 " + std::to_string(lines.size()) + " 个结果线图层，需要 " + std::to_string(templates) + " 个");
    }
    // More rectangle layers than point layers are accepted. Fewer are not: with three point layers
    // and two rectangle layers, the third point layer would have no partner.
    if (!fromRectangles && rectangles.size() < points.size()) {
        return StoreCore::LastError::fail("ParaIn/Layers（RecPolygonDataStores）",
            std::to_string(rectangles.size()) + " 个矩形面图层少于 " + std::to_string(points.size())
                + " 个参考点图层");
    }
    OperatorPtr<CartoKernel::SkeletonLineRefPointInRecPolygon> skeleton(
        new CartoKernel::SkeletonLineRefPointInRecPolygon());
    // Whole lists are passed here, not single layers, and their order carries the pairing, so they
    // must not be sorted or filtered on the way. In the rectangle mode points may be empty.
    skeleton->setRecPolygonLayer(rectangles);
    skeleton->setPointLayer(points);
    skeleton->setResLineLayer(lines);
    skeleton->setResPolygonLayer(polygons);
    if (!applyCalls(*skeleton, recPolygonSetters(), plan.deferredCalls))
        return false;
    const bool ran = skeleton->process();
    // ran was saved beforehand, so the reset cannot change the answer, and it comes before
    // finishOperatorRun completes the stores the operator was working on.
    skeleton->reset();
    return finishOperatorRun(stores, ran, "矩形面参考点骨架线");
}

} // namespace TaskRunner
} // namespace Vel
