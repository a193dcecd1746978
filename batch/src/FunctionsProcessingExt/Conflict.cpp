// The conflict missions among ids 100-178, built on the operator-mission
// frame: 141 displaces lines away from a restricting line layer, 144 moves
// the roads of several layers off each other, 171 sorts point symbols into
// visible and invisible ones, 148 moves the points of its source layers off the restricting
// lines and points, 178 moves the point symbols of its source layers out of
// the restricting polygons.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <RefineOps/Conflict/PointConflictSolver.h>
#include <RefineOps/Conflict/PointPolygonConflictSolver.h>
#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>
#include <RefineOps/Conflict/PointPolylineConflictSolver/PointPolylineConflictSolver.h>
#include <RefineOps/Conflict/RoadConflictSolver/RoadConflictSolver.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Ties setter names, as the plan's calls carry them, to typed members of the solver. The two
// unified sizes are bound as double, and pointPolygonHalfSize reads the same planned values with
// std::get<double>, so a change of type here has to be made there too.
const SetterBinding<RefineOps::PointPolygonConflictSolver>& pointPolygonSetters()
{
    using Op = RefineOps::PointPolygonConflictSolver;
    // A function-local static is built on the first call and shared afterwards, so the returned
    // reference stays valid for the rest of the run.
    static const SetterBinding<Op> kSetters = {
        {"setUnifyPointSymbolX", bindSetter<Op, double>(&Op::setUnifyPointSymbolX)},
        {"setUnifyPointSymbolY", bindSetter<Op, double>(&Op::setUnifyPointSymbolY)},
        {"setFlagField", bindTextSetter<Op>(&Op::setFlagField)},
    };
    return kSetters;
}

