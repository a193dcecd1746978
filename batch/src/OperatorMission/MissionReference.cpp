#include <TaskRunner/OperatorMission/MissionReference.h>

#include <TaskRunner/MissionDispatch.h>

#include "../MissionHandlerRegistry.h"
#include "MissionTables.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr const char* kAtParameter = "children of `ParaIn/Parameter`";
constexpr const char* kAtParaIn = "children of `ParaIn`";

const MissionDescription kReferenceDescriptions[] = {
    {0, "roads", "road network thinned by road classes",
        "Reads the road layers of `ParaIn/Layers` into one topology and thins those marked `simplify=\"true\"` by "
        "the road classes switched on with `ignore=\"false\"` (isolated, dangling, back-bone and island roads), "
        "keeping the roads of the `ParaIn/POILayers` points and, with `DiffrenctRegion`, one record per region; "
        "with as many `ParaOut` children as layers every layer is written, otherwise only the simplify layers.",
        "children of `ParaIn`; the three tolerances: attributes of `ParaIn/Layers`"},
    {1, "roads", "point groups thinned, points near roads and listed features kept",
        "Thins the points of layer k of `ParaIn/Layers` into child k of `ParaOut` by the layer's `deletePercent` "
        "(with `MaxLength`, the longest distance within one group) or, with `DiffrenctRegion`, region by region; "
        "with `NotDeleteFeatures/RoadLimit` the points within its buffers of its road layers are left to the "
        "point-group thinning along the roads, and the features its `FID` and `SQL` children list per `layerID` "
        "are written back.",
        kAtParaIn},
    {3, "roads", "road network thinned by road classes",
        "Mission 0 under its second id: the same settings and outputs.",
        "children of `ParaIn`; the three tolerances: attributes of `ParaIn/Layers`"},
    {5, "contours", "contour selection by interval",
        "Keeps the contours whose height lies in a range and on an interval counted from a datum; the first "
        "`ParaIn/FilePath` is the contour layer, the first `ParaOut/FilePath` the output.",
        kAtParaIn},
    {6, "roads", "line simplification",
        "Simplifies every line of input i into output i by the chosen method and tolerance, keeping the attributes; "
        "a line that simplifies to nothing is left out and logged.",
        kAtParaIn},
    {7, "land use", "polygon simplification",
        "Simplifies every polygon outline and hole of input i into output i, as mission 6 does for lines; "
        "method 5 removes small bends over a triangulation of each ring.",
        kAtParaIn},
    {9, "land use", "polygon aggregation in place",
        "Writes into `WriteField` of every polygon of input i the group of polygons within `Torlerence` of each "
        "other; the input is replaced only when the edit succeeded.",
        "children of `Mission`"},
    {11, "stores", "selection by SQL and part count",
        "Copies the features of input i that meet `SQL` (and, with `GeometryMultiPart`, have more than one part or "
        "one only) into output i.",
        kAtParaIn},
    {12, "stores", "selection by geometry filter",
        "Copies the features of input i that stand in the `Method` relation to the regions of `GeometryFilter` "
        "into output i.",
        kAtParaIn},
    {13, "stores", "selection by SQL and spatial search",
        "Copies the features of input i that meet `SQL`, joined with or narrowed to those the `SpatialSearch` finds, "
        "into output i.",
        kAtParaIn},
    {14, "stores", "selection by buffers around other layers",
        "Copies the features of input i within the distance of the features of each `BufferFilePath` layer into "
        "output i, each once.",
        kAtParaIn},
    {15, "stores", "selection by field value",
        "Copies the features of input i whose `Field` stands to `SplitValue` as `Mark` says (or, without "
        "`SplitValueMode`, holds no value) into output i.",
        kAtParaIn},
    {16, "topology", "planar topology build and export",
        "Builds a planar topology (lines split where they cross, nodes, arcs and, when asked, polygons) from every "
        "layer of `ParaIn/Layers` and writes it as the layers `<name>_node_vel`, `_arc_vel`, `_netPolygon_vel` and "
        "`_islandPolygon_vel`.",
        kAtParameter},
    {17, "roads", "line linking at nodes",
        "Joins the lines of input i that meet end to end (within `Torlerence`, and with equal `Field` values when "
        "fields are given) into output i.",
        kAtParaIn},
    {18, "topology", "lines split at topology nodes",
        "Splits the lines of every layer of the first `ParaIn/Layers` element that opens where they meet and "
        "cross, into one output: the first child of `ParaOut`, made after the first of those layers.",
        "none"},
    {23, "layers", "grids, graticules and offset split lines",
        "Over the extent of the layers of the first `ParaIn/Layers` element (or `BoundingBox` grown by "
        "`BufferDistance`): with `Mode` false a grid of `horize` by `vertical` cells written to the first child "
        "of `ParaOut`; with `Mode` true and a `GridIncrement`, lines aligned to `OriginPoint` written into a "
        "new line layer there; with `Mode` true and no increment, a graticule mesh.",
        kAtParaIn},
    {19, "topology", "linking along a topology",
        "Links the features of input i along the topology read from the layers of `TopoFilePath` (polygons, "
        "polygons by interior points, or the lines of one layer) into output i.",
        kAtParaIn},
    {20, "stores", "geometry conversion",
        "Converts the geometries of input i by `Method` (lines and polygons, single parts, points, hulls, boxes) "
        "into output i, with their attributes.",
        kAtParaIn},
    {21, "land use", "skeleton lines and interior points",
        "Writes the skeleton lines or interior points of the polygons of input i by `Method` into output i.",
        kAtParaIn},
    {25, "stores", "measures into fields in place",
        "Writes length, area, width, box sides, largest width or point count of every feature of input i into the "
        "fields `Paras` names; the input is replaced only when the edit succeeded.",
        kAtParaIn},
    {26, "stores", "orientation against a line layer in place",
        "Writes into `writeField` of every feature of input i the direction of the `LineFilePath` line nearest "
        "to it; the input is replaced only when the edit succeeded.",
        kAtParaIn},
    {27, "stores", "polygon counts in place",
        "Writes into `writeField` of every feature of input i the number of `PolygonFilePath` polygons it contains "
        "or meets; the input is replaced only when the edit succeeded.",
        kAtParaIn},
    {28, "stores", "field arithmetic and text edits in place",
        "Computes fields from fields and constants, or edits the texts of a field (plain or by regular expression), "
        "in input i; the input is replaced only when the edit succeeded.",
        kAtParaIn},
    {30, "stores", "merge a second layer into the input",
        "Appends the features of `FilePath2` (those of its `SQL`) to input i, made after `FilePath2` when it is not "
        "there yet; the input is replaced only when the merge succeeded.",
        kAtParaIn},
    {31, "stores", "layers split by field values",
        "Splits each layer element of `ParaIn` (of `Mission` without one) into one new layer per value of its "
        "`field` attribute, or per combination of several fields' values, beside it; the mission succeeds when "
        "every split that ran did, and fails naming the cause when no layer was split.",
        "attributes of each layer element"},
    {32, "stores", "delete stores",
        "Deletes the shapefile sets or database layers its layer elements name; a store that is not there is "
        "logged and is no error.",
        "children of `Mission`"},
    {33, "land use", "district merge",
        "Merges the polygons of input i that share a `MergeField` value into one polygon each, into output i.",
        kAtParaIn},
    {34, "stores", "spatial statistics into a target layer",
        "Writes into `TargetFlagField` of the `FilePathTarget` features the `OpratorFlagField` values of the "
        "features of input i they meet; the target is replaced only when the statistics succeeded.",
        kAtParaIn},
    {35, "land use", "polygon aggregation by class in place",
        "Writes into `RegionFlagField` of every polygon of input i its group within its `ClassField` class; the "
        "input is replaced only when the edit succeeded.",
        kAtParaIn},
    {36, "land use", "polygon merge",
        "Copies input i into output i, merging overlapping polygons into the largest of them until none overlap.",
        kAtParaIn},
    {37, "land use", "polygon merge by class",
        "Merges the polygons of each `ClassField` class of input i into one feature of output i.",
        kAtParaIn},
    {38, "land use", "polygons without their islands",
        "Writes the polygons of input i without their holes into output i, and the holes as polygons into "
        "`ParaOut/FilePathIsland` when it is given.",
        "children of `ParaIn`; `FilePathIsland`: child of `ParaOut`"},
    {39, "stores", "buffers",
        "Writes the buffer polygon of each selected feature of input i at `Distance` into output i.",
        kAtParaIn},
    {40, "stores", "rename stores",
        "Renames shapefile sets or database layers: each `Name` child of `Mission` renames its first attribute's "
        "value to its second; `Group` holds further `Name` and `Group` elements.",
        "children of `Mission`"},
    {44, "land use", "polygons from lines",
        "Builds the polygons that the selected lines of input i enclose into output i.",
        kAtParaIn},
    {41, "stores", "layers merged into one",
        "Merges every layer of the first `ParaIn/Layers` element that opens, all of one geometry type, into the "
        "first child of `ParaOut`, made after the first of them: points are appended layer by layer, lines and "
        "polygons joined across the layers' edges by edge matching.",
        kAtParaIn},
    {301, "stores", "layers or a numbered series merged into one",
        "Merges into the first `ParaOut/FilePath`, made after the first layer that opens: with `MissionWhileNum` "
        "above 0, the layers of the first `ParaIn/FilePath` (else `DataSource`) with the indexes 0 to the count "
        "less 1 appended to its name; otherwise that element and every one after it, each restricted by its "
        "attribute `SQL` and leaving out features another already gave with `deleteDuplicate=\"true\"`.",
        kAtParaIn},
    {42, "stores", "folders of shapefiles imported",
        "Gathers the shapefiles of the folders `ParaIn/Folders` names into the folder of the first child of "
        "`ParaOut`: from one folder every file merged into one named after the first; from several, the files of "
        "one name (ignoring case) merged into that name, copied when only one folder holds it.",
        kAtParaIn},
    {43, "stores", "random points inside given polygons",
        "Writes `randomCount` random points inside each polygon a child of `ParaIn` gives (a box from `minx`, "
        "`miny`, `maxx` and `maxy`, else a ring of \"x y\" pairs) into a new point layer, the first child of "
        "`ParaOut` (a SQLite layer when its path ends in \".sqlite\", in any case of letters); the mission "
        "succeeds when every polygon's points were written.",
        "attribute `randomCount` of each child of `ParaIn`"},
    {45, "stores", "schema trimmed in place",
        "Removes from every layer element under `Mission` the fields no feature gives a value (the last field "
        "stays); each layer is replaced only when its trim succeeded, and the mission succeeds when every layer's "
        "did.",
        "none besides the mission's `id`"},
    {46, "stores", "feature-id field in place",
        "Gives every layer element under `Mission` the Int32 field \"f_uid\" holding each feature's id; each layer "
        "is replaced only when its edit succeeded, and the mission succeeds when every layer's did.",
        "none besides the mission's `id`"},
    {47, "overlay", "layer intersection",
        "Writes the pieces of the `SrcFilePath` features inside the `ToolFilePath` features into the first child "
        "of `ParaOut`, made after the source as points (`GeometryType` 1), polygons (4) or lines (any other); an "
        "output that names the source replaces it once written.",
        kAtParaIn},
    {48, "land use", "polygon merge",
        "The merge of mission 36: input i into output i, overlapping polygons merged.",
        kAtParaIn},
    {51, "stores", "flags by spatial relation in place",
        "Writes `BaseFlagContent` into `FlagField` of the `TargetFilePath` features that stand in the `Method` "
        "relation to an `OperatorFilePath` feature; the target is replaced only when the flagging succeeded.",
        kAtParaIn},
    {52, "stores", "flags within a tolerance in place",
        "Writes `FlagString` into the existing `FlagField` of the `TargetFilePath` features that lie within "
        "`Tolerance` of an `OperatorFilePath` geometry; the target is replaced only when the flagging succeeded.",
        kAtParaIn},
    {53, "stores", "attributes from a related layer in place",
        "Gives the features of input i the attributes of the related layer's features they meet; the input is "
        "replaced only when the edit succeeded.",
        kAtParaIn},
    {54, "stores", "spatial statistics in place",
        "Writes into `FlagField` of the features of input i the statistics of the operator layer's features they "
        "meet; the input is replaced only when the edit succeeded.",
        kAtParaIn},
    {55, "buildings", "building outlines by class",
        "Merges the buildings of each class of the `Field` values into one right-angled outline, written with the "
        "attributes of the class's largest building.",
        "`Field`: child of `ParaIn`; the others: children of `ParaIn/Parameter`"},
    {56, "land use", "polygon merge by class",
        "Merges the polygons of every class across the narrow gaps between them into one polygon with the "
        "attributes of the largest.",
        "`Field`: child of `ParaIn`; the others: children of `ParaIn/Parameter`"},
    {62, "buildings", "building simplification",
        "Squares and simplifies building outlines: edges, steps and notches shorter than `ResultScale` x `Epsilon` "
        "go; a building whose result would be invalid keeps its source outline.",
        kAtParameter},
    {63, "stores", "entities named in place",
        "Writes entity names (`EntityCodeValue` followed by a number) into `TargetEntityField` of the target "
        "features that overlap the operator features: the layers are the `FilePath` (else `DataSource`) children "
        "of `ParaIn/Target` and `ParaIn/Operator`, each with its own `SelectionFeatures` (`FID` ids, `SQL`); the "
        "target is replaced only when the naming succeeded.",
        kAtParameter},
    {66, "stores", "entities related in place",
        "Relates the features of the `ParaIn/Entity` layer to those of the `ParaIn/NeedEntity` layer and writes "
        "into the need-entity layer, in place: each related feature's entity id into the need-entity `FlagField`, "
        "and the entity `Fields` values into the need-entity `Fields` when both lists have one length. Each role "
        "holds its layer (`FilePath`, else `DataSource`) and its own `SelectionFeatures`; the entity role also "
        "`Buffer`.",
        "children of `ParaIn/Parameter`; `Buffer`, `FlagField`, `SelectionFeatures` and `Fields`: children of their "
        "role"},
    {57, "roads", "road surfaces kept where centre lines run through them",
        "Keeps the polygons of the `RoadSurfaceData` and `RoadCrossingData` layers that the lines of the "
        "`RoadCenterLineData` layers run through; child k of the `ParaOut/Layers` element of a role takes layer k "
        "of that role (a later element of a role replaces an earlier one, a layer that does not open writes nothing).",
        "none"},
    {58, "roads", "road outlines repaired from road polygons",
        "Rebuilds the road outlines from the `RoadPolygonData` polygons (a layer element whose first attribute reads "
        "`false` only shapes the topology) and the `RoadOutlineData` lines, writing them into the first child of "
        "`ParaOut`, made after the first outline layer or, without outline layers, as lines after the first polygon "
        "layer.",
        "none"},
    {59, "roads", "outline lines lying on road polygons",
        "Writes the lines of each `RoadOutlineData` layer that lie on a `RoadPolygonData` polygon into child k of "
        "the first `ParaOut/Layers` element, made after outline layer k.",
        "none"},
    {61, "roads", "points kept around roads",
        "Reads the road layers of `ParaIn/Layers` into one topology and keeps, of the points of `ParaIn/FilePath` "
        "(else `ParaIn/DataSource`), as many inside road meshes, at dangling roads and outside as the counts and "
        "percentages ask, writing them into the first child of `ParaOut`; `ParaIn/Parameter` is required.",
        kAtParameter},
    {98, "roads", "road faces at crossings inside source polygons",
        "Reads the polygons of the first `ParaIn/FilePath` and the centre lines of the first "
        "`ParaIn/CentreLineFilePath` into one topology and writes, at every crossing of four centre-line arms "
        "inside a polygon, a road face with that polygon's fields into the first `ParaOut/FilePath`.",
        kAtParameter},
    {71, "roads", "rail lines thinned",
        "Reads the rail layers of `ParaIn/Layers` into one topology, removes short isolated pieces and spurs, the "
        "shorter of close parallel tracks, crossovers and sidings, and writes the survivors of every layer into the "
        "first child of `ParaOut`, made after the first rail layer that opened.",
        kAtParameter},
    {74, "topology", "broken, island, alone and minor main arcs removed",
        "Reads the `TargetDataStore` and `ReferenceDataStore` layers into one line topology, removes the dangling, "
        "looped, isolated and closed arcs up to their lengths and the main arcs without continuation or bounding "
        "small net polygons, then the arcs left dangling by that; target k is written into child k of the first "
        "`ParaOut` element.",
        "`fuzzyTor`, `intersectTor`, `redundancyVertexTor` and `deletePsudoNode`: attributes of "
        "`ParaIn/Parameter`; the others: its children and those of `ParaIn/Parameter/HigherParameter`"},
    {70, "topology", "topology pre-processed with error layers",
        "Reads the line layers of `ParaIn/Layers` into one topology, repairs the doubtful positions between arcs "
        "(small angles and tiny gaps first) or, with `IsSelfProcess`, of each arc against itself, and writes layer "
        "k into child k of the `ParaOut` group noted `DstDataStores`, the positions left over into child k of the "
        "group noted `DstErrorDataStores`.",
        "children of `ParaIn/Parameter`, which may be left out"},
    {78, "topology", "Delaunay triangles",
        "Triangulates the features of the `ParaIn/Layers` layers and writes the triangles, their vertices or their "
        "edges into the first child of the first `ParaOut` element, made after the first layer that opened; every "
        "child of `ParaIn/Torlerences` is one number of the tolerance list (density scale, density threshold, "
        "collinear angle).",
        "children of `ParaIn/Options`, which must be present with `ParaIn/Torlerences`"},
    {79, "topology", "arcs extended and nodes fitted",
        "Reads the `ParaIn/Layers` layers (with the `ParaIn/RefLayers` layers, never extended) into one line "
        "topology, extends dangling arcs by `ArcExtend` and fits nodes within `NodeFitting`; with neither above 0 "
        "each target is copied; target k is written into child k of the first `ParaOut` element.",
        "`fuzzyTor`, `intersectTor` and `redundancyVertexTor`: attributes of `ParaIn/Parameter`, which must be "
        "present; the others: its children"},
    {90, "roads", "overpass roads selected",
        "Reads the overpass, main, auxiliary and other road layers into one topology, thins short loops, isolated "
        "arcs and dangles, short overpass chains and main roads beside others, and writes each group back into the "
        "outputs of its note; the overpass and main groups need as many outputs as layers.",
        "`fuzzyTor`, `intersectTor`, `redundancyVertexTor` and `deletePsudoNode`: attributes of "
        "`ParaIn/Parameter`; the others: its children; a setting left out is not set"},
    {92, "stores", "key values repeated across layers reported",
        "Lists every value of the key fields (each layer element's `field` attribute) of the layers of the first "
        "`ParaIn/Layers` element with the layers holding it, one line `value: layer, layer` for each held by two "
        "or more (by one too with `DealNotSame`), into the text file the first child of `ParaOut` names and on "
        "standard output; with `DealSame` the values are rewritten in their layers with their flag texts.",
        kAtParameter},
    {94, "roads", "subsidiary lines cut back beside a main line",
        "Cuts the lines of each `ParaIn/Layers` layer back where they run within `DistanceThreshold` of the main "
        "line layer (the first `ParaIn/FilePath`); output k, made with the main line's fields, takes layer k.",
        kAtParameter},
    {95, "roads", "lines reversed against reference lines",
        "Turns the lines of the first `ParaIn/FilePath` layer that have a `ParaIn/Layers` reference line within "
        "`MaxDistance` so that it lies on their left (or right) and writes them into the first child of `ParaOut`.",
        kAtParameter},
    {88, "roads", "one feature per class of a field's values",
        "Keeps, per value of `Field`, the first feature or, with `BufferDis` above 0, the features no nearer than "
        "that to one kept before in x and y.",
        kAtParaIn},
    {96, "contours", "short-contour deletion",
        "Keeps each line part at least `LineLength` long whose ends lie at least `NodeDistance` apart, as a feature "
        "of its own with its contour's attributes.",
        kAtParameter},
    {65, "buildings", "building outlines pre-processed",
        "Copies the buildings into the output and cleans them there by the passes whose flags are set: nearly "
        "collinear vertices, vertices too close together, tiny holes and narrow gaps.",
        kAtParameter},
    {143, "buildings", "polygon outlines repaired by right-angle rules",
        "Writes every polygon with its rings repaired by the right-angle shape rules of the building simplifier, "
        "the area and length limits read at `Scale`, with the source attributes; without `Parameter` the mission "
        "fails.",
        kAtParameter},
    {72, "symbols", "flag poles thinned by cluster",
        "Copies into the output, of each cluster of points joined by steps at most `DisBetweenFlagPole` long, the "
        "share `SelectPercentage` that the flag-pole extraction keeps.",
        kAtParameter},
    {85, "land use", "geometries normalised",
        "Copies every feature into the output with its geometry cleaned by the steps of the bit sum "
        "`GeometryNormalizeType` (redundant vertices, degenerate rings, holes by area or shape, ring orientation, "
        "spines); without `Parameter` the mission fails.",
        kAtParameter},
    {93, "land use", "polygon outlines repaired",
        "Writes every polygon with its rings cleaned by the line-repair limits given (near points, smooth corners, "
        "U and V bends, acute corners, arcs, right-angle steps) and the source attributes; without `Parameter` the "
        "mission fails.",
        kAtParameter},
    {4, "land use", "polygons or lines selected by size",
        "Writes the polygons (or lines) of the first `FilePath` that reach `LimitArea` and `LimitLength` into the "
        "output; the features `NotDeleteFeatures` lists are copied whole first, and each `DiffrenctRegion` polygon "
        "(or region layer feature) selects inside it by limits of its own. A layer of points fails the mission.",
        kAtParaIn},
    {87, "buildings", "buildings cut by road buffers",
        "Cuts the `srsDataStore` buildings by buffers around the `obstacleDataStore` roads (each road layer's own "
        "`bufferWidth`, else `BufferWidth`) into the first child of `ParaOut`; mode 2 writes one output per road "
        "layer instead.",
        kAtParameter},
    {84, "stores", "one layer split into several",
        "Spreads the features of the first `FilePath` over the outputs from the first `ParaOut/FilePath` on: by "
        "count in reading order (`SplitMethod` 1) or by halves and quadrants of the layer's extent (2, 4, 8 or 16 "
        "outputs).",
        kAtParameter},
    {60, "buildings", "buildings selected by area and floors, close ones merged",
        "Selects the buildings whose `AreaField` value reaches `AreaTolerance` and (or, without `IsAnd`) whose "
        "`FloorField` value reaches `FloorTolerance`, every building without either field, and writes them into the "
        "output with the close ones merged.",
        kAtParameter},
    {402, "land use", "polygons and islands selected by size and shape",
        "Writes the polygons of the input that pass the `Parameter/Polygon` limits, with the holes that pass the "
        "`Parameter/Island` limits, into the output; the filter layers of `RistrictData/GeometryFilter` restrict "
        "where the limits apply. Without `Parameter` the mission fails.",
        kAtParaIn},
    {86, "land use", "self-intersecting polygons repaired",
        "Writes every polygon of the input repaired where its rings cross or touch themselves, with tiny rings "
        "below `SmallRingRate` or `SmallRingArea` dropped; without `Parameter` the mission fails.",
        kAtParameter},
    {97, "land use", "polygons buffered",
        "Writes each polygon (each member of a multipolygon) grown by `LimitWidth` (shrunk when negative) with "
        "corners of `JoinStyle`, as a feature without attributes; without `Parameter` the mission fails.",
        kAtParameter},
    {99, "land use", "interior points with their direction",
        "Writes one point inside each polygon with the polygon's attributes and its direction there in "
        "`AngleField`; without `Parameter` the mission fails.",
        kAtParameter},
    {100, "land use", "field values carried into a destination",
        "Appends the features of `SrcFilePath` to the existing `DstFilePath` layer, each `Field` pair's source "
        "value in its destination field; with `PrimaryField` only features whose key the destination lacks. The "
        "destination is changed in a staged copy that replaces it after success.",
        "`SrcFilePath`, `DstFilePath`: children of `ParaIn`; `PrimaryField`, `Field` (and every element after the "
        "first `Field`), each with `srcField` and `dstField` attributes: children of `ParaIn/Parameter`"},
    {104, "roads", "roads adjusted against buildings",
        "Adjusts the roads of the `roadDataStore` layer against the buildings of the `buildDataStore` layer, one "
        "work area of the `toolDataStore` layer at a time, into the last `ParaOut` child noted `ResRoadLayer` (made "
        "after the road layer); all three layers are needed, and the run's result is the mission's.",
        "layers: children of `ParaIn` by their `note`, a role named twice counting with its last layer; settings: "
        "children of `ParaIn/Parameter`, which must be present"},
    {105, "buildings", "buildings and huts freed of overlaps",
        "Adjusts the buildings of the `buildingLayer` layer and the huts of every `hutLayer` layer against each "
        "other into the last `ParaOut` child noted `buildingLayer` and the k-th `ParaOut` child noted `hutLayer` "
        "for the k-th hut layer; a missing building layer, hut element or result building layer fails the mission "
        "before anything is made, and the run's result is the mission's.",
        "layers: children of `ParaIn` and `ParaOut` by their `note`; settings: children of `ParaIn/Parameter`, "
        "which must be present"},
    {109, "land use", "land use merged by its class tree",
        "Merges the polygons of the `srsDataStore` layer by the class codes of their `PropertyFieldName` field, "
        "as the level tree of the `TreeFile` child allows, into the last `ParaOut` child noted `dstDataStore`; the "
        "tree file is the `TreeFile` text read in the `leveltrees/` folder beside the batch library (not the "
        "mission's folder), and a file that is no level tree fails the mission. With bit 32 of `MergeMode`, a "
        "written `RefScale` and `Scale` below it the layer is copied unmerged. The `MergeIDInfoFieldName` and "
        "`SrsIDInfoFieldName` text fields are added to the result when it lacks them; `LevelAreaEpsilon` children "
        "of `MergeAreaEpsilon` (square map millimetres) and `LevelAreaRatioRange` children of `AreaRatioRange` "
        "set a value for each class code of their `note` list, and each `FirstMergeMap` child of "
        "`FirstMergeNeighborAttribute` the neighbour classes of its `note` list for the class of its text.",
        "layers and the tree file: children of `ParaIn` and `ParaOut` by their `note`, a layer named twice counting "
        "with its last; settings: children of `ParaIn/Parameter`, the values of `MergeAreaEpsilon` and "
        "`AreaRatioRange` in their `value` attributes"},
    {103, "land use", "polygon merge by class",
        "Merges the polygons of the `srsDataStore` layers that share their `classField` value and lie within "
        "`BufferDis` of each other, never across an `obstacleDataStore` layer, within the regions of the "
        "`toolDataStore` and `districtIndexDataStore` layers; the k-th child of `ParaOut` takes the k-th source's "
        "results.",
        "layers: children of `ParaIn` by their `note`, each source with its `classField` attribute; settings: "
        "children of `ParaIn/Parameter`, which must be present"},
    {106, "topology", "topology simplification",
        "Simplifies the arcs of one planar topology of every source layer, so that shared boundaries stay shared, "
        "and writes each source's rebuilt features into the output made after it; per layer, `epsilon` (map "
        "millimetres), `note` (`commonNoSimplify`, `commonSimplify`, `correctRiver`), `noSimplifySQL`, `rectSQL`, "
        "`selfCorrectSQL` and `simplifyType` attributes refine it.",
        kAtParameter},
    {123, "topology", "topology filter",
        "Builds a planar topology of the polygon layers and sorts its faces into valid, intersecting, containing, "
        "gap and hole polygons and boundary islands, each kind written into the outputs of its role; it fails when "
        "no face of the first five kinds was found.",
        kAtParameter},
    {110, "land use", "polygon split aggregation",
        "Splits the polygons of the `split=\"true\"` input layers that `SplitAggregationSelection` selects along "
        "a topology of every input and aggregates the parts into their neighbours; with `MissionWhileNum` passes "
        "from `MissionWhileStartIndex` every layer name of a pass ends in its index, and the mission succeeds when "
        "a pass does.",
        kAtParameter},
    {113, "rivers", "river polygon centre lines",
        "Builds a topology of the polygons of `ParaIn/SrcFilePath` and writes their skeleton (centre) lines, with "
        "the values of the `NameField` fields, into the first `ParaOut/FilePath` as a line layer; it fails when the "
        "export fails.",
        kAtParameter},
    {114, "rivers", "river hierarchy",
        "Builds a topology of the river lines of `ParaIn/SrcFilePath` (the tolerances set after the layer is "
        "handed over), orders them into a hierarchy from their mouths and writes the river entities into the first "
        "`ParaOut/FilePath`; it fails when the export fails.",
        kAtParameter},
    {117, "roads", "road network selection",
        "Joins the roads of the `Layers` children into strokes and thins them in the network graph; a layer marked "
        "`select=\"true\"` is selected (by its `selectRate`, `simlen` in map millimetres), the `toolDataStore` layer "
        "keeps the roads it meets; each source's kept roads go to the output made after it, and with no layer "
        "marked each source is copied unchanged (a failed copy fails the mission).",
        kAtParameter},
    {118, "buildings", "point aggregation",
        "Aggregates the points of the first `ParaIn/FilePath` layer that lie within `BufferDistance` of each other "
        "into representative points, written into the first `ParaOut/FilePath`; it fails when the export fails.",
        kAtParameter},
    {125, "rivers", "branch river segments",
        "Overlays the `FilePathNarrow` and `FilePathWide` river surfaces in one topology, measures every face by the "
        "length of the `FilePathLine` rivers inside it and dissolves faces with less than `LimitLength` into their "
        "neighbours, writing the segments into the first `ParaOut/FilePath`.",
        kAtParameter},
    {126, "contours", "extremum contours",
        "Builds a topology of the contours of the first `ParaIn/FilePath` layer and writes the extremum contours "
        "into the first `ParaOut/FilePath`, the simplified and the boundary strokes into the one or two elements "
        "after it when given; the faces the search reads need `TopoProcessType` to build them (511).",
        kAtParameter},
    {127, "roads", "road extreme points",
        "Copies, on each side of every road of the first `ParaIn/FilePath` layer and within `Distance` of it, the "
        "points of the layer in the element after it with the highest and the lowest `PointZField` value into the "
        "first `ParaOut/FilePath`, made after the points.",
        kAtParameter},
    {112, "rivers", "river arcs extended and normalised",
        "Builds one topology of the river lines of `ParaIn/Layers`, extends their dangling ends over the gaps to "
        "the rivers they should meet and rebuilds each source's rivers into the `DstDataStores` output made after "
        "it, what cannot be joined into its `DstErrorDataStores` output; it fails when no result layer was made or "
        "the run or its export failed.",
        kAtParameter},
    {116, "roads", "road arcs linked into strokes",
        "Links the arcs of the road layers (every child of `ParaIn` but its `Parameter`, each with an optional "
        "`linkMode`) by name, angle and stroke rules, writes each source's roads into the `FilePath` output made "
        "after it with their stroke numbers in `ElevField`, and the strokes into `StrokeFilePath` (made after the "
        "first source) when given; it fails when no result layer was made or a run or export it asked for failed.",
        kAtParameter},
    {108, "roads", "overpass covers",
        "Builds a line topology of the `LineSourceLayer` layers and a polygon topology of the `PolygonSourceLayer` "
        "layers and writes the covers found around the road junctions within every polygon of the last "
        "`AndPolygonSourceLayer` layer (two shared polygon arcs on either side of a junction, about parallel and of "
        "about equal length, closed into a ring) into the first `FilePath` child of `ParaOut`, made after the first "
        "polygon layer; a later group of a role replaces an earlier one.",
        kAtParameter},
    {115, "roads", "road network normalisation",
        "Normalises the junctions of the road layers (the first `SrcFilePath` child of `ParaIn` and every element "
        "after it, one place each) against the lines of the last `RistrictLine` group and rebuilds each road "
        "layer into the child of `ParaOut` at its place; it fails when no output was made or the run failed.",
        kAtParameter},
    {129, "topology", "topology smoothing",
        "Smooths the arcs of one topology of every `ParaIn/Layers` layer, so that shared boundaries stay shared; per "
        "layer, `epsilon`, `note` (`commonNoSimplify`, `commonSimplify`) and `noSimplifySQL` refine it; each "
        "source's rebuilt features go into the `DstDataStores` output made after it.",
        kAtParameter},
    {142, "roads", "jump drawing",
        "Draws jump lines where the source lines of `ParaIn/Layers` meet the `note=\"restrict\"` layers (each "
        "with an optional line `width`), every output made after the first source; without a restricting layer "
        "each source is copied into the result at its place.",
        kAtParameter},
    {131, "topology", "arc classification",
        "Builds one topology of every `ParaIn/Layers` layer, classifies the arcs of the layers marked "
        "`select=\"true\"` (of every layer when none is) into isolated, dangling, middle, boundary and bridge "
        "kinds and takes out those of the kinds asked for that fall below their length or area; the outputs follow "
        "the sources when the first output group is `DstDataStores` with one child per source, else the selected "
        "layers, each committed over the layer it was made from.",
        kAtParameter},
    {133, "topology", "edge matching",
        "Builds one topology of the `ParaIn/Layers` layers, of which the last opened one noted `MatchEdge` is the "
        "sheet edge, and joins the arcs of the others that meet across that edge within `MatchEdgeBuffer` (and the "
        "layers noted `MatchEdgeBuffer`); each source's rebuilt features go into the `DstDataStores` output made "
        "after it; it answers the export's result.",
        kAtParameter},
    {139, "roads", "line smoothing",
        "Smooths every line of the `ParaIn/Layers` layers into the `DstDataStores` output made after its layer, "
        "by the smooth rate and style; it fails when no output was made or the run failed.",
        kAtParameter},
    {153, "land use", "polygon split by width",
        "Splits the polygons of the `SourceDataStore` layers (those their `sql` selects) into the parts wider and "
        "narrower than `SplitWidthEpsilon`, written into the `WideDataStores` and `ThinDataStores` outputs made "
        "after their layer; a `sql` that selects nothing fails naming its layer.",
        kAtParameter},
    {162, "rivers", "double lines closed into polygons",
        "Builds a topology of the double lines of `ParaIn/Layers` and closes each pair into a polygon, written "
        "into the `DstDataStores` output made after its layer.",
        kAtParameter},
    {163, "rivers", "double lines from polygons",
        "Derives the two bank lines of every polygon of `ParaIn/Layers` into the line output `DstDataStores` made "
        "after its layer, polygons it cannot pair into `DstErrorDataStores`.",
        kAtParameter},
    {176, "roads", "lines remade against standard lines",
        "Remakes the lines of the `OperateDataStores` layers onto the lines of the `StandardDataStores` layers "
        "within `BufferDistance`, both written into the outputs made after them (`ResOperateDataStores`, "
        "`ResStandardDataStores`).",
        kAtParameter},
    {122, "land use", "shrink and expand merge",
        "Shrinks every polygon of the input layers by the buffer distance and expands it again, so that polygons "
        "closer than twice the distance merge; the k-th output of each output element is made after the k-th input.",
        kAtParameter},
    {124, "land use", "polygon annexing",
        "Annexes the polygons of the `split=\"true\"` input layers (those `SplitAggregationSelection` selects) to "
        "their neighbours by priority (`Semantics`: a field's values with their priorities); `DstDataStores` get "
        "the result, `DstErrorDataStores` stay empty with their template's fields.",
        kAtParameter},
    {135, "topology", "boundary split along seams",
        "Splits the features of the source layers along the seams of the `overlay` layer (with an optional "
        "`road` layer) in one topology and writes the results and the errors into the outputs made after the "
        "sources; when no result output could be made after its own source, the first source that opened is the "
        "template of the first result and error outputs.",
        kAtParameter},
    {141, "roads", "lines moved off a restricting layer",
        "Moves the lines of the source layers of the first `ParaIn/Layers` element away from the restricting "
        "line layer (the last child noted `restrict` that opens) until their drawn widths (`SrsDistanceEpsilon`, "
        "`ResDistanceEpsilon`, map millimetres at `Scale`) keep `DistanceEpsilon` apart, over one topology; each "
        "source is written arc by arc into the `DstDataStores` output made after it, lines that cannot move "
        "into its `DstErrorDataStores` output. Without a restricting layer every source is copied.",
        kAtParameter},
    {144, "roads", "road conflicts solved",
        "Reads the road layers of the first `ParaIn/Layers` element (two at least) into one topology and moves "
        "the roads of each layer off those of the layers before it by their drawn widths, a layer's own width "
        "from its `layerDistanceEpsilon`; results and errors go into the outputs of the layer's position.",
        kAtParameter},
    {147, "topology", "boundary lines turned head to tail",
        "Reads the first `ParaIn/FilePath` layer into a topology and turns its lines so that at every junction "
        "the lines run on from the one that enters it, writing every line into the first `ParaOut/FilePath`.",
        kAtParameter},
    {148, "buildings", "points moved off lines",
        "Moves the points of the source layers that lie too near the lines of the `restrictLine` layers (and the "
        "points of the `restrictPoint` layers) to a free place beside them, and writes every point into the "
        "output of its layer with the moved ones flagged.",
        kAtParameter},
    {107, "overlay", "polygon set operation",
        "Intersects, differences, unites or exclusive-ors the polygons of the `SubjectDataStore` layers with "
        "those of the `ClipDataStore` layers on Clipper (`OperateType`), or offsets the subject layers by "
        "`OffsetDelta` into polygon outputs (`IsOffsetOperator`); each `DstDataStores` output is made after its "
        "subject and written under its own name. Without `Parameter` no setting is read and the layers are "
        "united; a later group of one role replaces an earlier one.",
        kAtParameter},
    {130, "overlay", "polygon set operation on GEOS",
        "The set operations and offsets of mission 107 on GEOS, with GEOS buffer styles: `JoinType` and "
        "`EndType` count from 0 (round), `QuadrantSegments` 8 and `MitreLimit` 5 when absent.",
        kAtParameter},
    {128, "overlay", "polygon neighbour statistics",
        "Builds one topology of the layers of the first `ParaIn/Layers` element and tests each polygon of the "
        "layers marked `select=\"true\"` (those that match `Filter`) by its size and shape "
        "(`PolygonSelectParameter`) and by its neighbourhood (`TopologySelectParameter`); a polygon that passes "
        "neither test goes, its own boundary arcs removed so that it merges into its neighbours. Each layer is "
        "rebuilt into the `DstDataStores` output made after it. `Scale` converts `Length`, `AverageWidth` and "
        "`Area` from the map; `NarrowLength` is in ground units.",
        kAtParameter},
    {132, "overlay", "store trim",
        "Trims the layers of the first `ParaIn/Layers` element to a clip region: the union of the layers noted "
        "`clip` (a later one replaces an earlier one), limited to `ClipEnvelope` and to the extent of every layer "
        "marked `clipwin=\"true\"`. Each source writes its pieces inside the region (or, without `IsClipGeometry`, "
        "its whole features that meet it) into the `DstDataStores` output made after it and what lies outside into "
        "its `NoClipDataStores` output. `IsMultiClip` writes one target per clip feature and `IsMultiGridClip` one "
        "per cell of `GridSize` over the sources' extent (four cells at `FourGridDivisionPoint` with "
        "`IsUseDivisionPoint`), the cells into the polygon layer named by the first child of `GridLayer`; the "
        "targets after the first are named \"<target>_<n>\" beside it and appear only when the whole trim "
        "succeeded.",
        kAtParameter},
    {134, "overlay", "overlay statistics",
        "Matches the features of the `SrsDataStores` layers against those of the tool layer (the first layer of "
        "`ToolDataStore` that opens) by a spatial relation and the share of area or length that overlaps, and "
        "writes the matched features into the output made after each source; with `ToolLayFeatureField` the "
        "tool feature's value is carried over.",
        kAtParameter},
    {136, "overlay", "buffer clip",
        "Buffers the features of the `ClipDataStore` layers and splits the features of the `SourceDataStore` "
        "layers at that buffer: the parts outside it go to the `DstDataStores` output made after their source, "
        "the parts inside to the `DstIntersectDataStores` output. `Scale` is a child of `ParaIn` itself and "
        "scales `BufferDistance` from map millimetres; without `Parameter` no setting is read.",
        kAtParameter},
    {137, "overlay", "overlay clip",
        "Lays the `ClipDataStore` layers over the `SourceDataStore` layers: a source feature under clip polygons "
        "is written with their area cut out (`IsClip`) or left out, the clip features are appended to the first "
        "output, and the one-by-one mode cuts each feature by the clip polygons touching it. Both flags are false "
        "when absent.",
        kAtParameter},
    {140, "overlay", "element cluster merge",
        "Merges the features of the layers of the first `ParaIn/Layers` element (points, lines and polygons) "
        "into polygons by buffering and overlaying them, each source into the polygon output that is the child of "
        "`ParaOut` at its position. A source element may carry its own `classField`, `bufferDis`, `lineWidth` and "
        "`pointSymbolSize` (map millimetres by `Scale`); the children of `ParaIn` noted `toolDataStore`, "
        "`districtIndexDataStore` (the last of each decides) and `obstacleDataStore` guide the merge. `Parameter` "
        "is required.",
        kAtParameter},
    {145, "overlay", "polygon mosaic",
        "Sets the polygons of the layers of the first `ParaIn/Layers` element marked `mosaic=\"true\"` into the "
        "other (source) layers through one topology and writes each source into the `DstDataStores` output made "
        "after it; `DstErrorDataStores` stay empty with their source's fields. Without a mosaic layer the sources "
        "are copied (one without an output of its own into the first), no setting is read, and the mission fails "
        "when no source opened or a copy failed.",
        kAtParameter},
    {152, "overlay", "entity operation",
        "Relates the features of the first layer (the first of `FirstDataStore` that opens, with its own `sql`) "
        "to those of the `SecondDataStore` layers by geometric matching within `BufferDistance` and writes one "
        "set: `EntityOperator` 0 the matched first-layer features, 1 the unmatched ones, 2 the first layer with "
        "the unmatched second-layer features; -1 (the default) writes nothing. The output is the last child of "
        "`DstDataStores`.",
        kAtParameter},
    {157, "overlay", "attribute range check",
        "Checks the values of the field `FiledName` (spelt so) in every layer of the first `ParaIn/Layers` "
        "element against `AttributeRange` and writes the features inside it (or, with `IsAttributeRange` false, "
        "outside it) into the `DstDataStores` output made after their layer; `DstErrorDataStores` stay empty "
        "with their source's fields. A refused insert fails the mission.",
        kAtParameter},
    {160, "overlay", "wide and thin polygon parts",
        "Cuts the polygons of the `PolygonDataStore` layers along the `LineDataStore` lines and writes the pieces "
        "on a polygon's edge that pass the tests of `FilterType` into the `SmallDataStore` output, every other "
        "piece into the `BigDataStore` output made after their source. `AreaEpsilon` and `AverageWidth` are map "
        "units by a positive `Scale`, ground units without one.",
        kAtParameter},
    {150, "stores", "city and county merge",
        "Merges the county folders' layers into one shapefile per layer and writes the county and city mission "
        "files from three templates.",
        kAtParameter},
    {151, "topology", "boundaries cut where they cross",
        "Reads every layer of the first `ParaIn/Layers` element into one topology and cuts its lines back where "
        "they cross, by two clip epsilons per layer in map millimetres from the `Epsilon` children of "
        "`ParaIn/Tolerances`; the cut pieces, their end points and the lines left whole go into the outputs of "
        "the layer's position, and each of the three output roles is needed.",
        kAtParameter},
    {155, "land use", "polygons cut along roads",
        "Cuts the polygons of the `SourceDataStore` layers along the lines of the `RoadDataStore` layers (each "
        "narrowed by its `sql`); the wide parts, the thin parts and the polygons no road meets go into the outputs "
        "of the source's position, and a wide or a thin output is needed.",
        kAtParameter},
    {138, "rivers", "river levels",
        "Builds one topology of the river lines of `ParaIn/Layers`, grades them into levels from their mouths "
        "(standard lengths in map millimetres, widths as written, length-to-width pairs from `RiverLengthLevel`) and "
        "writes each layer's rivers with their level into the `DstDataStores` output made after it, the estuary "
        "points into a new point layer at the first `ParaOut/FilePath` and, with `IsSelect` and "
        "`IsRecordRemoveArc`, the removed rivers into `RemoveDataStores` outputs.",
        kAtParameter},
    {146, "rivers", "river codes revised",
        "Revises the code field of the `note=\"RiverLine\"` river lines from the `note=\"RiverPolygon\"` polygons "
        "they run in (main rivers and swags, a later element of a note taking the place of an earlier one) and "
        "writes the lines into the first `ParaOut/FilePath`; `AngleEpsilon` is in degrees.",
        kAtParameter},
    {156, "roads", "dangling roads deleted",
        "Builds a topology of the `SourceDataStoreLine` road layers and deletes the dangling roads shorter than "
        "`LimitLength` whose ends come no nearer than `BufferDistance` to a `SourceDataStorePoint` point; each road "
        "layer goes into the `DstDataStores` output of its position. Without a point layer every road layer is "
        "copied unchanged, and a failed copy fails the mission.",
        kAtParameter},
    {158, "roads", "roads broken at overpasses",
        "Breaks the `SourceDataStoreLine` roads at the `SourceDataStorePoint` overpass points, each road layer with "
        "its own `break` flag and `roadWidth` (map millimetres, `RoadWidth` where it gives none), into the "
        "`DstDataStores` output of its position; a point layer is required.",
        kAtParameter},
    {161, "roads", "road bridges selected",
        "Writes the parts of the features of the `Layers` layers that reach `LimitLength` and `LimitArea` into the "
        "`DstDataStores` output of their position, the `split=\"true\"` layers narrowed by `Selection`; every input "
        "element needs its own output, or nothing runs.",
        kAtParameter},
    {164, "roads", "road centre lines absorbed",
        "Absorbs the `DataStoreLine` road centre lines into the `DataStorePolygon` road polygons up to `Distance` "
        "wide (ground units; `Scale` does not apply) and writes each centre line layer into the `DstDataStores` "
        "output of its position.",
        kAtParameter},
    {168, "roads", "exits and entries merged",
        "Merges the points of the `Layers` layers that share their `FieldName` value and lie within "
        "`BufferDistance` of each other into one point each, written into point layers made after the inputs; "
        "without `FieldName` the merge fails after its outputs were made.",
        kAtParameter},
    {169, "roads", "bridges selected against roads",
        "Reads the `DataStoreRoad` and `DataStoreBridge` layers into one topology and keeps each bridge that shares "
        "more than `LimitLength` with the roads, its shared piece written into the `DstDataStores` output made after "
        "its bridge layer.",
        kAtParameter},
    {170, "rivers", "rivers selected by polygons",
        "Selects the rivers of the `ParaIn/Layers` layers against the `restrict=\"true\"` polygon layers over one "
        "topology, each river layer's kept rivers into the `DstDataStores` output made after it and the others "
        "into its `DstErrorDataStores` output; without a polygon layer or with `SelectLength` 0 each river layer "
        "is copied unchanged.",
        kAtParameter},
    {171, "buildings", "point symbols sorted into visible and hidden",
        "Sorts the points of every layer of the first `ParaIn/Layers` element into those whose symbols stay "
        "visible and those that would overlap a visible one, by priority (`prior`, else the layer's place among "
        "the opened ones): each layer's symbol is its `width` and `height` (else `Width`, `Height`), its remove "
        "radius `removeRadius` (else `RemoveRadius`), map millimetres at `Scale`, a 0 taking the default. Each "
        "layer needs its `VisiblePointsDataStore` output and, when any is given, its `InvisiblePointsDataStore` one.",
        kAtParameter},
    {173, "roads", "small road crossings removed",
        "Reads every layer of the first `ParaIn/Layers` element into one road topology, removes the short roads "
        "of crossings whose roads meet at less than `AngleEpsilon`, repairs the network and writes each road layer "
        "into the result (or error) output of its position.",
        kAtParameter},
    {177, "topology", "points remade onto standard lines",
        "Moves every point of the `OperateDataStores` layers within `BufferDistance` of the lines of the "
        "`StandardDataStores` layers onto them and writes each layer into the output of its position.",
        kAtParameter},
    {178, "buildings", "points moved out of polygons",
        "Moves the points of the source layers whose symbol box meets a polygon of the `restrictPolygon` layers "
        "off its outline, a point that would land in another polygon staying where it was, and writes every "
        "point into the output of its layer with the moved ones flagged; a layer's `epsilonX` and `epsilonY` "
        "give its own symbol size with a Scale.",
        kAtParameter},
    {165, "overlay", "supplement from a second layer",
        "Writes the features of the `SupplementDataStore` layers that the `SourceDataStore` layers lack (by "
        "geometry within `BufferWidth`, or by identity text) into one result layer, the last `DstDataStore` "
        "output; a source's `sql` selects the source features compared.",
        kAtParameter},
    {166, "overlay", "intersection nodes",
        "Builds one topology of the layers of the first `ParaIn/Layers` element and writes the nodes where their "
        "arcs meet as points into the first `DstDataStore` output that can be made; with layers marked "
        "`cross=\"true\"` only the nodes on those layers (all of them, or any with `IsAnyOfIntersectionLayer`), "
        "and only nodes of at least `SpokeArcSize` arcs.",
        kAtParameter},
    {192, "overlay", "polyline mosaic",
        "Cuts the source areas along the lines of the source layers marked `mosaic=\"true\"`; without a mosaic "
        "layer the source is copied as it is.",
        kAtParameter},
    {196, "topology", "branches revised to meet at right angles",
        "Reads every layer of the first `ParaIn/Layers` element into one topology and revises the branches of "
        "the layers not marked `restrict=\"true\"` to leave the restricting layers' lines at right angles "
        "within `DistanceEpsilon`; unless the first output element names every input, output k takes the k-th "
        "unmarked layer.",
        kAtParameter},
    {10, "land use", "a layer adjoined to one in another spatial reference",
        "Adjoins the main layer of the first `ParaIn/Layers` to its layer marked `InSrsLayer=\"true\"` and writes "
        "the result into the `DstDataStores` layer of `ParaOut` (an empty `DstErrorDataStores` layer beside it); "
        "lengths marked `RefScale=\"true\"` are map millimetres by `Scale`.",
        kAtParameter},
    {22, "contours", "vertices densified",
        "Writes each flat input into the output of its position with vertices added along every segment, or, "
        "with bit 0 of `ProcessMode`, with its polygon outlines reworked where their triangulation has long edges; "
        "the counts of input and output elements must match.",
        kAtParaIn},
    {67, "buildings", "stair lines chosen",
        "Relates the lines of the `ParaIn/NeedEntity` layer to the stair polygons of the `ParaIn/Entity` layer and "
        "writes the share `ExtractPercent` of each polygon's lines into the first child of `ParaOut`, made after "
        "the line layer.",
        "children of `ParaIn/Parameter`; `Buffer` and `SelectionFeatures`: children of the role elements"},
    {69, "buildings", "label points selected against polygons",
        "Selects from the `ReduceDataStore` point layer the label points of the `PolygonDataStore` polygons and "
        "a grid of points outside them into the first child of `ParaOut`; the layer elements are the children of "
        "`ParaIn` with their own `note`, the last of a role serving.",
        kAtParameter},
    {64, "buildings", "buildings merged hierarchically",
        "Merges the buildings of the `srsDataStore` layer across gaps narrower than `MergeThreshold` into the first "
        "child of `ParaOut`, each merged building carrying the fields of its largest member and, in `DstField`, "
        "the FIDs it holds; with a `toolDataStore` layer the buildings of each of its areas merge among themselves "
        "(buildings outside every area are not written), without one the whole layer is one area. The layer "
        "elements are the children of `ParaIn` with their own `note`, the last of a role serving; `Parameter` is "
        "required.",
        kAtParameter},
    {68, "buildings", "city blocks from roads",
        "Builds the faces of the road layers of `ParaIn/Layers` and writes those that pass the shape tests and the "
        "building and grass cover tests into the first child of `ParaOut`: with a `BuildingLayer` child of `ParaIn` "
        "(its own `note`, the last serving) the output takes that layer's fields, otherwise it is a polygon layer "
        "after the first road layer that opened. A `GrassLayer` child feeds the grass test. Without `Parameter` "
        "every default applies.",
        kAtParameter},
    {681, "buildings", "city blocks from roads",
        "Mission 68 under its second id: the same settings and outputs.",
        kAtParameter},
    {82, "buildings", "building necks cut away",
        "Cuts the narrow necks out of the buildings of the first `ParaIn/FilePath`: the buildings without their "
        "necks go to the `ParaOut` child noted `dstDataStore`, the necks with their building's fields to the one "
        "noted `neckDataStore` (children from the first `ParaOut/FilePath` on, the later of a note serving); either "
        "may be left out, not both. `Parameter` is required; a setting left out keeps the operator's value.",
        kAtParameter},
    {75, "contours", "contour values arranged in place",
        "Codes the contours of the `ParaIn/FilePath` layer as index and intermediate contours by elevation, in "
        "place: the layer is changed through a staged copy that takes its place only after the arrangement "
        "succeeded; a code field the layer lacks is added as a text field of 64; a setting given twice counts "
        "with its last occurrence.",
        kAtParameter},
    {76, "contours", "contour lines inserted in place",
        "Closes the gaps between open ends of contours of one elevation of the `ParaIn/FilePath` layer with short "
        "links that carry the contour's attributes, in place through a staged copy as mission 75 does; a setting "
        "given twice counts with its last occurrence.",
        kAtParameter},
    {77, "rivers", "channels deleted by their relation to lakes",
        "Writes the parts of the `ParaIn/FilePath` channel layers outside (or inside) the lakes of `ParaIn/Layers` "
        "into the output of each channel's position (the first `ParaOut/FilePath` and every element after it); "
        "without a lake that opens each channel is copied as it is, and the copy's result is the mission's.",
        kAtParameter},
    {81, "rivers", "skeleton lines optimized",
        "Writes the cleaned skeleton lines of the polygons of the first `ParaIn/Layers` (a child marked "
        "`restrict=\"true\"` is the constraint layer) into child j of each `ParaOut/Layers` without a `note` "
        "(line layers), and the optimized polygons into those of note `OptimizeSrsDataStores`; the outputs and "
        "the `DelaunayLayer` triangulation take their places only after the run succeeded.",
        kAtParameter},
    {89, "buildings", "grid selection layer by layer",
        "Thins the features of the layers of the first `ParaIn/Layers` on a grid, layer k into child k of "
        "`ParaOut/Layers`; each layer element's own attributes `prior` (1 without it), `constraint=\"true\"` "
        "(kept whole, pushing the others' points away) and `selectrate` go with that layer.",
        kAtParameter},
    {91, "roads", "linear entities repaired",
        "Repairs the linear entities (power lines, canals, roads or contours by `ProDataMode`) of the layers of "
        "the first `ParaIn/Layers` over one topology and writes layer k into child k of `ParaOut/Layers`.",
        kAtParameter},
    {197, "contours", "contour lines from DEMs",
        "Traces contour lines from each DEM of the `DemDataStore` layers into the line layer at the same position "
        "of the `DstDataStore` layers, the level in a field.",
        kAtParameter},
    {179, "buildings", "feature points of lines with their angles",
        "Writes the feature points of the `SourceDataStore` lines (and, with `BuildTopology` \"true\" or a "
        "non-zero number, the qualifying topology nodes) as points carrying their direction in `AngleField`; "
        "source k goes into output k.",
        kAtParameter},
    {181, "buildings", "points kept by a grid",
        "Keeps the points of the layers of the first `ParaIn/Layers` that a grid over them selects, layer k into "
        "child k of the first `ParaOut/Layers`; the outputs made must pair with the layers that opened.",
        kAtParameter},
    {185, "buildings", "points kept by their buffers",
        "Keeps the `SourceDataStore` points whose buffer squares meet no kept point or restricting feature, the "
        "field `PriorName` deciding which of two is kept; source k goes into output k.",
        kAtParameter},
    {186, "buildings", "settlements kept by criteria weights",
        "Weighs the settlements by the `LineDataStore` criteria layers (each with its `weight` and `type`) "
        "through the principal vector of the 3 x 3 matrix `MatrixVuale` and keeps the heaviest, as many as "
        "the two scales allow.",
        kAtParameter},
    {188, "contours", "contours holding feature points",
        "Writes the contours of the layers of the first `ParaIn/Layers` that hold feature points (summits, "
        "saddles and bends by the height and distance deltas) into the output of their position.",
        kAtParameter},
    {189, "buildings", "point angles from reference polygons",
        "Writes the `PointDataStore` points with the direction of their nearest reference polygon (or big "
        "polygon, or reference line) in `AngleField`, limited to the range `AngleArea`; point layer k goes into "
        "output k.",
        kAtParameter},
    {198, "contours", "contours revised at sheet frames",
        "Revises the `SourceDataStore` contours by `RepairMode`: 1 and 2 against the restricting lines and the "
        "ruler, 3 closed along the frame alone; the revised contours (and in modes 1 and 3 the restricting lines) "
        "go to their own outputs.",
        kAtParameter},
    {207, "buildings", "buildings kept along skeleton lines",
        "Keeps the `SrsDataStores` buildings that line up along the `SkeletonDataStores` lines inside the "
        "`PolygonDataStores` blocks and writes them with their angle; output child k, counted across the output "
        "elements, takes source k.",
        kAtParameter},
    {208, "contours", "contours holding VIP points",
        "Writes the contours of the layers of the first `ParaIn/Layers` that hold very important points into "
        "the output of their position.",
        kAtParameter},
    {210, "contours", "points oriented by contours",
        "Writes the `SourceDataStore` points or lines with the direction of the slope of the "
        "`RestrictLineDataStore` contours around them in `PointAngleField`; source k goes into output k.",
        kAtParameter},
    {216, "buildings", "direction lines from angle fields",
        "Draws for every point of the layers of the first `ParaIn/Layers` a line of length `DistanceEpsilon` in "
        "the direction of its `AngleField`, `AddAngle` degrees added; layer k goes into output k.",
        kAtParameter},
    {218, "contours", "lines turned downhill by a DEM or a TIN",
        "Copies the `SrcDataStore` lines and turns every part whose start lies below its end, heights from the "
        "`DemDataStore` raster or else the `TinDataStore` height points; source k goes into output k.",
        kAtParameter},
    {227, "buildings", "points sampled",
        "Samples points from the features of the layers of the first `ParaIn/Layers` by the buffer distance, "
        "the point count and the fields of `Field`; child k of every `ParaOut` element takes layer k.",
        kAtParameter},
    {229, "buildings", "settlement points kept by distance",
        "Keeps the settlement points of the `FilePath` layers of the first `ParaIn/Layers` (each with its own "
        "size fields and `IsConstrain`) by `MinPointDis` inside the outer polygons of the first `ParaIn/FilePath`; "
        "child k of `ResSettlementDataStores` takes the k-th layer that opened.",
        kAtParameter},
    {233, "buildings", "building points with their angle",
        "Turns every building of the layers of the first `ParaIn/Layers` into a point inside it carrying the "
        "angle of its minimum rectangle in `Field`; layer k goes into child k of the first `ParaOut/Layers`.",
        kAtParameter},
    {239, "buildings", "residential points and lines linked",
        "Links the `PointDataStores` residential points and `LineDataStores` lines to each other and to the "
        "`PolygonLayer` polygons and writes the linked lines and points into the first `DstLineDataStore` and "
        "`DstPointDataStore` outputs.",
        kAtParameter},
    {199, "duplicates", "duplicate features removed",
        "Copies the source layers without the features that repeat one met before (every part matched within "
        "`BufferDistance`); output child k, counted across the output elements, takes source k, and a single "
        "output takes every source.",
        kAtParameter},
    {200, "duplicates", "shared parts given one owner",
        "Builds a topology over the source layers and gives every part that several features share to one of "
        "them (by `UnCertaintyLayerIDRule`), the features of the layers marked `split=\"true\"` rebuilt from "
        "their parts; output child k, counted across the output elements, takes source k.",
        kAtParameter},
    {201, "duplicates", "containment normalized",
        "Copies each source layer with its features reordered so that a feature lying within another (or, "
        "without `IsContainMode`, meeting another) is written after it; output child k, counted across the "
        "output elements, takes source k.",
        kAtParameter},
    {203, "topology", "arc attributes shifted",
        "Builds a topology of the source layers near the `ShiftDataStore` features and gives their arcs the "
        "layer and feature of the shift features they follow; output i takes source i.",
        kAtParameter},
    {205, "topology", "dangling arcs hooked",
        "Reads the line, polygon and reference layers into one topology and extends, fits, links or deletes the "
        "dangling line ends as `ModeStyle` says; one `DstDataStore` output per input, lines first, then polygons, "
        "then references.",
        kAtParameter},
    {209, "duplicates", "duplicated arcs",
        "Builds a topology over every layer of the first `ParaIn/Layers` element and writes the arcs whose count "
        "of features (name ids, layers) passes `SelectMethod` against `DuplicateSize` (by default every arc of two "
        "features or more) into the first `DstDataStore` line layer it can make.",
        kAtParameter},
    {206, "rivers", "skeleton lines repaired in their polygons",
        "Repairs the skeleton lines of the `LineDataStores` layers polygon by polygon of the `PolygonDataStores` "
        "layers (each with its own `branchLength` and `isBranchIterator` attributes), one result a line layer; "
        "polygons no line meets or whose lines are rejected go to two optional polygon outputs.",
        kAtParameter},
    {211, "rivers", "skeleton lines sampled",
        "Samples the skeleton lines of the `SourceDataStore` layers into points, or into line pieces with "
        "`Horizontal`, at the sample and blank lengths; source layer k into output k.",
        kAtParameter},
    {212, "rivers", "skeleton lines split horizontally and vertically",
        "Splits the skeleton lines of the first `ParaIn/FilePath` layer into the `ParaOut` layers noted "
        "`horizontal` and `vertical`; both are required.",
        kAtParameter},
    {213, "overlay", "arc splitting",
        "Splits the source lines where they cross each other or the split layer, and at sharp bends, optionally "
        "through a topology; the split layer's lines are written too.",
        kAtParameter},
    {215, "roads", "road back shapes removed",
        "Reads the `ParaIn` layer elements into one topology, those marked `restrict=\"true\"` first as restricting "
        "lines, removes or repairs the roads that run out and turn back and writes the road layers; the k-th "
        "`ParaOut` layer element pairs with the k-th layer of that order, and one that pairs with a restricting "
        "layer is not made.",
        kAtParameter},
    {223, "lines", "double lines recognised",
        "Recognises double lines in the `LineDataStores` layers over a topology with the `RestrictDataStores` "
        "layers (a later element of that role replaces the earlier; `isfilter=\"true\"` marks filter layers); the "
        "first `DstDataStores` element names one output a restricting layer, then one a line layer.",
        kAtParameter},
    {230, "roads", "small road shapes removed",
        "Reads the road and restricting layers into one topology and removes small net polygons, short arcs and "
        "short strokes (or, with `IsClassifyStroke`, classes the roads by the restricting roads they meet); output "
        "k takes the k-th `SrsDataStores` layer, restricting layers are not written.",
        kAtParameter},
    {231, "topology", "line ends repaired",
        "Builds a line topology over every layer of the first `ParaIn/Layers` element and, at dangling ends "
        "only, cuts an end segment that is short and bends sharply away (or, with `IsProjectMode`, puts it "
        "onto the direction of the segment before); output i takes input i.",
        kAtParameter},
    {182, "lines", "line direction by polygons",
        "Turns the lines of the `LineDataStore` layers to run along the polygons of the `PolygonDataStore` layers "
        "(or about their inner points, by `ProcessMode`) within `BufferDistance`; line layer k into output k.",
        kAtParameter},
    {183, "lines", "double lines resampled",
        "Resamples the two-part double lines of the first `ParaIn/FilePath` layer into sample points, sample lines, "
        "their points, processed and preprocessing lines, each to the `ParaOut` layer noted with its role (the "
        "first `FilePath` child and every element after it); `Parameter` is required.",
        kAtParameter},
    {184, "lines", "double lines to single lines",
        "Splits the double lines of the `LineDataStore` layers into up and down single lines or, with bit 8 of "
        "`ProcessMode`, merges each with the `OtherLineDataStore` layer of its position; line layer k into the k-th "
        "output of each role.",
        kAtParameter},
    {187, "lines", "line angles revised",
        "Revises the bends of the line strings of the first `ParaIn/Layers` element towards `AngleReference`; "
        "layer k into the k-th `DstDataStores` line output and, where asked, the k-th `DstErrorDataStores` "
        "polygon output; the run's result is the mission's.",
        kAtParameter},
    {194, "lines", "lines stretched to points",
        "Stretches the lines of the `SourceDataStore` layers to the `RestrictPointDataStore` points along the "
        "direction in their `AngleField` (plus `AddAngle`); source layer k into output k.",
        kAtParameter},
    {195, "lines", "lines oriented by heights",
        "Orients the lines of the `SourceDataStore` layers downhill by the `HeightField` of the first "
        "`RestrictPointDataStore` layer that opens, optionally writing the height difference; source layer k into "
        "output k.",
        kAtParameter},
    {232, "buildings", "building lines rotated to roads",
        "Rotates the lines of the `ParaIn` layer noted `BuidingLineLayer` to the direction of the roads of the layer "
        "noted `RoadLayer` within `BufferDis` (a later layer of a role replaces the earlier) into the first "
        "`ParaOut/FilePath`, a line layer.",
        kAtParameter},
    {217, "rivers", "river sources checked",
        "Builds a topology over the river layers of the first `ParaIn/Layers` element, checks the upstream ends of "
        "the rivers and writes each river layer into the output made after it, with the check result in "
        "`CheckField`; a mission without an output fails naming `ParaOut`.",
        kAtParameter},
    {220, "land use", "ring pairs matched by distance",
        "Matches the exterior rings of the polygons of the first `ParaIn/Layers` element that lie within "
        "`BufferDistance` of each other and writes the matches as lines, or as polygons with bit 1 of "
        "`ProcessMode`; layer k into output k.",
        kAtParameter},
    {221, "rivers", "redundant rivers thinned, widths graded",
        "Removes river lines shorter than `RiverStandardLength` and gives the others widths growing from "
        "`FromWidth` to `ToWidth` (or by the `RiverLengthLevel` table of lengths and widths, paired by position) in "
        "`FromField` and `ToField`; river layer k into output k; unequal table lists fail naming both.",
        kAtParameter},
    {234, "buildings", "skeleton lines standardised",
        "Straightens the skeleton lines of the `ParaIn` layer noted `LineLayer` against the polygons of the layer "
        "noted `PolygonLayer`, turning those within `RotateAngleEpsilon` onto their polygon's axis, into the first "
        "`ParaOut/FilePath`, a line layer.",
        kAtParameter},
    {235, "rivers", "isolated rivers",
        "Finds the rivers cut off from the river network among the layers of the first `ParaIn/Layers` element "
        "(those marked `restrict=\"true\"` also restrict, `polygon=\"true\"` also bound) and writes each into the "
        "output made after it with `IsolateField` filled.",
        kAtParameter},
    {237, "buildings", "polygons kept by their rectangles",
        "Keeps the polygons of each `PolygonDataStores` layer whose minimum bounding rectangle passes the "
        "`MinRecWidth` test on its shorter side and the `MinRecLength` test on its longer side, each compared by "
        "its `Method`; a multipolygon's passing parts become features of their own. Each layer is written into "
        "the `DstDataStores` output of its position; the run's result is the mission's.",
        kAtParameter},
    {236, "buildings", "skeleton lines of rectangles",
        "Builds the skeleton lines of the `RecPolygonDataStores` rectangles, guided by the `RefPointDataStores` "
        "points unless bit 1 of `ModeStyle` is set, one `DstDataStore` line layer a template layer, with optional "
        "`DstPolygonDataStore` polygons; the run's result is the mission's.",
        kAtParameter},
    {242, "topology", "pseudo nodes removed",
        "Merges the two arcs at every node where exactly two meet and share what `LinkMode` asks, except at the "
        "nodes of layers marked `restrict=\"true\"`, and writes each line layer into the output of its position.",
        kAtParameter},
    {243, "overlay", "iterative buffer merge",
        "Merges polygons with their neighbours across gaps up to the buffer distance, pass after pass, by priority "
        "of area or of field values.",
        kAtParameter},
    {244, "overlay", "spatial readjustment",
        "Readjusts overlapping and nearly touching polygons within the buffer distance so that neighbours share "
        "their boundary.",
        kAtParameter},
    {391, "roads", "line linking within polygons",
        "Links the pieces of the lines of input i that lie inside each polygon of `FilePathPoly` into output i.",
        kAtParaIn},
    {180, "land use", "cross lines through polygons",
        "Draws the cross lines of every polygon of the input layers into the line output of its layer's position, "
        "a polygon that gives no line written whole to `DstErrorDataStores`.",
        kAtParameter},
    {190, "land use", "ring shapes recognised",
        "Sorts the polygons of `PolygonDataStore` by the shape class of their outline: those of the classes "
        "`OutPutIdentifyType` lists go to `DstDataStores`, the others to `OtherDstDataStores`, and the skeleton "
        "lines built to `SkeletonLinesDataStores`, each output made after the polygon layer of its position.",
        kAtParameter},
    {191, "land use", "isolated polygons selected",
        "Copies the source polygons whose buffer of `BufferWidth` meets no other source feature to the output of "
        "their position; with layers marked `restrict=\"true\"` the polygons whose buffer meets a feature of those "
        "layers are copied instead, by `HeightField` and `CompareMode` when given.",
        kAtParameter},
    {202, "land use", "polygon parts along adjacent geometries",
        "Splits the boundary of each source polygon into the stretches the adjacent features lie against within "
        "`BufferDistance` (to `RemoveDataStores`) and the rest (to `RemainDataStores`); a polygon part that gives no "
        "lines goes to `DstErrorDataStores`.",
        kAtParameter},
    {193, "topology", "ring start points moved to points",
        "Copies the source features into the output of their position with each closed ring starting at its "
        "vertex nearest a point of `PointDataStore` within `BufferWidth`, or at the point itself with "
        "`UseNewStartPoint`.",
        kAtParameter},
    {204, "land use", "features counted in polygons",
        "Counts and measures the source features (narrowed by their `sql`) that lie in each polygon of "
        "`PolygonDataStores` and writes the numbers into the polygons' fields; the polygon layers are edited as "
        "copies that replace them after a successful run.",
        kAtParameter},
    {214, "attributes", "fields copied into new fields",
        "Copies each source layer into the output of its position and adds the fields the `Field` children of "
        "`FieldName` define, each filled with the values of the field its `FieldName` names; with "
        "`OnlyCreateEmptyLayer` the outputs are made empty with their input's fields instead.",
        kAtParameter},
    {219, "attributes", "field values rewritten",
        "Copies each source layer into the output of its position with the values of the `ChangeField` fields "
        "rewritten as `FilterType` selects: numbers rounded to `FloatNum` decimals, texts cut to `StringNum` "
        "characters, split at `SplitChar` or re-cased by `ChangeCase`.",
        kAtParameter},
    {222, "land use", "split polygons merged again",
        "Merges the polygons of the `SplitPolygon` child of `ParaIn/Layers` again where the `SplitLine` child and "
        "the class levels of the level-tree file of the `TreeFile` child (joined to the mission's folder unless "
        "absolute) allow it, the class codes of `CodeFieldName` valued by the `Level` table, into the first child "
        "of `ParaOut`'s first element.",
        "children of `ParaIn/Parameter`; the layers and the tree file: children of the first `ParaIn/Layers` by "
        "their own `note`"},
    {224, "land use", "polygons split by a grid",
        "Divides every polygon of the input layers by a grid of `Horize` columns and `Vertical` rows over its "
        "part's envelope and writes the pieces, with the polygon's values, to the output of its layer's position "
        "in every `ParaOut` element.",
        kAtParameter},
    {225, "land use", "gaps between polygons bridged",
        "Bridges the source polygons lying together inside each constraint polygon into polygons, written with the "
        "constraint's values to the output made after its constraint layer.",
        kAtParameter},
    {226, "land use", "polygons sharing their boundary with references",
        "Copies the polygons of the last source layer that share more than `LengthRate` of their boundary with the "
        "features of the last reference layer into the output made after that source.",
        kAtParameter},
    {228, "attributes", "field values graded",
        "Copies each input layer into the output of its position, as many outputs as inputs, and writes into "
        "`GradeField` the `note` of the first `ParaIn/Grades/Grade` whose `SQL` pattern `AttributeField` is LIKE "
        "(patterns in byte order; a pattern is data, quotes in it included).",
        "children of `ParaIn/Parameter`; the grade table: `ParaIn/Grades`"},
    {238, "attributes", "field recoded through a code map",
        "Copies each input layer into the output of its position with `FieldName` filled from `CodeName` through "
        "the \"key value\" lines of the file `CodeMapPath` (joined to the mission's folder unless absolute); a "
        "code map that is not there fails the mission.",
        kAtParameter},
    {240, "land use", "spatial statistics into layers",
        "Counts the source features (narrowed by their `sql`) that meet each feature of `StatisticDataStores`, "
        "within `BufferWidth`, into `NumberField`; the statistic layers are edited as copies that replace them "
        "after a successful run.",
        kAtParameter},
    {241, "attributes", "angles recomputed in place",
        "Rewrites `AngleField` of every feature of the source layers (or of those their `sql` selects): subtracted "
        "from `Minuend`, reduced by `Subtractor` or raised by `Addend`, wrapped into one turn and converted by "
        "`RadianAngleMode`; the layers are edited as copies that replace them after a successful run.",
        kAtParameter},
    {245, "attributes", "features chosen by a main and a sub field",
        "Ranks the single parts of the input features by `MainFieldName` and `SubFieldName` and writes those no "
        "better-ranked part lies within `BufferDistance` of (or each layer's largest or smallest by "
        "`ProcessMode`) to the output of their layer.",
        kAtParameter},
    {246, "land use", "features selected by polygons",
        "Writes the source features (narrowed by their `sql`) that lie in the polygons of `PolygonDataStores` to "
        "the outputs, the k-th output made after the k-th source counted over every output element.",
        kAtParameter},
    {247, "land use", "narrow parts of polygons",
        "Splits each source polygon into its wide parts and its parts narrower than `SplitWidthEpsilon`, written "
        "to the wide and thin outputs after the source; a `sql` attribute narrows a source to its selection.",
        kAtParameter},
    {248, "rivers", "river lines from skeleton lines",
        "Rebuilds the river lines inside each source polygon from the skeleton lines extracted from it and the "
        "original river lines, one result per extracted-line layer; `DelaunayLayer` and `BufferGeoLayer` name extra "
        "polygon layers for the triangles and buffers.",
        kAtParameter},
    {249, "rivers", "parallel canal selection",
        "Thins the lines of canal districts (blocks of the polygon layers made mostly of artificial lines) where "
        "they run parallel; the other blocks' lines go unchanged to `NoSelectDstDataStores`, or to the outputs "
        "without one.",
        kAtParameter},
    {250, "roads", "road attribute linking",
        "Passes road names and class codes on along the network built from the line layers, the reference layers "
        "taking part as restricted layers, and rebuilds every layer into the output of its place (lines first, "
        "then references).",
        kAtParameter},
    {251, "roads", "lines grouped by direction in blocks",
        "Builds the lines' topology and, block by block of the `PolygonDataStores` layers, writes the lines that run "
        "alike (within `AngleDiffEpsilon`, compared every `InterValDis`) to the grouped output after their layer and "
        "the others to the ungrouped one; a line layer marked `select=\"true\"` is artificial, narrowed by its "
        "`sqlInPoly`. Block copies with their group in `IdentifyFieldName` go to `IdentifyPolygonDataStores`.",
        kAtParameter},
    {252, "land use", "equal attributes merged into multipart features",
        "Writes the features of each source layer that agree in every `NameField` field as one multipart feature "
        "into the output after the layer, holes below `RemoveIslandAreaEpsilon` dropped.",
        kAtParameter},
    {253, "hydrography", "lines drawn twice along split polygons joined",
        "Puts the source lines and the split polygons into one topology and replaces each pair of border lines "
        "running beside each other within `BufferEpsilon` by one middle line; the sources are written into the "
        "outputs after them.",
        kAtParameter},
    {254, "hydrography", "line directions normalised",
        "Turns the source lines to run one way along their connected network, judged against the restricting "
        "layers within `BufferWidth`; output k is made after the k-th of the lines followed by the restricting "
        "layers, the turned lines marked in `FlagField`.",
        kAtParameter},
    {255, "stores", "entity matching",
        "Relates each entity feature to the need-entity features in the chosen relation and keeps the pairs whose "
        "`Fields` texts are alike by `MatchRatio`; the matched, possible and unmatched features of each side go to "
        "the outputs of their roles (each role the last of its layers that could be made). The layers are the "
        "`FilePath` (else `DataSource`) children of `ParaIn/Entity` and `ParaIn/NeedEntity`.",
        "children of `ParaIn/Parameter`; `Buffer` (entity only), `SelectionFeatures` and `Fields`: children of their "
        "role"},
    {256, "land use", "polygon hole filling",
        "Mode 1 copies each source into the output after it with its holes up to `HoleAreaEpsilon` filled where "
        "no check feature meets them; mode 2 writes the check features that meet holes.",
        kAtParameter},
    {257, "roads", "overpass recognition",
        "Mode 1 writes a copy of each point for every road line passing within `BufferWidth` of it without a vertex "
        "there, with the line's key in `FlagField`, and keys the line; mode 2 removes from keyed lines the vertex "
        "near each point of the same key. The lines are edited as copies that replace them after a successful run.",
        kAtParameter},
    {258, "roads", "road strokes",
        "Builds the roads' topology and joins their arcs into strokes across nodes where the deflection stays "
        "below `AngleEpsilon`; every arc is written to the output after its source, with its stroke number.",
        kAtParameter},
    {259, "topology", "points joined to lines",
        "Joins every point of the point layers by a straight line to the nearest reference line (within "
        "`BufferWidth` when given), splits the lines where they are met and writes lines and joins, the joins "
        "marked in `FlagField`, to the output after each reference layer.",
        kAtParameter},
    {260, "buildings", "residential lines split at polygons",
        "Splits every `SrsLine` line at least `MaxLength` long that runs through two or more `SrsPolygon` "
        "polygons into one straight piece a polygon, merging pieces not longer than `MinLength` into their "
        "neighbour, and writes every line into the last output made (the first child of each `ParaOut` element).",
        kAtParameter},
    {261, "buildings", "residential style made consistent",
        "Merges each `PolygonLayer` polygon whose axis runs through `RelatePolygonLayer` polygons with them and "
        "writes polygons, lines and points into `ResPolygonLayer`, `ResLineLayer` and `ResPointLayer`; the layers "
        "are the `ParaIn` and `ParaOut` `FilePath` elements named by their own `note`.",
        "children of `Mission/Parameter`, each passed only when given"},
    {262, "overlay", "isolated features",
        "Writes the `SrsDataStore` features that no other feature comes within `BufferDistance` of and that pass "
        "the `FilterArea` and `FilterLength` tests (and the reference tests against `RefDataStore`) into the "
        "output made after their layer; outputs are counted across every `ParaOut` element, and a `sql` on a "
        "source element selects its features.",
        kAtParameter},
    {265, "polygons", "aggregate outlines",
        "Groups the `SrsDataStore` features by the values of the `ClassifyField` fields and draws the outline "
        "around the features of a class lying within `BufferDistance` of each other; the outlines of source k go "
        "into the polygon layer `DstDataStore` k, whatever the source's geometry.",
        kAtParameter},
    {263, "topology", "lines simplified against their polygons",
        "Simplifies the `LineDataStores` lines by `SimplifyType` within `SimplifyEpsilon`, as `SimplifyMode` says: "
        "inside the `PolygonDataStores` polygons that hold them, against the features around them, or over the arcs "
        "of one topology; a line layer's `simplifyType` and `epsilon` attributes replace both for that layer. Line "
        "layer k goes into output k.",
        kAtParameter},
    {264, "topology", "arc ends adjusted onto polygon boundaries",
        "Straightens and prolongs (within `DistanceEpsilon` and `ExtendEpsilon`) the ends of the `LineDataStores` "
        "arcs onto the boundaries of the `PolygonDataStores` polygons, polygon by polygon, or with `ProcessMode` "
        "bit 1 in one topology of every layer, when the first `DstDataStore` element names one output per input "
        "(lines, then polygons, then references); line layer k goes into output k.",
        kAtParameter},
    {266, "roads", "lines grouped into parallel strokes",
        "Builds the lines' topology and, block by block of the `PolygonDataStores` layers (or over the whole data), "
        "groups strokes that run parallel (within `AngleDiffEpsilon`, compared every `InterValDis`) and writes line "
        "layer k to the grouped output k; a line layer marked `select=\"true\"` is artificial. The identify "
        "polygons get the field `IdentifyFieldName`.",
        kAtParameter},
    {267, "roads", "road widths from the buildings beside them",
        "Builds the `SrsDataStores` roads' topology, weighs the `BuildingDataStores` buildings within "
        "`MaxBufferWidth` of every arc against `DensityThreshold` and writes every road into the output of its "
        "position with the width found for its arc in `FlagField`; without a `MaxBufferWidth` the mission fails.",
        kAtParameter},
    {268, "buildings", "buildings cut along roads",
        "Cuts the `BuildingDataStore` buildings where the `RoadDataStore` roads pass through them, each road "
        "taking the band of `LineWidth` (or of its `LineWidthFieldName` value) in ground units, and writes the "
        "pieces of building layer k into output k.",
        kAtParameter},
    {282, "overlay", "lines cut by buffers around sources",
        "Cuts the `FusionDataStore` lines by the union of `BufferDistance` buffers around the `SourceDataStore` "
        "features: the outside pieces, extended to the source lines, go to `DstDataStores` k and the inside "
        "pieces to `DstIntersectDataStores` k, both made after source k; a `sql` on a layer element selects its "
        "features.",
        "children of `ParaIn/Parameter`, each passed only when given"},
    {283, "buildings", "pipe ends linked to buildings",
        "Links the ends of the `PipeDataStore` lines within `BufferDistance` to the `AttachmentDataStore` features "
        "(with `LinkMode` bit 16, to the `BuildingDataStore` buildings) where the link is at most "
        "`LinkLengthEpsilon` long and turns by at most `LinkAngleEpsilon`; pipe layer k goes into output k.",
        kAtParameter},
    {284, "roads", "auxiliary roads recognised beside main roads",
        "Builds the `SrsDataStores` roads' topology and recognises the auxiliary roads running within `InterValDis` "
        "of a main road and within `AngleDiffEpsilon` of its direction, by the road classes of `Semantics` and the "
        "code pairs of `CodePair`, block by block of the `PolygonDataStores` layers when given; road layer k goes "
        "into output k, and a mission without an output fails naming `ParaOut`.",
        kAtParameter},
    {285, "points", "points kept where their symbol and label find room",
        "Keeps the `SrsDataStore` points, by `PriorField` and `WeightField`, whose symbol of `SymWidth` by "
        "`SymHeight` and label of `NameField` in `FontSize` keep `XMinDistance` and `YMinDistance` from each other "
        "and from the `RestrictDataStore` features; point layer k goes into output k.",
        kAtParameter},
    {286, "buildings", "building patterns",
        "Recognises rows, common orientation and density among the `SrsDataStore` buildings standing within "
        "`VisualDistance` of each other, inside each `DistrictDataStore` area when one is given, and writes every "
        "building into the output of its position with its pattern in `ClassifyField` and group in `IdentifyField`.",
        kAtParameter},
    {269, "land use", "classes of related reference features",
        "Relates every `SrsDataStore` feature to the `RefDataStore` features by `AssociationType` within "
        "`BufferDistance` (with `AreaRatio` or `LengthRatio`) and writes it into the output made after it with the "
        "`ClassifyField` values of those features in `OutFlagField`; outputs are counted across every `ParaOut` "
        "element, and a `sql` on a layer element selects its features.",
        kAtParameter},
    {270, "rivers", "river levels by width",
        "Builds the topology of the rivers of the first `ParaIn/Layers` and gives every river the level of its "
        "width, read from `FromField` and `ToField`, between the `RiverWidthLevel/RiverWidth` breaks (one more "
        "`RiverLevel` than widths), writing it into `RivLevelField`; source k goes into output k.",
        kAtParameter},
    {271, "land use", "trimming grid",
        "Lays a grid of trimming cells over the layers marked `source=\"true\"` (from `GridNumber`, `GridSize` and "
        "`GridOrigin`, or from the layer marked `clip=\"clip\"`), moves cell borders within `AmendBuffer` onto the "
        "features of the layers marked `small=\"true\"`, and writes the cells as polygons into the last "
        "`DstDataStores` layer made, after the first source.",
        kAtParameter},
    {272, "buildings", "wall lines linked",
        "Links the loose ends of the wall lines within `DangleSearchDis`, `LinkLengthEpsilon` and "
        "`LinkAngleEpsilon`, along the buildings and attachments; each wall layer into the output after it.",
        kAtParameter},
    {273, "land use", "polygon boundaries replaced by lines",
        "Replaces the stretches of polygon boundaries running within `BufferDistance` of a line of the line layers "
        "by that line, within the length, angle and ratio limits and keeping to the restricting points; the "
        "polygons into the outputs after their layers, the lines used into the last `DstLineDataStore` layer "
        "(made after the first line layer).",
        kAtParameter},
    {274, "roads", "lines split at points",
        "Splits the lines where a point of the point layers lies within `BufferDistance`, keeping to the "
        "restricting layers; each line layer, narrowed by its `sql`, into the output after it (the points by "
        "theirs).",
        kAtParameter},
    {275, "land use", "gap polygons merged",
        "Merges each polygon of the need-merge layers (narrowed by their `sql`) into the neighbouring polygon "
        "it shares the longest border with, within `MaxLineLengthRatio`; each polygon layer into the output after "
        "it.",
        kAtParameter},
    {276, "roads", "lines selected by side",
        "Copies the lines that have a polygon of the `OtherDataStore` layers beside them, within `BufferDistance`, "
        "on the side `ProcessMode` names; each line layer into the output after it.",
        kAtParameter},
    {277, "buildings", "polygon directions from reference lines",
        "Copies the polygons that have a reference line within `BufferDistance`, each with the direction in "
        "degrees of its edge nearest the line (mode 1) or of its shortest link to it (mode 2) in `FlagField`.",
        kAtParameter},
    {278, "relief", "broken contours linked",
        "Links the broken contour lines of one `Elevation` value whose ends lie within `BufferDistance`, inside "
        "the partition polygons of the restricting layers; a mission without `Elevation` is refused before "
        "anything opens.",
        kAtParameter},
    {279, "land use", "boundary split repair",
        "Builds a topology of the sources, the split layers (note `split`, or the source features each source's "
        "`split` text selects) and the boundary layers (note `boundary`), joins the polygons split along a "
        "boundary and writes each source into the result after it; a source is opened `SeamLayerNum` times with "
        "the indexes 0 to n-1 when that is above 1. A failed repair fails the mission.",
        kAtParameter},
    {280, "buildings", "point shift vectors to lines",
        "Copies each point layer into the output made after it and writes, for each point within `MoveDisEpsilon` "
        "of a line, the shift onto the line's nearest point into `XMoveField` and `YMoveField`; every point layer "
        "that opened needs its own output.",
        kAtParameter},
    {281, "stores", "geometry transform",
        "Moves, turns (`RotateAngle` in degrees) and scales the sources' geometries by fixed values or by fields, "
        "or with mode bit 4 projects them into the reference of the `PrjDataStore` layer; each source, narrowed "
        "by its `sql`, into the output made after it.",
        kAtParameter},
    {287, "roads", "pipe crossing repair",
        "Repairs the attachment polygons the pipe lines cross, taking the building layers into account, and writes "
        "them with their own attributes to the output after each pipe layer: a polygon layer with the pipe layer's "
        "fields.",
        kAtParameter},
    {288, "roads", "collinear arc merge",
        "Merges arcs that run along each other within `BufferDistance` and turn by less than `AngleDiffEpsilon`, "
        "and rebuilds each source layer's features into the output after it.",
        kAtParameter},
    {289, "roads", "road stroke selection",
        "Joins the roads into strokes over their topology and drops side parts and short named strokes by the "
        "lengths and the `Polygon` criterion; layers marked `restrict=\"true\"` restrict the roads, come first "
        "among the layers the outputs pair with and are not written.",
        kAtParameter},
    {292, "roads", "road network hierarchy",
        "Joins the roads of the `Layers` children into strokes and measures them in the network graph; with a layer "
        "marked `select=\"true\"` every road is written to the output after its source with its stroke's measures "
        "in the fields named, with none marked each source is copied unchanged.",
        kAtParameter},
    {295, "roads", "road mesh density selection",
        "Thins the roads of meshes denser than `MeshDensity` over the roads' topology (built with its faces when "
        "`TopoProcessType` asks for them); layers marked `restrict=\"true\"` restrict the roads, come first among "
        "the layers the outputs pair with and are not written.",
        kAtParameter},
    {290, "rivers", "skeleton line clip repair",
        "Clips each skeleton line layer against the polygons it was drawn in, cutting back lines that run outside "
        "by more than `BufferDistance`; one output per line layer.",
        kAtParameter},
    {291, "land use", "polygon branch split",
        "Splits the narrow branches off each polygon layer's polygons where the line layers' lines cross them; one "
        "output per polygon layer.",
        kAtParameter},
    {293, "rivers", "skeleton line extension",
        "Extends the ends of each skeleton line layer's lines to the boundaries of their polygons (or to restrict "
        "lines); the polygons no line meets or reaches can be written to two single outputs.",
        kAtParameter},
    {294, "rivers", "skeleton line extraction",
        "Extracts the centre lines of each source layer's polygons from their triangulation into the line outputs "
        "(role elements without `note`), and the cleaned polygons into `OptimizeSrsDataStores`.",
        "children of `ParaIn/Parameter`; source layers: children of the first `ParaIn/Layers`"},
    {296, "land use", "symbol places in polygons",
        "Places symbols of `SymbolSize` on a grid of `SeparationX` by `SeparationY` inside each source polygon; the "
        "places go to the point outputs, the areas they fill to the polygon outputs.",
        kAtParameter},
    {401, "roads", "selection by length and by area",
        "Keeps lines by length and polygons by area and perimeter, each part judged alone and written as a feature "
        "of its own.",
        "attributes of each input layer element"},
    {73, "land use", "polygon merge with tool, district and obstacle layers",
        "Merges the polygons of the `srsDataStore` element of `ParaIn` across their gaps, within the districts of "
        "the `districtIndexDataStore` layer and never across an `obstacleDataStore` layer, into the first child of "
        "`ParaOut`, writing each result's group into `DstField`; with `IsSimpleCluster` the polygons are only "
        "classified into groups. Layers are children of `ParaIn` by their `note`; `ParaIn/Parameter` is required.",
        kAtParameter},
    {80, "rivers", "lake parts turned into river centre lines",
        "Builds one topology of the river layers of `ParaIn/LayersRiver` and the lake layers of `ParaIn/LayersLake` "
        "(each from its first `FilePath` child on, a `DataSource` after them included); every face of at most "
        "`PolygonAreaFilter` inside a lake is taken out of the lake and written as centre lines into the river it "
        "belongs to. Both are changed in place, through copies that replace them only once the run succeeded.",
        kAtParameter},
    {83, "roads", "line and polygon symbols by attribute value",
        "Draws, for the lines of the `srsDataStore` element of `ParaIn`, the library symbols (the file of the "
        "`configFile` element, relative to the mission's folder unless absolute) that its entries choose by "
        "`UpDownLineField` value: `ParaIn/Parameter` and every element after it with `SymboldValues` is one "
        "entry, a `FieldValue` or a `DownFieldValue` and `UpFieldValue` pair of one `EntityField` entity, with its "
        "symbol `Name` and `Scale` (a child left out keeps the previous entry's). Lines go to the output noted "
        "`dstDataStore_Line`, polygons to `dstDataStore_Polygon`.",
        kAtParaIn},
    {403, "land use", "division along centre lines into areas and lines",
        "Measures each centre line of every `ParaIn/CentreLineFilePath` against the polygons of the first "
        "`ParaIn/FilePath` it runs through: a stretch wider than half the `limitAvgWidth` of its `ParaOut/FilePathLine` "
        "(the one of its position; without the attribute no width is too wide) is written as an area of that width "
        "into the first `ParaOut/FilePath`, any other stretch as the centre line into its line output.",
        kAtParameter},
    {404, "land use", "segments along centre lines",
        "Cuts the polygons of the first `ParaIn/FilePath` where the centre lines of the `ParaIn/CentreLineFilePath` "
        "elements that follow one another branch, into the first `ParaOut/FilePath`; `Scale` is the operator's own "
        "factor, not the map scale.",
        kAtParameter},
    {1701, "roads", "line linking with nodes",
        "Links the lines of input i with the nodes of the `LinkNode` layer within its `Tolerance`, writing the "
        "node's `LinkNodeField` into `LinkField`, into output i.",
        kAtParaIn},
    {102, "stores", "field lists changed in place",
        "Deletes, inserts or renames the fields of every layer of the first `Mission/Layers`, in place: the text of "
        "`DeleteField` deletes; else the text of `InsertField` inserts with its `fieldType`, `fieldSize` and "
        "`precision` lists; else `UpdateField` renames `old` to `new`. A paired list with an empty item is refused.",
        "children of `Mission`"},
    {120, "stores", "attribute values mapped in place",
        "Replaces the values of each `FieldName` field (its `note`) of the `ParaIn/FilePath` layer by its "
        "`AttributeValue` pairs (`old`, `new`; a repeated old value keeps its first new value), in place.",
        kAtParameter},
    {121, "stores", "empty layers removed",
        "Removes every layer of the first `ParaIn/Layers` that holds no feature and keeps the others.",
        kAtParameter},
    {149, "stores", "random field values",
        "Writes whole numbers from `MinValue` up to below `MaxValue`, no two features in a row alike, into "
        "`RandomField` of the `ParaIn/FilePath` layer, in place; a range of fewer than two whole numbers or no "
        "field is refused before the layer is touched.",
        kAtParameter},
    {172, "stores", "field texts edited",
        "Copies each layer of the first `ParaIn/Layers` into the `ParaOut` child of its position with the texts "
        "of `ChangeField` edited by `ChangeType` (decimals cut to `Precision`, `AddString` inserted, characters "
        "deleted or replaced at `LocationIndex`).",
        kAtParameter},
    {101, "buildings", "points pushed off reference features",
        "Pushes every point of the `ParaIn/PointFilePath` layer that lies nearer than `Distance` to a feature of "
        "the `ParaIn/RefFilePath` layer straight away from it, and writes every point with its values into the "
        "first `ParaOut/FilePath`.",
        kAtParameter},
    {111, "land use", "symbol polygons and symbol points",
        "Keeps the polygons of the first `ParaIn/Layers` that hold a symbol of `SymbolWidth` by `SymbolHeight` "
        "with its separations at `Scale` (the `DstDataStores` outputs), or places the symbols' points in them "
        "(the `PointDstDataStores` outputs); with both, only the points are written.",
        kAtParameter},
    {119, "roads", "power-line pole angles",
        "Writes the poles of the `ParaIn/FilePath` line layer, at junctions of three or more lines and at bends "
        "sharper than `Angle`, as points with their direction in `DstField` into the first `ParaOut/FilePath`.",
        kAtParameter},
    {154, "roads", "sample points along lines",
        "Places symbol points along the lines of the `ParaIn/FilePath` layer (into the first `ParaOut/FilePath`) "
        "or of the `SrsDataStore` layers, each narrowed by its `sql` (into the `DstDataStores` outputs by a "
        "running position); the four lengths are map millimetres at `Scale` when both are above 0.",
        kAtParameter},
    {159, "buildings", "corners squared over one topology",
        "Squares the near-right corners of the features of every layer of the first `ParaIn/Layers` on the arcs of "
        "one topology, so a shared boundary is squared once; per layer `distEpsilon` (map millimetres), "
        "`distRateNote` and `restrict`; with `IsRestructEntity` false the outputs are line layers.",
        kAtParameter},
    {167, "roads", "named lines linked along polygon outlines",
        "Links the named lines of the `SourceDataStores` layers that break off at the outlines of the "
        "`TargetDataStores` polygons along those outlines, into the first `DstDataStore` output that can be made "
        "(its template the source of its running position); `Scale` is read as a whole number.",
        kAtParameter},
    {175, "roads", "line pieces linked through pseudo nodes",
        "Links the line pieces of every layer of the first `ParaIn/Layers` through their pseudo nodes, by the "
        "`Field` names, into line outputs made after their sources; the four empty-link values are set whenever "
        "`Parameter` exists.",
        kAtParameter},
    {174, "stores", "levels regrouped",
        "Writes the first layer of `ParaIn/Layers` into the first output with `ChangeField` regrouped into "
        "`NumberOfLevel` equal levels (method 1) or at the `CustomDefineLevel` breaks (method 2), counted from "
        "`StartLevel`.",
        kAtParameter},
};

