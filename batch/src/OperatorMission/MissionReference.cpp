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
    {48, "land use", "polygon merge",
        "The merge of mission 36: input i into output i, overlapping polygons merged.",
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
    {88, "roads", "one feature per class of a field's values",
        "Keeps, per value of `Field`, the first feature or, with `BufferDis` above 0, the features no nearer than "
        "that to one kept before in x and y.",
        kAtParaIn},
    {96, "contours", "short-contour deletion",
        "Keeps each line part at least `LineLength` long whose ends lie at least `NodeDistance` apart, as a feature "
        "of its own with its contour's attributes.",
        kAtParameter},
    {100, "land use", "field values carried into a destination",
        "Appends the features of `SrcFilePath` to the existing `DstFilePath` layer, each `Field` pair's source "
        "value in its destination field; with `PrimaryField` only features whose key the destination lacks. The "
        "destination is changed in a staged copy that replaces it after success.",
        "`SrcFilePath`, `DstFilePath`: children of `ParaIn`; `PrimaryField`, `Field` (and every element after the "
        "first `Field`), each with `srcField` and `dstField` attributes: children of `ParaIn/Parameter`"},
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
    {150, "stores", "city and county merge",
        "Merges the county folders' layers into one shapefile per layer and writes the county and city mission "
        "files from three templates.",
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
    {197, "contours", "contour lines from DEMs",
        "Traces contour lines from each DEM of the `DemDataStore` layers into the line layer at the same position "
        "of the `DstDataStore` layers, the level in a field.",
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
    {1701, "roads", "line linking with nodes",
        "Links the lines of input i with the nodes of the `LinkNode` layer within its `Tolerance`, writing the "
        "node's `LinkNodeField` into `LinkField`, into output i.",
        kAtParaIn},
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
                << (row.countAcrossElements ? " store of the same position over every element" : " store of the same position")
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
