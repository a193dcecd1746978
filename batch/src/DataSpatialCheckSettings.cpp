#include <TaskRunner/DataSpatialCheckSettings.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>

#include <OverlayOps/DataSpatialCheck.h>

namespace Vel {
namespace TaskRunner {

namespace {

std::string resolveConnection(const MissionElement* parameter, const char* name, const std::string& base)
{
    std::string text;
    if (!readChildText(parameter, name, text))
        return std::string();
    return resolveTopologyConnection(text, base);
}

} // namespace

Algorithm::TopologyParameters DataSpatialCheckSettings::missionTopologyDefaults()
{
    Algorithm::TopologyParameters parameters;
    parameters.intersectionEpsilon = 0.0;
    parameters.linkArcStyle = 7;
    return parameters;
}

DataSpatialCheckSettings readDataSpatialCheckSettings(const MissionElement* parameter, const std::string& base)
{
    DataSpatialCheckSettings s;
    Algorithm::TopologyParameters& t = s.topology;
    t.fuzzyTolerance = readChildNumber(parameter, "FuzzyTolerance", t.fuzzyTolerance);
    t.intersectionEpsilon = readChildNumber(parameter, "IntersectionEpsilon", t.intersectionEpsilon);
    t.redundancyVertexTolerance = readChildNumber(parameter, "RedundancyVertexTolerance", t.redundancyVertexTolerance);
    t.splitArcCheckDuplicate = readChildFlagWord(parameter, "SplitArcCheckDuplicate", t.splitArcCheckDuplicate);
    s.tesselationMode = readChildFlagWord(parameter, "TesselationMode", s.tesselationMode);
    t.precision = readChildInt(parameter, "Precision", t.precision);
    s.importConnection = resolveConnection(parameter, "TopologyConnectionString", base);
    s.exportConnection = resolveConnection(parameter, "ExportTopoConnectionString", base);
    // The style is a byte; the mission refuses a number outside its range
    // before it reads any layer (checkChildIntRange), so this keeps the
    // default only for callers that did not check.
    const int style = readChildInt(parameter, "LinkArcStyle", t.linkArcStyle);
    if (style >= 0 && style <= 255)
        t.linkArcStyle = static_cast<unsigned char>(style);
    t.memoryLinkFIDs = readChildFlagWord(parameter, "MemeoryLinkFIDs", t.memoryLinkFIDs);
    t.mainIDNormalize = readChildFlagWord(parameter, "MainIDNormalize", t.mainIDNormalize);
    s.nameFields = readChildList(parameter, "NameField");
    s.topoProcessType
        = static_cast<std::uint64_t>(readChildInt(parameter, "TopoProcessType", static_cast<int>(s.topoProcessType)));
    readChildText(parameter, "AttributeField", s.attributeField);
    s.distinguishLayerIdOfNameId
        = readChildFlagWord(parameter, "DistinguishLayerIDOfNameID", s.distinguishLayerIdOfNameId);
    s.linkNameIdToArc = readChildFlagWord(parameter, "LinkNameIDToArc", s.linkNameIdToArc);
    return s;
}

void applyDataSpatialCheckSettings(const DataSpatialCheckSettings& s, OverlayOps::DataSpatialCheck& check)
{
    check.setTopologyParameters(s.topology);
    check.setTesselationMode(s.tesselationMode);
    check.setImportTopoConnectionString(s.importConnection.c_str());
    check.setExportTopoConnectionString(s.exportConnection.c_str());
    for (const std::string& field : s.nameFields)
        check.addNameFields(field.c_str());
    check.setTopoProcessType(s.topoProcessType);
    check.setAttributeField(s.attributeField.c_str());
    check.setDistinguishLayerIDOfNameID(s.distinguishLayerIdOfNameId);
    check.setLinkNameIDToArc(s.linkNameIdToArc);
}

} // namespace TaskRunner
} // namespace Vel
