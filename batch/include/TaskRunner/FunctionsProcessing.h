#pragma once

#include <TaskRunner/MissionReaders.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace TaskRunner {

// Counts of one run, nested link runs included. A mission repeated by
// MissionWhileNum counts once, with the outcome of its last repetition.
struct RunSummary {
    int missionsRun = 0;
    int missionsSucceeded = 0;
    int missionsFailed = 0;
    // Mission or link files reached through links that could not be run
    // (missing, unreadable, not deciphered, not XML, part of a link cycle).
    int filesFailed = 0;
    // Every line logged about a failure, in order: the outcome line of a
    // failed mission and its cause, and the lines of files that could not be
    // run. A host that writes the log to a file shows these to its user.
    std::vector<std::string> failureLines;
};

// One mission of a multi-process run: its parrallIndex (999999999 when it
// has none), the whole Mission element printed back as XML text (UTF-8), and
// the folder its relative store paths resolve against, as a run of its own
// document would resolve them (RelativePath when it names something, else
// the document's folder).
struct MissionRecord {
    int index = 999999999;
    std::string text;
    std::string base;
};

// The entry into the batch runner: runs mission files (".xml", or ".mlib"
// enciphered), link files and single missions, one log line per mission.
// A failing mission never stops the run.
class FunctionsProcessing {
public:
    // Runs a mission or link file. base: the folder (or SQLite database) that
    // relative store paths of the missions are joined to, UTF-8; null or
    // empty for none. True when the document held at least one mission or
    // link, whatever their outcomes; the outcomes are counted in *summary.
    static bool DoXMLFile(const char* path, const char* base, bool toConsole, RunSummary* summary = nullptr);

    // Runs the single mission whose element is the root of text; its outcome.
    static bool DoXMLNode(const char* text, const char* base, bool toConsole);

    // Runs the single mission held in a file (".xml" or ".mlib"); its outcome.
    static bool DoMissionNode(const char* path, const char* base, bool toConsole);

    // Runs the missions of a mission file, or of the mission files a link
    // file names (links in linked files are not followed), each as a worker
    // process: the worker program (see setWorkerProgram) started as
    // "PROGRAM --mission FILE --base DIR" with the mission's text in a private
    // file. Missions go in ascending parrallIndex, a run="false" mission
    // included, released one by one at least 200 ms apart while fewer than
    // limit workers of this call run; the call returns once all have ended.
    // Only the low 32 bits of limit count: 0 or negative as an int is
    // refused (false). A missing file prints "文件不存在！" and text that is
    // not XML "字符串不是合法的xml格式！" on standard output; other refusals
    // are silent. True once the missions were released, whatever the
    // workers' outcomes (the workers log those).
    static bool DoXMLFile_MultiProcess(const char* path, uint64_t limit);
    // Appends a record for every Mission child of a CartoJobFile root, in
    // document order; false for another root or one without missions.
    static bool collectMissions(const MissionElement* root, std::vector<MissionRecord>& records);
    // Prepares (deciphers an ".mlib" file), reads and parses a mission file
    // and collects its missions with their base; false, silently, when it
    // cannot be read or parsed or holds no mission document.
    static bool collectMissionsFromFile(const std::string& path, std::vector<MissionRecord>& records);
    // How many of the workers started by this thread's current multi-process
    // call are still running (ended ones are reaped).
    static int workerCount();
    // The program started for each mission; null or empty gives back the
    // default, the taskrunner program beside the running program or else in
    // the bin folder beside the library's folder.
    static void setWorkerProgram(const char* path);
    static std::string workerProgram();

    // Mission 150: the data and mission files of a city made of counties
    // (CityMergeRunner), from the Parameter element of ParaIn.
    static bool ParseCityMergeRunnerMission(const MissionElement* mission, const std::string& base);

    FunctionsProcessing() = default;
    FunctionsProcessing(const FunctionsProcessing&) = default;
    FunctionsProcessing& operator=(const FunctionsProcessing&) { return *this; }

private:
    // The dispatch table reaches the mission handlers through this.
    friend struct MissionHandlerRegistry;