std::string referenceCell(const char* text)
{
    if (text == nullptr)
        return "none";
    return *text == '\0' ? std::string("empty") : "`" + std::string(text) + "`";
}

const char* walkWords(RoleWalk walk)
{
    switch (walk) {
    case RoleWalk::Standard: return "`Layers` elements by their `note`; a repeated role adds its layers";
    case RoleWalk::RoleLists: return "`Layers` elements by their `note`; a repeated role's later element replaces the earlier";
    case RoleWalk::ListInputs: return "every child of the first `Layers` element";
    case RoleWalk::DirectElements: return "layer elements directly under `ParaIn` and `ParaOut`";
    case RoleWalk::NamedElements: return "the first child of `ParaIn` named as each role";
    case RoleWalk::ChildNotes: return "every child of the first `Layers` element by its own `note`";
    case RoleWalk::ParaInNotes: return "every child of `ParaIn` by its own `note`; outputs: every child of `ParaOut`";
    case RoleWalk::MissionChildren: return "every child of `Mission` itself that names a layer; `ParaIn` is not read";
    case RoleWalk::RoleLayerChild:
        return "the first child of `ParaIn` named as each role, its layer that element's `FilePath` (else `DataSource`) child";
    }
    return "";
}

const char* geometryWords(int type)
{
    switch (type) {
    case 0: return "the template's";
    case 1: return "point";
    case 2: return "line string";
    case 3: return "polygon";
    case 4: return "polygon";
    default: return "other";
    }
}