// The settings the line and road conflict solvers share: their topology
// and their distances.
template <class Op>
SetterBinding<Op> lineConflictSetters()
{
    // Returned by value, so that each caller gets its own table to extend. A template is needed
    // because the member pointers belong to Op, although the names are the same for both solvers.
    return {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setSrsDistanceEpsilon", bindSetter<Op, double>(&Op::setSrsDistanceEpsilon)},
        {"setResDistanceEpsilon", bindSetter<Op, double>(&Op::setResDistanceEpsilon)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setScale", bindSetter<Op, double>(&Op::setScale)},
        {"setNodeFiting", bindSetter<Op, bool>(&Op::setNodeFiting)},
        {"setNodeFitingVal", bindSetter<Op, double>(&Op::setNodeFitingVal)},
    };
}

// Serves both passes of applyCalls in mission 141, the immediate and the deferred one, so a setter
// has to be listed here whichever pass it is planned for.
const SetterBinding<RefineOps::PolylineConflictSolver>& polylineConflictSetters()
{
    using Op = RefineOps::PolylineConflictSolver;
    // The lambda runs once, when the static is initialised: it takes the shared entries, adds
    // those of this solver, and the finished table is const from then on.
    static const SetterBinding<Op> kSetters = [] {
        SetterBinding<Op> setters = lineConflictSetters<Op>();
        setters.insert({
            {"setSimplifyAcuteAngleEpsilon", bindSetter<Op, double>(&Op::setSimplifyAcuteAngleEpsilon)},
            {"setMode", bindSetter<Op, bool>(&Op::setMode)},
            {"setEntityField", bindPairSetter<Op>(&Op::setEntityField)},
            {"setResFromField", bindTextSetter<Op>(&Op::setResFromField)},
            {"setResToField", bindTextSetter<Op>(&Op::setResToField)},
            {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
            {"setProcessCrossNode", bindSetter<Op, bool>(&Op::setProcessCrossNode)},
        });
        return setters;
    }();
    return kSetters;
}

// The shared line settings plus the count of restricting layers. The entity field is not bound
// here: mission 144 sets it directly from two texts of the plan.
const SetterBinding<RefineOps::RoadConflictSolver>& roadConflictSetters()
{
    using Op = RefineOps::RoadConflictSolver;
    static const SetterBinding<Op> kSetters = [] {
        SetterBinding<Op> setters = lineConflictSetters<Op>();
        setters.emplace("setRestrictLayerCount", bindSetter<Op, int>(&Op::setRestrictLayerCount));
        return setters;
    }();
    return kSetters;
}

const SetterBinding<RefineOps::PointPolylineConflictSolver>& pointPolylineSetters()
{
    using Op = RefineOps::PointPolylineConflictSolver;
    static const SetterBinding<Op> kSetters = {
        {"setSrsDistanceEpsilon", bindSetter<Op, double>(&Op::setSrsDistanceEpsilon)},
        {"setResDistanceEpsilon", bindSetter<Op, double>(&Op::setResDistanceEpsilon)},
        {"setScale", bindSetter<Op, double>(&Op::setScale)},
        {"setMode", bindSetter<Op, bool>(&Op::setMode)},
        {"setDivSection", [](Op& op, const SettingValue& value) {
             // The plan holds this setting as an int while the operator takes a size_t, hence a
             // lambda instead of bindSetter. std::get throws if the value holds another type.
             op.setDivSection(static_cast<std::size_t>(std::get<int>(value)));
         }},
        {"setFlagField", bindTextSetter<Op>(&Op::setFlagField)},
    };
    return kSetters;
}

// The numbers of a per-layer list setting; a piece that is no number is
// warned and left out.
std::vector<double> pointPolylineValues(const CallPlan& plan, const char* element)
{
    std::vector<double> values;
    auto found = plan.values.find(element);
    // An element that is absent, or whose value is not a list of texts, gives an empty result
    // without a warning, and the caller then adds nothing to the operator.
    if (found == plan.values.end() || !std::holds_alternative<std::vector<std::string>>(found->second))
        return values;
    for (const std::string& piece : std::get<std::vector<std::string>>(found->second)) {
        bool accepted = false;
        const double value = stringToDouble(piece, &accepted);
        // The numbers kept close up: "1.5", "x", "3" gives 1.5 and 3 with one warning, so 3
        // becomes the second value handed to the operator.
        if (accepted)
            values.push_back(value);
        else
            MissionReport::warn(std::string(element) + " 中的“" + piece + "”不是数字，未用");
    }
    return values;
}

// A layer's own half symbol size: its attribute in map millimetres, half
// of it in ground units, once a Scale is given; otherwise the unified one.
double pointPolygonHalfSize(const CallPlan& plan, const MissionElement* element, const char* attribute,
    const char* setter)
{
    // The unified size is looked up among the planned calls rather than in the operator, since the
    // deferred calls have not been applied yet when mission 178 asks for it. If the setter was
    // planned more than once the last call counts, and without one the size is 0.
    double unified = 0.0;
    for (const PlannedCall& call : plan.deferredCalls) {
        if (call.setter == setter)
            unified = std::get<double>(call.value);
    }
    double value = 0.0;
    if (plan.scale <= 0.0 || !layerAttributeNumber(element, attribute, value))
        return unified;
    // 0.001 turns millimetres into metres and 0.5 halves the size: 2 mm at a scale of 10000 gives
    // 2 * 10000 * 0.001 * 0.5 = 10.
    return value * plan.scale * 0.001 * 0.5;
}

// Opens the source points and the restricting layers of 148 and 178 and
// makes the results: false, naming what is missing, when no source or no
// restricting layer opened, no result was made, or a result would take
// another source's place.
bool conflictPointLayers(OperatorStores& stores, const std::string& restrictList, DataStoreList& sources,
    DataStoreList& restricts, DataStoreList& results)
{
    // This opens the inputs of all lists, not just the sources, which is why the restricting
    // layers can be read from the stores right after it.
    if (!extOpenInputs(stores, "source", sources))
        return false;
    restricts = stores.opened(restrictList);
    if (restricts.empty())
        return extNoInput(stores, {restrictList});
    // Outputs are created once both kinds of input are known to be there, so a mission that lacks
    // one of them fails before any result is made.
    stores.createOutputs();
    results = stores.outputs("result");
    if (results.empty())
        return extNoOutput("DstDataStores");
    // The solvers receive sources and results as two separate lists matched by position, so the
    // results must follow the opened sources without a gap.
    return extOutputsInPairs(stores, "source", "result");
}

// The point solvers add their flag field to the results, which may answer
// a new handle for a result layer: that is the one to commit.
template <class Op>
bool conflictPointFinish(OperatorStores& stores, ExtOperatorPtr<Op>& op, bool ran, const char* step)
{
    // The handles must be fetched while the operator still exists and adopted before extFinish,
    // which finishes the stores with whatever handles they hold by then. The operator is released
    // in between, ahead of the stores it was given.
    DataStoreList written;
    op->getDstDataStore(written);
    stores.adoptOutputs("result", written);
    op.reset();
    return extFinish(stores, ran, step);
}

} // namespace

// Mission 141 has two ways to its results. With an opened restricting layer the solver builds a
// topology, displaces the lines and exports them; without one the sources are copied unchanged.
// Both end in extFinish, which decides whether the outputs are placed.
bool FunctionsProcessingExt::ParsePolylineConflictSolverMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPolylineConflictMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    // The restricting layer is the last of its elements that opened.
    const DataStoreList restricts = stores.opened("restrict");
    // Releases all but the last opened layer: of three, those at 0 and 1 go and 2 stays. Writing i
    // + 1 < size() keeps an empty list from wrapping around, as size() - 1 would.
    for (size_t i = 0; i + 1 < restricts.size(); ++i)
        stores.releaseInput(restricts[i]);
    stores.createOutputs();
    const DataStoreList results = stores.outputs("result");
    if (results.empty())
        return extNoOutput("DstDataStores");
    // The error layers are optional: a list without outputs passes the pair check. Those that are
    // present have to line up with the sources just as the results do.
    if (!extOutputsInPairs(stores, "source", "result") || !extOutputsInPairs(stores, "source", "error"))
        return false;
    if (restricts.empty()) {
        // Nothing to move off: every source is copied into its result.
        bool copied = true;
        // The pair check allows the last sources to have no output, so there may be fewer results
        // than sources. Three sources with two results make two copies.
        for (size_t i = 0; i < sources.size() && i < results.size(); ++i) {
            if (!StoreTools::DataStoreSetup::convertDataStore(sources[i], results[i], 2048)) {
                // The layer name may be null, and adding a null char pointer to a std::string is
                // undefined, so an empty text takes its place in the message.
                const char* layer = sources[i]->GetLayerName();
                StoreCore::LastError::addContext(std::string("线冲突处理：复制图层 ") + (layer != nullptr ? layer : ""));
                copied = false;
                break;
            }
        }
        return extFinish(stores, copied, "线冲突处理：复制");
    }
    using Op = RefineOps::PolylineConflictSolver;
    ExtOperatorPtr<Op> op(Op::create());
    op->setSourceLayers(sources);
    // The immediate calls go in after the source layers but before the result and restricting
    // layers; the deferred ones wait until all layers are set. The plan decides which setter
    // belongs to which pass.
    if (!applyCalls(*op, polylineConflictSetters(), plan.immediateCalls))
        return false;
    op->setResultLayers(results);
    op->setResultErrorLayers(stores.outputs("error"));
    // back() needs a non-empty list, which holds here because the copying branch above has already
    // returned.
    op->setRestrictLayer(restricts.back());
    if (!applyCalls(*op, polylineConflictSetters(), plan.deferredCalls))
        return false;
    // Drops messages left from the preparation. extFinish sets its general message only if no
    // error is present, so an old one would otherwise be reported as the cause of a failed run.
    StoreCore::LastError::clear();
    op->buildTopology();
    // buildTopology gives no result that is checked here; a null topology is the sign of failure.
    // It has to be caught before processing, and it still goes through extFinish so that the
    // stores are finished as failed.
    if (op->getTopology() == nullptr)
        return extFinish(stores, false, "线冲突处理：拓扑构建");
    // at() throws if the plan has no such value and std::get throws if it is not a bool, so the
    // mission table must supply IsProcessType as a bool in each plan.
    if (std::get<bool>(plan.values.at("IsProcessType")))
        op->process();
    else
        op->unNaturalProcess();
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "线冲突处理");
}