    static bool DoMission(const MissionElement* mission, const std::string& base);
    static bool runFile(const std::string& path, const std::string& base, bool toConsole, RunSummary& summary);
    // Runs one mission (repeated times) under a report of its own, logs its
    // lines and answers its outcome; failure lines also go to *failures.
    static bool runReportedMission(const MissionElement* mission, const std::string& base, int times,
        bool toConsole, std::vector<std::string>* failures);

    // Mission handlers: each runs one mission from its element and the base
    // of its relative store paths and answers whether it succeeded.
    // Everything a handler opens or creates is released before it returns.

    // The ids without a handler of their own. Only ids whose body this build
    // holds run; any other id fails before a store is opened or created.
    static bool DoDefaultMission(const MissionElement* mission, int id, const std::string& base);
    // Whether the default handler holds a body for the id.
    static bool hasDefaultMissionBody(int id);
    // The ids the default handler holds a body for, in ascending order.
    static std::vector<int> defaultMissionBodyIds();
    // Mission 16: a planar topology built from layers, exported as topology
    // layers.
    static bool ParseDataSpatialCheckMission(const MissionElement* mission, const std::string& base);
    // Mission 32: deletes shapefile sets or SQLite layers.
    static bool ParseDeleteDataStoresMission(const MissionElement* mission, const std::string& base);
    // Mission 40: renames shapefile sets or SQLite layers.
    static bool ParseRenameDataStoresMission(const MissionElement* mission, const std::string& base);
    // Mission 67: the stair lines of the ParaIn/NeedEntity layer chosen by
    // their relation to the ParaIn/Entity polygons, into a new layer.
    static bool ParseStairsLineExtractMission(const MissionElement* mission, const std::string& base);
    // Mission 92: the key values the ParaIn/Layers layers share, reported
    // to the file ParaOut names and to standard output.
    static bool ParseDataAttributeCheckInterMission(const MissionElement* mission, const std::string& base);
    // Mission 301: the layers of ParaIn, or a numbered series of one, merged
    // into the first ParaOut/FilePath.
    static bool ParseDataMergeMission(const MissionElement* mission, const std::string& base);
    // Mission 42: the shapefiles of the ParaIn/Folders folders merged by
    // name into the ParaOut folder.
    static bool ParseFolderImportMission(const MissionElement* mission, const std::string& base);
    // Mission 18: the lines of the ParaIn/Layers layers split at their
    // topology nodes into one output.
    static bool ParseLayerTopologySplitLineMission(const MissionElement* mission, const std::string& base);
    // Mission 23: a grid of cells, a graticule mesh or offset split lines
    // over the extent of the ParaIn/Layers layers or a box.
    static bool ParsePolygonSplitByOffsetXYMission(const MissionElement* mission, const std::string& base);
    // Mission 31: each layer element of ParaIn split into one layer per
    // value of its fields, beside it.
    static bool ParseLayerExtractLayeredMission(const MissionElement* mission, const std::string& base);
    // Mission 43: random points inside the polygons the children of ParaIn
    // give, written to a new point layer.
    static bool ParseRandomPointsMission(const MissionElement* mission, const std::string& base);
    // Missions 45 and 46 (the id read from the element): the schema of
    // every layer element under Mission trimmed (45) or given the feature-id
    // field "f_uid" (46), in place.
    static bool ParseFeatureSchemaModifyMission(const MissionElement* mission, const std::string& base);
    // Mission 41: layers of one geometry type merged into one output, lines
    // and polygons by edge matching.
    static bool ParseDataStoreExtractMission(const MissionElement* mission, const std::string& base);
    // Mission 63: entity names written, in place, into the target layer's
    // features that overlap the operator layer's.
    static bool ParseLayerEditEntityMission(const MissionElement* mission, const std::string& base);
    // Mission 66: the entity layer related to the need-entity layer, whose
    // flags and fields are written in place.
    static bool ParseDataEntityRelateMission(const MissionElement* mission, const std::string& base);
    // Mission 47: the source layer's pieces inside the tool layer written to
    // a new layer of the geometry type GeometryType names.
    static bool ParseLayerIntersectMission(const MissionElement* mission, const std::string& base);
    // Mission 51: the target layer's features flagged, in place, by their
    // spatial relation to the operator layer.
    static bool ParseLayerFusionFlagMission(const MissionElement* mission, const std::string& base);
    // Mission 52: the target layer's features flagged, in place, within a
    // tolerance of the operator layer's geometries.
    static bool ParseLayerFusionFlagWithGeometryMission(const MissionElement* mission, const std::string& base);
    // The body of mission 88: one representative per class of a field's
    // values (or a thinned subset per class) copied from input to output.
    static bool selectFeaturesByFieldClass(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The bodies of missions 11-15: the input's features selected by the
    // id's rule (SQL and part count, geometry filter, spatial search with
    // SQL, buffers around other layers, a field's value), or their complement,
    // copied into output, and a flag field written on the output's features
    // (added to it when nothing was selected). A flag field may replace the
    // output store, which output then names.
    static bool selectFeaturesIntoOutput(int id, const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore*& output, const std::string& base);
    // The bodies of missions 17, 19 and 1701: the input's lines joined at
    // topology nodes (by field values when fields are given), its features
    // linked along the topology of TopoFilePath's layers, or its lines
    // linked with the nodes of LinkNode's layer, into output.
    static bool linkFeaturesIntoOutput(int id, const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output, const std::string& base);
    // The bodies of missions 20, 21, 33, 38, 39 and 44: the input's
    // geometries converted by Method, its skeletons or interior points, its
    // districts merged by MergeField, its polygons without their islands
    // (the islands into ParaOut's FilePathIsland when given), buffers of
    // its selected features, or polygons from its lines, into output.
    static bool convertFeaturesIntoOutput(int id, const MissionElement* mission, const MissionElement* paraIn,
        StoreCore::DataStore* input, StoreCore::DataStore* output, const std::string& base);
    // The bodies of missions 9, 25, 28, 35, 53 and 54, which edit their
    // input in place (edited is the staged copy of the input, which takes
    // the input's place only when the body succeeded; the body may replace
    // the store it names), and of 36, 37 and 48, which merge the polygons
    // of edited (then the input) into output.
    static bool editAttributes(int id, const MissionElement* mission, const MissionElement* paraIn,
        StoreCore::DataStore*& edited, StoreCore::DataStore* output, const std::string& base);
    // Mission 5: contour lines selected by interval, datum and elevation
    // range (per landform and district) copied from input to output.
    static bool ParseDataContourSelectMission(const MissionElement* mission, const std::string& base);
    // Mission 197: contour lines traced from DEMs, one line layer per DEM.
    static bool ParseGetContourFromDemMission(const MissionElement* mission, const std::string& base);
    // Mission 10: a layer adjoined to one in another spatial reference.
    static bool ParseDataAdjoinProcessorMission(const MissionElement* mission, const std::string& base);
    // Mission 89: features selected in a grid, layer by layer.
    static bool ParseDataGridSelectorMission(const MissionElement* mission, const std::string& base);
    // Mission 91: linear entities repaired over several layers.
    static bool ParseDataEntityRepairMission(const MissionElement* mission, const std::string& base);
    // Mission 69: label points selected from a point layer against a
    // polygon layer. Mission 77: channels deleted by their relation to lakes,
    // or copied when no lake opens.
    static bool ParseLabelPtSelectMission(const MissionElement* mission, const std::string& base);
    static bool ParseDeleteChannelMission(const MissionElement* mission, const std::string& base);
    // Mission 81: skeleton lines optimized, with their Delaunay layer.
    static bool ParseSkeletonLinesOptimizerMission(const MissionElement* mission, const std::string& base);
    // Missions 75 and 76: the values of a contour layer arranged, or contour
    // lines inserted into it, in place through a staged copy.
    static bool ParseContourArrayMission(const MissionElement* mission, const std::string& base);
    static bool ParseContourInsertMission(const MissionElement* mission, const std::string& base);
    // Mission 22: the features of each flat input densified into the output
    // of its position.
    static bool ParseGeometryDensifyMission(const MissionElement* mission, const std::string& base);
    // The body of mission 96: the parts of the input's contours that are
    // long enough and whose ends lie far enough apart, copied to output.
    static bool deleteShortContours(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The bodies of missions 6 and 7: every line (6) or polygon (7) of the
    // input simplified by the method of ParaIn into output; mission 7 with
    // Method 5 runs the polygon bend simplification instead.
    static bool simplifyLinesOrPolygons(int id, const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The body of mission 55: the buildings of each class of the Field
    // values merged into one right-angled outline with the attributes of
    // the class's largest building; true when every class with a building
    // was written.
    static bool mergeBuildingsByClass(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The body of mission 56: the polygons of every class merged across
    // narrow gaps into one polygon with the attributes of the largest one;
    // true when it was written.
    static bool mergePolygonsByClass(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The body of mission 62: building outlines (all, or those of
    // SelectionFeatures) squared and simplified for a target scale.
    static bool simplifyBuildings(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The bodies of missions 72 (flag poles thinned by cluster), 86
    // (self-intersecting polygons repaired), 97 (polygons buffered) and 99
    // (interior points with their polygon's direction); each pair answers
    // with its operator's outcome.
    static bool selectFlagPoles(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    static bool repairSelfIntersectingPolygons(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    static bool bufferPolygons(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    static bool placeInteriorPointsWithAngles(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The bodies of missions 85 (geometries normalised, the spine angle in
    // exact radians) and 93 (polygon outlines repaired by the line-repair
    // limits given).
    static bool normalizeGeometries(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    static bool repairPolygonOutlines(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The body of mission 143: polygon outlines repaired by the right-angle
    // rules, the area and length limits following Scale.
    static bool repairPolygonOutlinesByRightAngles(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The body of mission 65: building outlines pre-processed (collinear
    // and close vertices, tiny holes and gaps) into the output.
    static bool preprocessBuildings(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The body of mission 402: polygons and their islands selected by
    // size and shape, optionally against the filter layers of
    // RistrictData/GeometryFilter (opened against the base).
    static bool selectPolygonsAndIslands(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output, const std::string& base);
    // The body of mission 60: buildings selected by their area and floor
    // fields, then the close ones merged into the output.
    static bool selectAndMergeBuildings(const MissionElement* paraIn, StoreCore::DataStore* input,
        StoreCore::DataStore* output);
    // The OverlayOps missions read from their tables (OperatorMission):
    // 192 mosaics source lines against mosaic layers (or copies the sources
    // without any), 213 splits arcs, 243 merges polygons by iterative
    // buffering, 244 readjusts spatial relations.
    static bool ParseDataPolylineMosaicMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataSplitArcMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataIterateBufferMergeMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataSpatialReadjustMission(const MissionElement* mission, const std::string& base);
    // 199 removes duplicate features, 201 normalizes containment (both with
    // the outputs counted across their elements), 209 writes the duplicated
    // arcs of a topology into the first line layer it can make.
    static bool ParseDataDuplicateRemoveMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataContainNormalizeMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataDuplicateArcMission(const MissionElement* mission, const std::string& base);
    // The CartoOps topology missions read from their tables: 200 gives every
    // part shared by several features one owner, 203 shifts arc attributes
    // from the shift layers, 231 repairs line ends.
    static bool ParseDataPartDuplicateRemoveMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataArcSemanticShiftMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPolylineEndRepairMission(const MissionElement* mission, const std::string& base);
    // 255 matches the features of an entity layer with those of a
    // need-entity layer (CartoOps) into up to three outputs a side.
    static bool ParseDataEntityMatchRelateMission(const MissionElement* mission, const std::string& base);
    // The RefineOps topology arc missions read from their tables: 196
    // revises branches to meet restricting lines at right angles, 205 hooks
    // dangling arcs, 242 removes pseudo nodes.
    static bool ParseTopoArcVerticalResiverMission(const MissionElement* mission, const std::string& base);
    static bool ParseTopoArcHookerMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataRemovePsudoNodeMission(const MissionElement* mission, const std::string& base);
    // The RefineOps road shape missions read from their tables: 215 removes
    // back shapes, 230 small shapes; only road layers are written.
    static bool ParseRoadBackShapeProcessoryMission(const MissionElement* mission, const std::string& base);
    static bool ParseRoadSmallShapeProcessoryMission(const MissionElement* mission, const std::string& base);
    // 289 selects roads by their strokes, 295 thins the roads of dense
    // meshes: both laid out as 215.
    static bool ParseFeatureStrokeSelectorMission(const MissionElement* mission, const std::string& base);
    static bool ParseRoadMeshDensitySelectorMission(const MissionElement* mission, const std::string& base);
    // The RefineOps road and arc missions read from their tables: 249
    // selects parallel canals, 250 links road attributes along the network,
    // 258 builds road strokes over the roads' topology, 288 merges collinear
    // arcs and rebuilds their features.
    static bool ParseParallelCanalSelectorMission(const MissionElement* mission, const std::string& base);
    static bool ParseRoadAttributeLinkerMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataRoadStrokeBuildingMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataColliearArcRemoveMission(const MissionElement* mission, const std::string& base);
    // 292 selects roads by their strokes' place in the network graph
    // (RoadGraphOps); with no layer marked for selection it copies them.
    static bool ParseRoadNetworkHierarchicalSelectorMission(const MissionElement* mission, const std::string& base);
    // 257 links overpass points to the road lines crossing them (mode 1) or
    // restores those crossings (mode 2), editing the lines as staged copies.
    static bool ParseDataOverpassRecognizeMission(const MissionElement* mission, const std::string& base);
    // The polygon and line edit missions read from their tables: 251 groups
    // lines by direction in blocks, 252 merges features of equal attributes
    // into multipart features, 253 merges polygons cut by split lines, 254
    // normalises line directions, 271-281 (see their sources).
    static bool ParseDataPolylineDirGroupMission(const MissionElement* mission, const std::string& base);
    static bool ParseSameAttributeMergeToMultiMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPolygonSplitMergeMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataDirectionNormalizeMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataStoreTrimGridMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataWallLinkBuildingMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPolygonBoundaryReplaceMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPointSplitArcMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataGapPolygonMergeMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataDirPolylineSelectMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPolygonDirRefPolylineMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataCrackContourLinkMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataBoundarySplitRepairMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPointMoveVectorToLineMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataGeometryTransformMission(const MissionElement* mission, const std::string& base);
    // 287 repairs pipe lines at their crossings against their attachments,
    // the repaired attachment polygons written after the pipe layers.
    static bool ParseDataCrossRoadRepairMission(const MissionElement* mission, const std::string& base);
    // The RefineOps skeleton missions read from their tables: 247 splits
    // polygons into wide and thin parts, 290 clips
    // skeleton lines to their polygons, 291 splits polygon branches along
    // lines, 294 extracts the skeleton lines of polygons.
    static bool ParsePolygonNarrowExtractorMission(const MissionElement* mission, const std::string& base);
    // 248 rebuilds river polygons from their skeleton lines (HydroOps).
    static bool ParseDataSkeletonLinesToPolygonMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataSkeletonLineClipRepairMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPolygonBranchSplitMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataSkeletonLineExtractMission(const MissionElement* mission, const std::string& base);
    // 293 extends skeleton lines to their polygons' boundaries, 296 places
    // symbols in polygons.
    static bool ParseDataSkeletonLineExtendRepairMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPolygonExtractSymbolMission(const MissionElement* mission, const std::string& base);
    // Mission 256, read from its table: the holes of polygons filled
    // against check layers (mode 1), or the check features meeting holes
    // written (mode 2).
    static bool ParsePolygonHoleFillerMission(const MissionElement* mission, const std::string& base);
    // Missions 4, 87 and 84, read from their tables: polygons or lines of
    // one layer selected by area and length (listed features kept whole,
    // regions with limits of their own), buildings cut by buffers around
    // road lines, one layer spread over several outputs.
    static bool ParsePolygonSelectMission(const MissionElement* mission, const std::string& base);
    static bool ParsePolygonCutWithLineBufferMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataSplitMission(const MissionElement* mission, const std::string& base);
    // Mission 259, read from its table: points joined by straight lines to
    // the nearest reference line, written with the lines they split.
    static bool ParseDataPointExtendToLineMission(const MissionElement* mission, const std::string& base);
    // Mission 64, read from its table: buildings merged hierarchically into
    // the output, work area by work area of the tool layer or, without one,
    // over the whole layer. Missions 68 and 681 (one body): city blocks from
    // the faces of the road layers, filtered by shape and by the buildings
    // and grass covering them. Mission 82: building necks cut away into the
    // neck output, the buildings without them into the result output.
    static bool ParseBuildingHierarchicalMergeMission(const MissionElement* mission, const std::string& base);
    static bool ParseBlockBuilderMission(const MissionElement* mission, const std::string& base);
    static bool ParseBuildingNeckProcessorMission(const MissionElement* mission, const std::string& base);
    // The polygon splitting missions read from their tables: 180 draws
    // cross lines through polygons, 222 merges split polygons again by a
    // level tree, 224 splits polygons by a grid, 225
    // bridges the gaps between polygons inside constraint polygons, 226
    // copies the polygons sharing their boundary with references.
    static bool ParseDataPolygonCrosslineMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataSplitPolygonMergeMission(const MissionElement* mission, const std::string& base);
    static bool ParsePolygonSplitByGridLineMission(const MissionElement* mission, const std::string& base);
    static bool ParsePolygonBufferBridgerMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPolygonSpiltIdentifyMission(const MissionElement* mission, const std::string& base);
    // The field value missions read from their tables: 214 copies fields
    // into new fields (or makes the outputs empty), 219 rewrites the
    // values of listed fields, 228 writes grades by text patterns, 238
    // recodes a field through a code map, 241 recomputes an angle field in
    // place (staged copies that replace the layers after a successful run),
    // 245 chooses features by a main and a sub field.
    static bool ParseFieldValueCopyMission(const MissionElement* mission, const std::string& base);
    static bool ParseFieldValueFilterMission(const MissionElement* mission, const std::string& base);
    static bool ParseFieldValueGradeMission(const MissionElement* mission, const std::string& base);
    static bool ParseRegionAttributeMatchMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataAngleTransformMission(const MissionElement* mission, const std::string& base);
    static bool ParseMultiFieldValueFilterMission(const MissionElement* mission, const std::string& base);
    // The polygon shape and selection missions read from their tables: 190
    // recognises ring shapes, 191 selects isolated polygons against the
    // layers marked restrict="true", 202 removes the polygon parts along
    // adjacent geometries.
    static bool ParseDataRingShapeIdentifyMission(const MissionElement* mission, const std::string& base);
    static bool ParseIsolatePolygonSelectMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPolygonRemoveByAdjacentMission(const MissionElement* mission, const std::string& base);
    // 237 keeps the polygons of each layer by the sides of their minimum
    // bounding rectangles, read from its table.
    static bool ParsePolygonRecFilterMission(const MissionElement* mission, const std::string& base);
    // The missions relating features to polygons, read from their tables:
    // 193 moves ring start points to points, 204 and 240 write counts and
    // measures into their polygon and statistic layers (staged copies that
    // replace them after a successful run), 246 selects features by polygons.
    static bool ParseChangeLinearRingStartPointMission(const MissionElement* mission, const std::string& base);
    static bool ParsePolygonInnerInfoMission(const MissionElement* mission, const std::string& base);
    static bool ParseGeometrySptialInfoMission(const MissionElement* mission, const std::string& base);
    static bool ParsePolygonInnerSelectMission(const MissionElement* mission, const std::string& base);
    // The arc cleaning and triangulation missions read from their tables:
    // 74 removes broken, island, alone and minor main arcs, 78 builds
    // Delaunay triangles, 79 extends arcs and fits nodes or copies the
    // targets when asked for neither.
    static bool ParseLineSelectNormalMission(const MissionElement* mission, const std::string& base);
    static bool ParseDelaunayTrianglesMission(const MissionElement* mission, const std::string& base);
    static bool ParseLineExtendArcMission(const MissionElement* mission, const std::string& base);
    // 70 repairs the doubtful positions of a set of line layers and writes
    // cleaned layers with error layers beside them.
    static bool ParseTopologySelfPreProcessorMission(const MissionElement* mission, const std::string& base);
    // The road and line missions read from their tables: 0 and 3 thin a
    // road network by road classes, 71 thins rail lines, 90 selects
    // overpass roads, 94 subsidiary lines by their distance to a main line,
    // 95 reverses lines against reference lines.
    static bool ParseRoadNetSimplifyMission(const MissionElement* mission, const std::string& base);
    // 1 thins point groups, keeping the points the road networks and the
    // mission's lists protect.
    static bool ParsePointGroupSimplifyMission(const MissionElement* mission, const std::string& base);
    static bool ParseRailSelectMission(const MissionElement* mission, const std::string& base);
    static bool ParseOverpassRoadSelectMission(const MissionElement* mission, const std::string& base);
    static bool ParseLineSelectWithDistanceMission(const MissionElement* mission, const std::string& base);
    static bool ParseLineReverseMission(const MissionElement* mission, const std::string& base);
    // The road surface and road point missions read from their tables: 57
    // keeps road surfaces and crossings that centre lines run through, 58
    // repairs road outlines, 59 writes the outline lines on road polygons,
    // 61 keeps points around roads.
    static bool ParseRoadSurfaceSimplifyMission(const MissionElement* mission, const std::string& base);
    static bool ParseRoadOutlineRepairMission(const MissionElement* mission, const std::string& base);
    static bool ParseRoadOutlineOnPolygonMission(const MissionElement* mission, const std::string& base);
    static bool ParsePointsAroundRoadSelectionMission(const MissionElement* mission, const std::string& base);
    // 98 makes road faces at the crossings of centre lines inside the
    // source polygons.
    static bool ParseGenerHindRoadFaceMission(const MissionElement* mission, const std::string& base);
    // The polygon group missions read from their tables: 73 merges polygons
    // with tool, district-index and obstacle layers, 80 turns small parts of
    // lakes into the centre lines of their rivers.
    static bool ParsePolygonMergeProcessorMission(const MissionElement* mission, const std::string& base);
    static bool ParsePolygonMusterSplitterExtMission(const MissionElement* mission, const std::string& base);
    // Mission 83 from its table: line and polygon symbols drawn for the
    // features of its source by their attribute values, from a symbol
    // library file and its symbol entries.
    static bool ParseGeneralConfigSymbolMission(const MissionElement* mission, const std::string& base);
    // The centre-line division missions read from their tables: 403
    // divides polygons along their centre lines into wide areas and lines,
    // 404 cuts polygons into segments where their centre lines branch.
    static bool ParsePolygonDivisionMission(const MissionElement* mission, const std::string& base);
    static bool ParsePolygonSegmentMission(const MissionElement* mission, const std::string& base);
    // Mission 401: each input layer element's lines kept by length, or its
    // polygons by area and perimeter, into the output of its position.
    static bool ParseGeometrySimplifyMission(const MissionElement* mission, const std::string& base);
    // The point selection and settlement missions read from their tables:
    // 181 keeps points by a grid, 185 by their buffers, 186 keeps settlements
    // by criteria weights, 227 samples points, 229 keeps settlement points by
    // distance inside their outer polygons.
    static bool ParseDataGridPointSelectorMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPointBufferSelectorMission(const MissionElement* mission, const std::string& base);
    static bool ParseSettlementSelectMission(const MissionElement* mission, const std::string& base);
    static bool ParsePointSampleMission(const MissionElement* mission, const std::string& base);
    static bool ParseSettlementPointSelectionMission(const MissionElement* mission, const std::string& base);
    // The building and residential point missions read from their tables:
    // 207 keeps buildings along skeleton lines, 233 writes building points
    // with their angle, 239 links residential points and lines.
    static bool ParseDataBuildingSelectorMission(const MissionElement* mission, const std::string& base);
    static bool ParsePointHouseAngleCalculateMission(const MissionElement* mission, const std::string& base);
    static bool ParseRespAndReslMergeMission(const MissionElement* mission, const std::string& base);
    // 267 fills road widths from the buildings beside the roads, 268 cuts
    // buildings where roads pass through them.
    static bool ParseDataRoadWidthRefBuildingMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataBuildingSplitRefRoadMission(const MissionElement* mission, const std::string& base);
    // 285 keeps the points whose symbol and label find room, 286 marks the
    // patterns buildings stand in.
    static bool ParseDataPointLabelSelectMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataBuildingPatternRecognizeMission(const MissionElement* mission, const std::string& base);
    // 265 draws aggregate outlines of classified features, 283 links pipe
    // ends to buildings and attachments.
    static bool ParseDataAggregateGeoOutlineMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPipeLinkBuildingMission(const MissionElement* mission, const std::string& base);
    // 270 grades rivers into levels by the widths of their ends.
    static bool ParseDataRiverLevelUniqueValueMission(const MissionElement* mission, const std::string& base);
    // 269 writes beside each source feature the classes of the reference
    // features related to it.
    static bool ParseDataQualitativeMission(const MissionElement* mission, const std::string& base);
    // 264 adjusts the ends of topology arcs onto polygon boundaries, 266
    // groups road lines into parallel strokes, 284 recognises auxiliary
    // roads beside main roads.
    static bool ParseTopoArcEndAdjusterMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPolylineStrokeGroupMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataAuxiRoadRecognizeMission(const MissionElement* mission, const std::string& base);
    // 263 simplifies lines against the polygons and lines around them.
    static bool ParseDataLineSimplifyRefPolygonMission(const MissionElement* mission, const std::string& base);
    // 260 splits residential lines at the polygons they run through; 261
    // makes residential polygons, lines and points consistent with related
    // polygons.
    static bool ParseResLSplitMission(const MissionElement* mission, const std::string& base);
    static bool ParseResStyleConsistencyProcessMission(const MissionElement* mission, const std::string& base);
    // 262 writes the features no other feature comes near; 282 cuts the
    // lines of fusion layers by buffers around the source features.
    static bool ParseDataSpatialIsonateMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataBufferClipFusionMission(const MissionElement* mission, const std::string& base);
    // The contour and height missions read from their tables: 188 and 208
    // write the contours holding feature or VIP points, 198 revises contours
    // at sheet frames, 210 orients points by contours, 218 turns lines
    // downhill by a DEM or a TIN.
    static bool ParseDataFeatureContourPointMission(const MissionElement* mission, const std::string& base);
    static bool ParseContourLineResiverMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataVIPContourPointMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataOrientedRefContourMission(const MissionElement* mission, const std::string& base);
    static bool ParseCacHeightFromDemOrTimMission(const MissionElement* mission, const std::string& base);
    // The point angle missions read from their tables: 179 writes feature
    // points of lines with their angles, 189 point angles from reference
    // polygons, 216 direction lines from angle fields.
    static bool ParseDataFeaturePointMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataPointReferencePolygonOriAngleMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataDirectionLineMission(const MissionElement* mission, const std::string& base);
    // The HydroOps river missions read from their tables: 217 checks river
    // sources, 221 thins redundant rivers and grades their widths, 235 finds
    // isolated rivers.
    static bool ParseDataRiverSourceCheckMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataRiverRedundancyGradualMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataIsolateRiverMission(const MissionElement* mission, const std::string& base);
    // The line direction and shape missions read from their tables: 182
    // turns lines by polygons, 187 revises their angles, 194 stretches them
    // to points, 195 orients them by heights, 232 rotates building lines to
    // roads.
    static bool ParseDataLineDirChangeRefPolyMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataLineStringAngleReviseMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataLineStretchRefPointMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataLineOrientedRefPointMission(const MissionElement* mission, const std::string& base);
    static bool ParseLineRotateMission(const MissionElement* mission, const std::string& base);
    // The double-line missions read from their tables: 183 resamples double
    // lines, 184 turns them into single lines, 220 matches ring pairs by
    // distance, 223 recognises double lines.
    static bool ParseDoubleLineProcessorMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataDoubleLineToSingleMission(const MissionElement* mission, const std::string& base);
    static bool ParseDoubleLinearRingDisMatchMission(const MissionElement* mission, const std::string& base);
    static bool ParseDoubleLineRecognizeToolMission(const MissionElement* mission, const std::string& base);
    // The skeleton-line missions read from their tables: 206 repairs skeleton
    // lines polygon by polygon, 211 samples them, 212 splits them into
    // horizontal and vertical parts, 234 standardises them against their
    // polygons, 236 builds them in rectangles from reference points.
    static bool ParseSkeletonLineRepairToolMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataSkeletonLineSampleMission(const MissionElement* mission, const std::string& base);
    static bool ParseDataSkeletonLineSplitMission(const MissionElement* mission, const std::string& base);
    static bool ParseSkeletonLineStandardizationMission(const MissionElement* mission, const std::string& base);
    static bool ParseSkeletonLineRefPointInRecPolygonMission(const MissionElement* mission, const std::string& base);
};

} // namespace TaskRunner
} // namespace Vel