// The text of missions/<id><extension>, empty when there is none.
std::string exampleText(const std::string& examplesDir, int id, const char* extension = ".xml")
{
    std::ifstream in(examplesDir + "/missions/" + std::to_string(id) + extension, std::ios::binary);
    if (!in)
        return std::string();
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeMissionSection(std::ostringstream& out, const MissionTable& table, const MissionDescription& description,
    const std::string& examplesDir)
{
    out << "<a id=\"mission-" << table.id << "\"></a>\n\n## Mission " << table.id << ": " << description.title << "\n\n";
    out << "Handler `" << table.handler << "`";
    if (table.operatorClass != nullptr)
        out << ", running `" << table.operatorClass << "`";
    out << ". Family: " << description.family << ".\n\n" << description.summary << "\n\n";
    out << "Layers: " << walkWords(table.walk) << ".\n\n";
    if (table.outputWalk == OutputWalk::NamedChildren)
        out << "Outputs: the children of `ParaOut` named as each output role, the k-th after the k-th input.\n\n";
    if (!table.inputs.empty()) {
        out << "| input role | store list | needed | `sql` selection | marked layers | area per layer |\n";
        out << "|---|---|---|---|---|---|\n";
        for (const InputRoleRow& row : table.inputs) {
            out << "| " << (std::string(row.role) == "*" ? std::string("any other") : "`" + std::string(row.role) + "`")
                << (row.replaces ? " (a repeated element replaces the earlier)" : "")
                << " | " << row.list
                << (row.repeatSetting != nullptr
                           ? " (opened `" + std::string(row.repeatSetting) + "` times when above 1)"
                           : std::string())
                << " | " << (row.main ? "yes" : "no") << " | "
                << (row.selection ? "yes" : "no") << " | "
                << (row.flagAttribute != nullptr ? "`" + std::string(row.flagAttribute) + "=\"true\"`" : "none")
                << " | "
                << (row.areaAttribute != nullptr ? "`" + std::string(row.areaAttribute) + "`, square map millimetres"
                                                 : "none")
                << " |\n";
        }
        out << "\n";
    }
    if (!table.outputs.empty()) {
        out << "| output role | store list | template | geometry |\n|---|---|---|---|\n";
        for (const OutputRoleRow& row : table.outputs) {
            out << "| " << (std::string(row.role) == "*" ? std::string("any") : "`" + std::string(row.role) + "`")
                << " | " << row.list << " | the " << row.templateList
                << (row.thenList != nullptr ? std::string(" list followed by the ") + row.thenList + " list:" : "")
                << (row.allFromFirst            ? " first store, for every child"
                       : row.countAcrossElements ? " store of the same position over every element"
                                                 : " store of the same position")
                << (row.firstMadeOnly ? "; only the first output made" : "")
                << " | " << geometryWords(row.geometryType) << " |\n";
        }
        out << "\n";
    }
    if (table.settings.empty()) {
        out << "No settings.\n\n";
    } else {
        out << "Settings: " << description.settingsAt << ".\n\n";
        const bool meanings = std::any_of(table.settings.begin(), table.settings.end(),
            [](const SettingRow& row) { return row.meaning != nullptr; });
        out << "| element | kind | unit | default | accepted | `Scale` converts |"
            << (meanings ? " meaning |\n|---|---|---|---|---|---|---|\n" : "\n|---|---|---|---|---|---|\n");
        for (const SettingRow& row : table.settings) {
            out << "| `" << row.element << "` | " << settingKindName(row.kind) << " | " << settingUnit(row) << " | "
                << referenceCell(row.defaultText) << " | "
                << settingRange(row) << " | " << (settingScaled(row) ? "yes" : "no") << " |";
            if (meanings)
                out << " " << (row.meaning != nullptr ? row.meaning : "") << " |";
            out << "\n";
        }
        out << "\n";
    }
    // What the rows cannot say (bit meanings, pairing, what success means)
    // is written beside the example.
    const std::string details = exampleText(examplesDir, table.id, ".md");
    if (!details.empty()) {
        out << details;
        if (details.back() != '\n')
            out << "\n";
        out << "\n";
    }
    const std::string example = exampleText(examplesDir, table.id);
    if (example.empty()) {
        out << "No worked example yet.\n\n";
    } else {
        out << "Worked example (`batch/examples/missions/" << table.id << ".xml`):\n\n```xml\n" << example;
        if (example.back() != '\n')
            out << "\n";
        out << "```\n\n";
    }
}

} // namespace