// Mission 171 writes each point layer into a visible and, if asked for, an invisible output.
// Priorities and sizes are set per store before the labels are built, since dealProcess and the
// export work on what buildPointLabel prepared.
bool FunctionsProcessingExt::ParsePointConflictSolverMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPointConflictMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    const DataStoreList visible = stores.outputs("visible");
    const DataStoreList invisible = stores.outputs("invisible");
    if (visible.empty())
        return extNoOutput("VisiblePointsDataStore");
    // Layer i writes into output i of each kind: one each, or none invisible.
    if (visible.size() != sources.size() || (!invisible.empty() && invisible.size() != sources.size()))
        return StoreCore::LastError::fail("ParaOut", std::to_string(sources.size()) + " 个点图层打开，可见输出 "
                + std::to_string(visible.size()) + " 个、不可见输出 " + std::to_string(invisible.size())
                + " 个，个数须与点图层相同");
    using Op = RefineOps::PointConflictSolver;
    ExtOperatorPtr<Op> op(Op::create());
    // The three loops add their layers in the same order, which is what ties source i to visible
    // output i and invisible output i. Without invisible outputs the last loop adds nothing.
    for (StoreCore::DataStore* store : sources)
        op->addSourceLayer(store);
    for (StoreCore::DataStore* store : visible)
        op->addVisibleOutputLayer(store);
    for (StoreCore::DataStore* store : invisible)
        op->addInvisibleOutputLayer(store);
    // Unlike sources, this list keeps a null for each layer that did not open, so its index also
    // fits plan.layers("source"). The ordinal counts the opened ones: with A, null, C the default
    // priority of C is 1, not 2.
    const DataStoreList& entries = stores.list("source");
    size_t ordinal = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == nullptr)
            continue;
        const MissionElement* element = plan.layers("source")[i].element;
        // No priority of its own (or a negative one): the layer's place
        // among the opened ones.
        double prior = -1.0;
        // Set back to -1 whatever a failed read may have left in the variable, so that the test
        // below falls to the ordinal.
        if (!layerAttributeNumber(element, "prior", prior))
            prior = -1.0;
        // A given priority loses its fraction: 2.7 becomes 2 and 0.5 becomes 0, while -0.5 counts
        // as negative and yields the ordinal.
        op->setPrior(entries[i], prior < 0.0 ? static_cast<double>(ordinal)
                                             : static_cast<double>(static_cast<std::uint64_t>(prior)));
        ++ordinal;
    }
    // The sizes were planned per layer element: "layer <k>" is entry k.
    for (const PlannedCall& call : plan.deferredCalls) {
        // rfind with position 0 is a prefix test. Calls planned for other elements are passed over
        // here.
        if (call.element.rfind("layer ", 0) != 0)
            continue;
        // The number starts after the six characters of "layer " and counts from zero: "layer 2"
        // is the third source element, opened or not. stoul throws if no digits follow the prefix.
        const size_t k = static_cast<size_t>(std::stoul(call.element.substr(6)));
        // A size may have been planned for a layer that then failed to open; there is no store to
        // attach it to, so it is dropped.
        if (k >= entries.size() || entries[k] == nullptr)
            continue;
        if (call.setter == "setSymbolSize") {
            const TextPair& size = std::get<TextPair>(call.value);
            op->setSymbolSize(entries[k], stringToDouble(size.first), stringToDouble(size.second));
        } else if (call.setter == "setRemoveRadius") {
            op->setRemoveRadius(entries[k], std::get<double>(call.value));
        }
    }
    StoreCore::LastError::clear();
    bool ran = op->buildPointLabel();
    // Processing and export run only on labels that were built. If building fails, ran stays false
    // and extFinish closes the stores as failed.
    if (ran) {
        op->dealProcess();
        ran = op->exportResultData();
    }
    op.reset();
    return extFinish(stores, ran, "点冲突处理");
}

