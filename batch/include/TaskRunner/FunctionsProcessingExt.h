#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>

namespace Vel {
namespace TaskRunner {

// The mission handlers of ids 100-178. Each reads its mission against its
// table (OperatorMission), opens and creates the stores the plan names, runs
// one operator and answers whether it succeeded; outputs are staged and take
// their place only after a successful run, every store is released before
// the handler returns, and a failure leaves its reason in
// StoreCore::LastError. The class holds no state and is never made.
class FunctionsProcessingExt {
public:
    FunctionsProcessingExt() = delete;

    // Mission 100: the field values of a source layer's features appended
    // to an existing destination layer, changed in a staged copy.
    static bool ParseDataAggregateMission(const MissionElement* mission, const std::string& base);
    // Mission 103: the polygons of several source layers merged by class
    // against tool, district-index and obstacle layers.
    static bool ParsePolygonMergeNewMission(const MissionElement* mission, const std::string& base);
    // Mission 106: the arcs of a shared topology of several layers
    // simplified, and the rebuilt features written after their sources.
    static bool ParseDataTopologySimplifyMission(const MissionElement* mission, const std::string& base);
    // Mission 123: the net polygons of a topology of polygon layers sorted
    // into valid, intersecting, containing, gap and hole polygons and
    // boundary islands, each kind into its own outputs.
    static bool ParseDataTopologyFilter(const MissionElement* mission, const std::string& base);
    // Mission 110: polygons split and aggregated over a topology, once
    // with the layers as named or in MissionWhileNum passes from
    // MissionWhileStartIndex, each pass on the layers of its index; true
    // when a pass succeeded.
    static bool ParsePolygonSplitAggregation(const MissionElement* mission, const std::string& base);
    // One pass of mission 110 (index -1: the plain layer names).
    static bool ParsePolygonSplitAggregation2(const MissionElement* mission, const std::string& base, int index);
    // Mission 122: polygons merged by shrinking and expanding them.
    static bool ParsePolygonShrinkExpandMerge(const MissionElement* mission, const std::string& base);
    // Mission 124: the polygons of the split layers annexed to their
    // neighbours by priority.
    static bool ParsePolygonAnnex(const MissionElement* mission, const std::string& base);
    // Mission 135: the features of several layers split along the seams of
    // an overlay layer, results and errors written after their sources.
    static bool ParseBoundarySplitSeamMission(const MissionElement* mission, const std::string& base);
    // Mission 108: the overpass covers that a line and a polygon topology
    // give around the road junctions within each polygon of the layer to
    // process, into one output.
    static bool ParseOverpassCoverIdentifierMission(const MissionElement* mission, const std::string& base);
    // Mission 112: the arcs of a topology of river lines extended over
    // their gaps and normalised, the rivers rebuilt into result and error
    // layers made after their sources.
    static bool ParseRiverNormalizeMission(const MissionElement* mission, const std::string& base);
    // Mission 115: a road network's junctions normalised, with optional
    // restricting lines, each source's roads rebuilt into the output made
    // after it.
    static bool ParseRoadNetworkNormalizeMission(const MissionElement* mission, const std::string& base);
    // Mission 129: the arcs of a topology shared by several layers
    // smoothed, with per-layer and per-feature exceptions.
    static bool ParseDataTopologySmoothMission(const MissionElement* mission, const std::string& base);
    // Mission 142: jump lines of source lines drawn against restricting
    // layers; without one the sources are copied.
    static bool ParseDataJumpDrawingMission(const MissionElement* mission, const std::string& base);
    // Mission 116: road arcs linked by name, angle and stroke rules and
    // written back with their stroke numbers, with an optional stroke layer
    // and saved topology.
    static bool ParseRoadNetworkProcessorMission(const MissionElement* mission, const std::string& base);
    // Mission 131: the arcs of a topology of several layers classified and
    // the unwanted kinds of the selected layers taken out, the layers
    // rebuilt and the removed arcs written apart.
    static bool ParseTopoArcClassifyMission(const MissionElement* mission, const std::string& base);
    // Mission 133: the arcs of several layers matched across the edge of
    // the match-edge layer, widened by a buffer and by buffer layers.
    static bool ParseTopoArcMatcherMission(const MissionElement* mission, const std::string& base);
    // Mission 139: the lines of line layers smoothed, each source's into
    // the output made after it.
    static bool ParseLineStringSmoothingMission(const MissionElement* mission, const std::string& base);
    // Mission 153: polygons split into their wide and thin parts.
    static bool ParsePolygonWidthSpliterMission(const MissionElement* mission, const std::string& base);
    // Mission 162: the pairs of double lines closed into polygons over a
    // topology of the line layers.
    static bool ParseDataDoublePolylineEntityMission(const MissionElement* mission, const std::string& base);
    // Mission 163: the double lines of polygon entities.
    static bool ParseDataEntityDoublePolylineMission(const MissionElement* mission, const std::string& base);
    // Mission 176: operate lines remade against a topology of standard
    // lines, both written into results made after them.
    static bool ParseDataLineStringRemakeMission(const MissionElement* mission, const std::string& base);
    // Mission 141: the lines of source layers displaced away from one
    // restricting line layer (a copy without one).
    static bool ParsePolylineConflictSolverMission(const MissionElement* mission, const std::string& base);
    // Mission 171: the point symbols of several layers sorted into visible
    // and invisible points.
    static bool ParsePointConflictSolverMission(const MissionElement* mission, const std::string& base);
    // Mission 144: the roads of two or more layers of one topology moved
    // off each other, results and errors after their layers.
    static bool ParseRoadConflictSolverMission(const MissionElement* mission, const std::string& base);
    // Mission 147: boundary lines turned so that each runs on from the end
    // of the one before it, written into the output made after the source.
    static bool ParseBoundaryDirChangeMission(const MissionElement* mission, const std::string& base);
    // Mission 155: the polygons of the source layers cut along the road
    // lines, wide parts, thin parts and uncut polygons each into their own
    // outputs.
    static bool ParsePolygonCutWithLineMission(const MissionElement* mission, const std::string& base);
    // Mission 104: the roads adjusted against the buildings beside them,
    // work area by work area of the tool layer, into the result road layer.
    static bool ParseRoadBuildingAdjusterMission(const MissionElement* mission, const std::string& base);
    // Mission 105: a building layer and its hut layers made free of
    // overlaps into the result building layer and the result hut layers.
    static bool ParsePolygonAdjusterMission(const MissionElement* mission, const std::string& base);
    // Mission 109: the polygons of a land-use layer merged by the class codes
    // of a level tree kept beside the batch library, into the result layer.
    static bool ParseDataLandUseMerge(const MissionElement* mission, const std::string& base);
    // Mission 173: the short roads of small-angle road crossings removed
    // and the network repaired, results and errors after their sources.
    static bool ParseRoadCrossIdenifyDeleterMission(const MissionElement* mission, const std::string& base);
    // Mission 151: boundary lines cut where they cross, the pieces, their
    // end points and the lines left whole each into their own outputs.
    static bool ParseBoundaryCrossClipMission(const MissionElement* mission, const std::string& base);
    // Mission 177: the points of the operate layers moved onto the lines of
    // the standard layers.
    static bool ParseDataPointRemakeMission(const MissionElement* mission, const std::string& base);
    // Mission 148: the points of the source layers moved off the
    // restricting lines and points, every point into the output of its
    // layer.
    static bool ParsePointPolylineConflictSolverMission(const MissionElement* mission, const std::string& base);
    // Mission 178: the point symbols of the source layers moved out of the
    // restricting polygons, every point into the output of its layer.
    static bool ParsePointPolygonConflictSolverMission(const MissionElement* mission, const std::string& base);
    // Mission 107: the polygons of subject layers intersected, differenced,
    // united or exclusive-ored with clip layers, or offset, on Clipper.
    static bool ParseDataPolygonOperatorMission(const MissionElement* mission, const std::string& base);
    // Mission 130: the same operations on GEOS, with GEOS buffer styles.
    static bool ParseDataPolygonOperatorGeosMission(const MissionElement* mission, const std::string& base);
    // Mission 145: a polygon mosaic of source layers and mosaic layers
    // through a topology, or a copy of the sources without mosaic layers.
    static bool ParseDataPolygonMosaic(const MissionElement* mission, const std::string& base);
    // Mission 157: the features of source layers whose field values lie
    // inside (or outside) a range or a list of values.
    static bool ParseDataAttributeCheckMission(const MissionElement* mission, const std::string& base);
    // Mission 165: the features of supplement layers that the source layers
    // lack written into one result layer.
    static bool ParseDataSupplementMission(const MissionElement* mission, const std::string& base);
    // Mission 128: the polygons of the layers marked select kept or dropped
    // by their neighbours, size and shape over one topology.
    static bool ParseDataPolygonNeighborStatistics(const MissionElement* mission, const std::string& base);
    // Mission 132: source layers trimmed to a clip region (clip layer, clip
    // envelope, clip-window extents), one target per clip feature or per
    // grid cell, the rest into no-clip layers.
    static bool ParseDataStoreTrimMission(const MissionElement* mission, const std::string& base);
    // Mission 134: the features of source layers matched against the
    // features of one tool layer by a spatial relation.
    static bool ParseDataOverlayStaticsMission(const MissionElement* mission, const std::string& base);
    // Mission 152: the features of a first layer related to second layers
    // by an entity operation within a buffer distance.
    static bool ParseDataEntityOperatorMission(const MissionElement* mission, const std::string& base);
    // Mission 166: the nodes where the arcs of several layers meet, written
    // as points.
    static bool ParseDataIntersectionNodeMission(const MissionElement* mission, const std::string& base);
    // Mission 136: the features of source layers split into the parts
    // outside and inside a buffer of the clip layers' features.
    static bool ParseDataBufferClip(const MissionElement* mission, const std::string& base);
    // Mission 137: the features of source layers clipped by (or, without
    // IsClip, selected whole by) the clip layers.
    static bool ParseDataOverlayClipMission(const MissionElement* mission, const std::string& base);
    // Mission 140: point, line and polygon layers merged into polygons by
    // buffering and overlaying them, against tool, district-index and
    // obstacle layers.
    static bool ParseElementClusterMergeMission(const MissionElement* mission, const std::string& base);
    // Mission 160: the polygons of source layers sorted into wide and thin
    // parts, with line layers helping to tell them apart.
    static bool ParseDataPolygonScatterSelMission(const MissionElement* mission, const std::string& base);
    // Mission 113: the skeleton (centre) lines of a layer of river polygons.
    static bool ParseRiverPolygonSkeletonLinerMission(const MissionElement* mission, const std::string& base);
    // Mission 114: the river lines of a layer ordered into a hierarchy and
    // written as river entities.
    static bool ParseRiverHierarchyMission(const MissionElement* mission, const std::string& base);
    // Mission 117: the roads of a network selected by their strokes, rates
    // and lengths, each source into the output made after it; with no layer
    // marked for selection each source is copied.
    static bool ParseRoadNetworkSelectMission(const MissionElement* mission, const std::string& base);
    // Mission 118: nearby points aggregated into representative points.
    static bool ParsePointAggregationMission(const MissionElement* mission, const std::string& base);
    // Mission 125: branch rivers segmented from narrow-river, wide-river and
    // river-line layers.
    static bool ParseBranchRiverSegmentMission(const MissionElement* mission, const std::string& base);
    // Mission 126: the extremum contours of a contour layer, with the
    // simplified and boundary strokes when their outputs are given.
    static bool ParseContourExtremeMission(const MissionElement* mission, const std::string& base);
    // Mission 127: the extreme points of roads from a road-line layer and a
    // point layer.
    static bool ParseRoadExtremePointMission(const MissionElement* mission, const std::string& base);
    // Mission 156: the dangling roads of the line layers deleted against
    // reference points; without a point layer the lines are copied.
    static bool ParseDeleteSuspendRoadMission(const MissionElement* mission, const std::string& base);
    // Mission 158: road lines broken at overpasses, with per-layer break
    // flags and road widths.
    static bool ParseBreakOverpassRoadMission(const MissionElement* mission, const std::string& base);
    // Mission 161: road bridges selected by length, area and a selection
    // of the split layers, one result per input.
    static bool ParseRoadBridgeSelectionMission(const MissionElement* mission, const std::string& base);
    // Mission 164: road centre lines absorbed into the road polygons.
    static bool ParseRoadCentreLineAbsorbMission(const MissionElement* mission, const std::string& base);
    // Mission 168: exit and entry points of one name merged.
    static bool ParseExitEntryMergeMission(const MissionElement* mission, const std::string& base);
    // Mission 169: bridges selected against the road layers.
    static bool ParseBridgeSelectMission(const MissionElement* mission, const std::string& base);
    // Mission 138: the rivers of one or more line layers graded into levels
    // over one topology, with their estuary points and removed rivers.
    static bool ParseDataRiverLevelyMission(const MissionElement* mission, const std::string& base);
    // Mission 146: the code attribute of river lines revised from the river
    // polygons they lie in.
    static bool ParseRiverAttributeReviseMission(const MissionElement* mission, const std::string& base);
    // Mission 170: rivers selected against restricting polygon layers, or
    // copied when there is nothing to select against.
    static bool ParseDataRiverSelectByPolygonMission(const MissionElement* mission, const std::string& base);
    // Mission 102: fields of several layers deleted, inserted or renamed
    // in place, one mode a run.
    static bool ParseFieldModifyMission(const MissionElement* mission, const std::string& base);
    // Mission 120: the values of a layer's fields replaced in place by
    // value tables.
    static bool ParseAttributeValueMapMission(const MissionElement* mission, const std::string& base);
    // Mission 121: the listed layers that hold no feature removed.
    static bool ParseDeleteShpFileNewMission(const MissionElement* mission, const std::string& base);
    // Mission 149: random whole numbers of a range written into a field of
    // a layer, in place.
    static bool ParseDataRandomFieldValue(const MissionElement* mission, const std::string& base);
    // Mission 172: the source layers copied into their outputs with one
    // field's texts edited.
    static bool ParseFieldFeatureChangeMission(const MissionElement* mission, const std::string& base);
    // Mission 174: the levels of a field regrouped into fewer levels.
    static bool ParseSimplifyLevelMission(const MissionElement* mission, const std::string& base);
    // Mission 101: the points of a point layer pushed off the features of a
    // reference layer, into one output.
    static bool ParseMovePointMission(const MissionElement* mission, const std::string& base);
    // Mission 111: the polygons that hold a symbol of a size, or the symbol
    // points in them, each source's into its outputs.
    static bool ParseSymbolPolygonSelectionMission(const MissionElement* mission, const std::string& base);
    // Mission 119: the pole points of a power-line layer with their angles.
    static bool ParsePowerLineAngleGenerateMission(const MissionElement* mission, const std::string& base);
    // Mission 154: sample points along the lines of one or more layers.
    static bool ParseDataSamplePointMission(const MissionElement* mission, const std::string& base);
    // Mission 159: the corners of the features of several layers squared
    // over one topology, each source's into the output made after it.
    static bool ParseDataTopologyRectangularityMission(const MissionElement* mission, const std::string& base);
    // Mission 167: the named lines of source layers linked along the
    // outlines of the target polygons, into one output.
    static bool ParseDataPolygonLineFindMission(const MissionElement* mission, const std::string& base);
    // Mission 175: the line pieces of several layers linked through their
    // pseudo nodes, each source's into the line output made after it.
    static bool ParseDataTopologyLinkLineMission(const MissionElement* mission, const std::string& base);
    // Mission 150: the data and mission files of a city made of counties.
    static bool ParseCityMergeRunnerMission(const MissionElement* mission, const std::string& base);
};

} // namespace TaskRunner
} // namespace Vel