const std::vector<const char*>& missionFamilies()
{
    static const std::vector<const char*> kFamilies
        = {"roads", "buildings", "rivers", "contours", "land use", "overlay", "topology", "stores"};
    return kFamilies;
}

std::vector<int> acceptedMissionIds()
{
    std::vector<int> ids;
    for (int id = 0; id <= kLastTableNumber; ++id) {
        const char* name = missionHandlerName(id);
        const bool accepted = name != nullptr ? MissionHandlerRegistry::builtInHandler(name) != nullptr
                                              : MissionHandlerRegistry::builtInDefaultRuns(id);
        if (accepted)
            ids.push_back(id);
    }
    // Bodies of the default handler under ids past the dispatch table
    // (1701) run too.
    for (int id : MissionHandlerRegistry::builtInDefaultIds()) {
        if (id > kLastTableNumber)
            ids.push_back(id);
    }
    return ids;
}

const MissionTable* referenceTable(int id)
{
    if (const MissionTable* table = findMissionTable(id))
        return table;
    static const std::vector<const MissionTable*> kLegacy = legacyMissionTables();
    for (const MissionTable* table : kLegacy) {
        if (table->id == id)
            return table;
    }
    static const std::vector<const MissionTable*> kDefault = defaultMissionTables();
    for (const MissionTable* table : kDefault) {
        if (table->id == id)
            return table;
    }
    static const std::vector<const MissionTable*> kPolygonBodies = polygonBodyMissionTables();
    for (const MissionTable* table : kPolygonBodies) {
        if (table->id == id)
            return table;
    }
    static const std::vector<const MissionTable*> kSelectionBodies = selectionBodyMissionTables();
    for (const MissionTable* table : kSelectionBodies) {
        if (table->id == id)
            return table;
    }
    return nullptr;
}