// Mission 144 needs at least two opened road layers and checks this before creating outputs. The
// solver then gets sources, widths, results and settings, in that order, before the topology is
// built.
bool FunctionsProcessingExt::ParseRoadConflictSolverMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kRoadConflictMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    // The conflicts are between layers: one layer alone has none to solve.
    if (sources.size() < 2)
        return StoreCore::LastError::fail("ParaIn/Layers", "只有 " + std::to_string(sources.size())
                + " 个道路图层打开，至少需要两个");
    stores.createOutputs();
    const DataStoreList results = stores.outputs("result");
    if (results.empty())
        return extNoOutput("DstDataStores");
    if (!extOutputsInPairs(stores, "source", "result") || !extOutputsInPairs(stores, "source", "error"))
        return false;
    using Op = RefineOps::RoadConflictSolver;
    ExtOperatorPtr<Op> op(Op::create());
    op->setSourceLayers(sources);
    // A layer's own road width: its id is its place among the opened layers.
    const DataStoreList& entries = stores.list("source");
    // Counts opened layers, so it matches the positions in the sources handed over above: with A,
    // null, C the id of C is 1. It advances even for a layer without a width of its own, or the
    // later ids would slip onto the wrong layers.
    int layerId = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == nullptr)
            continue;
        const MissionElement* element = plan.layers("source")[i].element;
        double epsilon = 0.0;
        if (layerAttributeNumber(element, "layerDistanceEpsilon", epsilon))
            op->addLayerIDAndDistanceEpsilon(layerId, epsilon);
        ++layerId;
    }
    op->setResultLayers(results);
    op->setResultErrorLayers(stores.outputs("error"));
    if (!applyCalls(*op, roadConflictSetters(), plan.deferredCalls))
        return false;
    op->setEntityField(plan.text("FlagField").c_str(), plan.text("FlagValue").c_str());
    StoreCore::LastError::clear();
    op->buildTopology();
    if (op->getTopology() == nullptr)
        return extFinish(stores, false, "道路冲突处理：拓扑构建");
    op->process();
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "道路冲突处理");
}

