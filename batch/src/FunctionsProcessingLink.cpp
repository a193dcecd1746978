// The linking missions of the default handler: lines joined at topology
// nodes (17), features linked along a topology read from its layers (19),
// lines linked within polygons (391) and lines linked with nodes (1701).

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/LinkMissionSettings.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>

#include <Algorithm/topology/Topology.h>
#include <CartoOps/layer/LayerTopology.h>
#include <CartoOps/polygonmerge/PolygonProcessor/PolygonProcessor.h>
#include <OverlayOps/topology/DataStoreTopo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

using StoreCore::DataStore;

// Links the features of one input store into one output store, by a method chosen from the mission
// number. linkFeaturesIntoOutput reads the settings once and passes them to one of four helpers,
// which call the topology or polygon library and return its result. Input and output belong to the
// caller, while a node or polygon layer opened along the way is held by the helper that opened it.
// The numbers here serve as case labels and so must stay distinct.
constexpr int kLinkBodyLineLinkMission = 17;
constexpr int kLinkBodyTopologyLinkMission = 19;
constexpr int kLinkBodyNodeLinkMission = 1701;
constexpr int kLinkBodyPolygonLinkMission = 391;

// The list holds pointers into the given strings and copies no text, so names must outlive it and
// stay unchanged. Here they belong to the settings, which last through the library call.
StoreCore::StoreCoreVectorT<const char*> linkNames(const std::vector<std::string>& names)
{
    StoreCore::StoreCoreVectorT<const char*> list;
    for (const std::string& name : names)
        list.push_back(name.c_str());
    return list;
}

// Chooses among three overloads by the number of fields. Without link fields only tolerance and
// optimise are used, even if aid fields are set.
bool linkLines(const LinkMissionSettings& settings, DataStore* input, DataStore* output)
{
    if (settings.fields.empty())
        return OverlayOps::DataStoreTopo::topolinkLine(input, settings.tolerance, output, settings.optimise);
    // One list with several names is enough to need the list form: one link field with two aid
    // fields comes here, one with a single aid field goes on below.
    if (settings.fields.size() > 1 || settings.aidFields.size() > 1)
        return OverlayOps::DataStoreTopo::topolinkLine(input, settings.tolerance, linkNames(settings.fields),
            output, linkNames(settings.aidFields), settings.emptyValue.c_str(), settings.linkEmpty,
            settings.minField.c_str(), settings.maxField.c_str(), settings.optimise);
    // A named string keeps the pointer from c_str() valid during the call, and a missing aid field
    // becomes empty text, not a null pointer.
    const std::string aid = settings.aidFields.empty() ? std::string() : settings.aidFields.front();
    return OverlayOps::DataStoreTopo::topolinkLine(input, settings.tolerance, settings.fields.front().c_str(),
        output, aid.c_str(), settings.emptyValue.c_str(), settings.linkEmpty, settings.minField.c_str(),
        settings.maxField.c_str(), settings.optimise);
}

bool linkAlongTopology(const LinkMissionSettings& settings, DataStore* input, DataStore* output)
{
    Algorithm::Topology topology;
    // Clears any earlier error, so that the message taken after a failed import can only come from
    // the import; if it left none, a general text is used.
    StoreCore::LastError::clear();
    if (!CartoKernel::LayerTopology::topologyImport(topology, settings.topologyPath.c_str()))
        return StoreCore::LastError::fail("ParaIn/TopoFilePath “" + settings.topologyPath + "”",
            StoreCore::LastError::has() ? StoreCore::LastError::take() : std::string("拓扑图层无法读入"));
    switch (settings.topologyLink) {
    case LinkMissionSettings::TopologyLink::PolygonsByPoints:
        return CartoKernel::LayerTopology::topologyLinkPolygons2(topology, input, output);
    case LinkMissionSettings::TopologyLink::Lines:
        return CartoKernel::LayerTopology::topologyLinkLines(topology, settings.topologyLayer, input, output);
    // Shares its branch with default, so a value matching no case links polygons.
    case LinkMissionSettings::TopologyLink::Polygons:
    default:
        return CartoKernel::LayerTopology::topologyLinkPolygons(topology, input, output);
    }
}

// The node layer is held by a set of its own, so that every way out
// releases it.
bool linkWithNodes(const LinkMissionSettings& settings, const MissionElement* paraIn, DataStore* input,
    DataStore* output, const std::string& base)
{
    MissionStoreSet layers;
    DataStore* nodes = nullptr;
    // The node layer is optional: without a LinkNode element, or without a path in it, nodes stays
    // null and the linking still runs.
    if (const MissionElement* link = firstChildElement(paraIn, "LinkNode")) {
        // Both names are noted before the lookup, whichever is present. FilePath wins, and
        // DataSource is read only when FilePath is missing.
        MissionReport::noteAsked(link, "FilePath");
        MissionReport::noteAsked(link, "DataSource");
        const MissionElement* element = firstChildElement(link, "FilePath");
        if (element == nullptr)
            element = firstChildElement(link, "DataSource");
        if (element != nullptr) {
            // A layer that fails to open gives a warning carrying the error text, and the run goes
            // on without nodes.
            openMissionInputStore(element, nodes, base);
            if (nodes == nullptr)
                MissionReport::warn("ParaIn/LinkNode/" + elementName(element)
                    + " 图层无法打开，按无节点图层处理：" + StoreCore::LastError::take());
            else
                layers.inputs().push_back(nodes);
        }
    }
    return CartoKernel::LayerTopology::topoLinkWithNode(input, settings.linkField.c_str(), nodes,
        settings.nodeTolerance, settings.nodeField.c_str(), output);
}

// The polygon layer is held by a set of its own; one that does not open
// fails the pair naming it.
bool linkWithinPolygons(const LinkMissionSettings& settings, const MissionElement* paraIn, DataStore* input,
    DataStore* output, const std::string& base)
{
    MissionStoreSet layers;
    DataStore* polygons = nullptr;
    MissionReport::noteAsked(paraIn, "FilePathPoly");
    openMissionInputStore(firstChildElement(paraIn, "FilePathPoly"), polygons, base);
    // Unlike the node layer, the polygons are required, so this is a failure and not a warning.
    if (polygons == nullptr)
        return StoreCore::LastError::fail("ParaIn/FilePathPoly", "图层无法打开：" + StoreCore::LastError::take());
    layers.inputs().push_back(polygons);
    return CartoKernel::PolygonProcessor::processLinkLinesWithPolygon(input, polygons, output, settings.oneByOne);
}

} // namespace

bool FunctionsProcessing::linkFeaturesIntoOutput(int id, const MissionElement* paraIn, DataStore* input,
    DataStore* output, const std::string& base)
{
    // Returns false without setting an error text of its own.
    if (input == nullptr || output == nullptr)
        return false;
    LinkMissionSettings settings;
    // Settings are read for any id; a number outside the four cases, such as 18, is refused only
    // by the default branch, which names it in the error.
    readLinkMissionSettings(id, paraIn, settings);
    switch (id) {
    case kLinkBodyLineLinkMission:
        return linkLines(settings, input, output);
    case kLinkBodyTopologyLinkMission:
        return linkAlongTopology(settings, input, output);
    case kLinkBodyNodeLinkMission:
        return linkWithNodes(settings, paraIn, input, output, base);
    case kLinkBodyPolygonLinkMission:
        return linkWithinPolygons(settings, paraIn, input, output, base);
    default:
        return StoreCore::LastError::fail("任务编号 " + std::to_string(id), "不是连接任务");
    }
}

} // namespace TaskRunner
} // namespace Vel