const MissionDescription* missionDescription(int id)
{
    for (const MissionDescription& description : kReferenceDescriptions) {
        if (description.id == id)
            return &description;
    }
    return nullptr;
}

std::string settingUnit(const SettingRow& row)
{
    if (row.unit != nullptr)
        return row.unit;
    switch (row.kind) {
    case SettingKind::Millimetres: return "map millimetres";
    case SettingKind::SquareMillimetres: return "square map millimetres";
    case SettingKind::Angle: return "degrees";
    case SettingKind::Boolean: return "flag";
    case SettingKind::Text:
    case SettingKind::List: return "text";
    case SettingKind::Path:
    case SettingKind::JoinedPath:
    case SettingKind::Connection: return "path";
    case SettingKind::Integer: return row.narrowing == Narrowing::Byte ? "count" : "integer";
    case SettingKind::Real: return std::string(row.element) == "Scale" ? "scale denominator" : "ground units";
    }
    return "";
}

std::string settingRange(const SettingRow& row)
{
    std::string range;
    if (row.narrowing == Narrowing::Byte)
        range = "0-255, other numbers fail the mission";
    else if (row.narrowing == Narrowing::SignWidened)
        range = "any integer (negative: widened with its sign)";
    else if (row.kind == SettingKind::Boolean)
        range = "`true`, `false`";
    else if (row.kind == SettingKind::List)
        range = "comma-separated, empty pieces dropped";
    else if (row.notNegative)
        range = "0 or more, a negative value fails the mission";
    if (row.range != nullptr)
        range = range.empty() ? std::string(row.range) : range + "; " + row.range;
    return range.empty() ? std::string("any") : range;
}