// Mission 148 requires restricting lines, while restricting points may be absent. The missing line
// elements are reported before any store is opened; elements that exist but do not open are
// reported by conflictPointLayers.
bool FunctionsProcessingExt::ParsePointPolylineConflictSolverMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPointPolylineConflictMission, mission, base, "source", plan))
        return false;
    if (plan.layers("restrictLine").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（restrictLine）", "没有限制线图层");
    OperatorStores stores(plan, base);
    DataStoreList sources, lines, results;
    if (!conflictPointLayers(stores, "restrictLine", sources, lines, results))
        return false;
    using Op = RefineOps::PointPolylineConflictSolver;
    ExtOperatorPtr<Op> op(Op::create());
    op->setSourcePointLayers(sources);
    op->setResultLayers(results);
    op->setRestrictLineLayers(lines);
    // This list may be empty: no check stands before it, and the run goes on with the lines alone.
    op->setRestrictPointLayers(stores.opened("restrictPoint"));
    if (!applyCalls(*op, pointPolylineSetters(), plan.deferredCalls))
        return false;
    // These distances are added one by one in the order of the setting, and for that reason stay
    // outside the setter table, which handles one value per call.
    for (double value : pointPolylineValues(plan, "SrsPointDistanceEpsilon"))
        op->addSrsPointDistanceEpsilon(value);
    for (double value : pointPolylineValues(plan, "ResLineDistanceEpsilon"))
        op->addResLineDistanceEpsilon(value);
    StoreCore::LastError::clear();
    const bool ran = op->process();
    return conflictPointFinish(stores, op, ran, "点线冲突处理");
}

// Mission 178 differs from 148 in that each source layer is registered with its own symbol size,
// keyed by its store, before the planned setters and the run.
bool FunctionsProcessingExt::ParsePointPolygonConflictSolverMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPointPolygonConflictMission, mission, base, "source", plan))
        return false;
    if (plan.layers("restrict").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（restrictPolygon）", "没有限制多边形图层");
    OperatorStores stores(plan, base);
    DataStoreList sources, restricts, results;
    if (!conflictPointLayers(stores, "restrict", sources, restricts, results))
        return false;
    using Op = RefineOps::PointPolygonConflictSolver;
    ExtOperatorPtr<Op> op(Op::create());
    op->setSourcePointLayers(sources);
    op->setResultLayers(results);
    op->setRestrictPolygonLayers(restricts);
    const DataStoreList& entries = stores.list("source");
    // Walks the list that still has its gaps, because the attributes must come from the element at
    // the same position as the store.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == nullptr)
            continue;
        const MissionElement* element = plan.layers("source")[i].element;
        // X and Y are resolved separately: a layer that gives just epsilonX uses its own half size
        // across and the unified one for Y.
        op->addPointSymbol(entries[i], pointPolygonHalfSize(plan, element, "epsilonX", "setUnifyPointSymbolX"),
            pointPolygonHalfSize(plan, element, "epsilonY", "setUnifyPointSymbolY"));
    }
    // Hands the unified sizes to the operator as well; the per-layer sizes above already had them
    // worked in where a layer has none of its own.
    if (!applyCalls(*op, pointPolygonSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process();
    return conflictPointFinish(stores, op, ran, "点面冲突处理");
}

} // namespace TaskRunner
} // namespace Vel