bool settingScaled(const SettingRow& row)
{
    return row.kind == SettingKind::Millimetres || row.kind == SettingKind::SquareMillimetres;
}

std::string missionReference(const std::string& examplesDir)
{
    const std::vector<int> ids = acceptedMissionIds();
    std::ostringstream out;
    out << "# Mission reference\n\n";
    out << "Every mission id this build of `taskrunner` runs, with its layers, settings, units, defaults and a "
           "worked example.\nThis file is written from the handlers' own tables: do not edit it; after changing a "
           "table run\n`"
        << kMissionReferenceCommand << "` (a test fails while it differs).\n\n";
    out << "## Contents\n\n";
    for (const char* family : missionFamilies()) {
        std::string line;
        for (int id : ids) {
            const MissionDescription* description = missionDescription(id);
            if (description != nullptr && std::string(description->family) == family)
                line += (line.empty() ? "" : ", ") + ("[" + std::to_string(id) + "](#mission-" + std::to_string(id) + ")");
        }
        out << "- " << family << ": " << (line.empty() ? "none built yet" : line) << "\n";
    }
    out << "\nA setting that is missing, empty or not of its kind takes its default; \"none\" as a default means "
           "no value is set, \"empty\" an empty text.\nLengths in map millimetres and areas in square map millimetres are turned into ground "
           "units by `Scale`\n(1 mm at 1:10000 is 10 m). Any id not listed here fails its mission without touching a "
           "store: an id the\ndispatch table names logs \"本程序未包含此任务（<handler>）\", any other \"未知，本程序没有此任务\".\n\n";
    for (int id : ids) {
        const MissionTable* table = referenceTable(id);
        const MissionDescription* description = missionDescription(id);
        if (table == nullptr || description == nullptr) {
            out << "## Mission " << id << "\n\nHandler `" << (missionHandlerName(id) ? missionHandlerName(id) : "DoDefaultMission")
                << "`: no table yet.\n\n";
            continue;
        }
        writeMissionSection(out, *table, *description, examplesDir);
    }
    return out.str();
}

std::string missionFamilyLines()
{
    const std::vector<int> ids = acceptedMissionIds();
    std::string lines;
    for (const char* family : missionFamilies()) {
        std::string line;
        for (int id : ids) {
            const MissionDescription* description = missionDescription(id);
            if (description != nullptr && std::string(description->family) == family)
                line += (line.empty() ? "" : " ") + std::to_string(id);
        }
        if (!line.empty())
            lines += "  " + std::string(family) + ": " + line + "\n";
    }
    return lines;
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
