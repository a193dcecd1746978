// The terrain-line steps: valley and ridge points, the segments linking them
// across neighbouring contours, the segments joined into lines, and the
// minor lines selected.

#include <IsolineKernel/kernel/IsolineKernel.h>
#include <IsolineKernel/terrain/TerrainLineConnect.h>
#include <IsolineKernel/terrain/TerrainLineSelect.h>
#include <IsolineKernel/terrain/TerrainPoints.h>
#include <IsolineKernel/terrain/TerrainTracer.h>

#include "LayerOutput.h"
#include "TerrainSteps.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>

#include <cstdio>
#include <map>

namespace Vel {
namespace IsolineKernel {

using namespace terrain_steps;

namespace {

// Runs the terrain stages as layer-to-layer steps, each reading one input store and writing one
// output store. Valley and ridge calls share a step and differ only in a flag, as do the two
// selection calls. The stages are chained through field names: the tracing step writes sID and
// eID, which the joining step requires, and the joining step writes CONTOUR_ID and TERRAIN_ID,
// which the selection step requires. Each step opens its layers, creates the output from a fresh
// schema, inserts features while gathering one success flag, and hands that flag to finishStep.
// The only member the steps set is m_terrainGroup, which outlives a valley tracing run.
constexpr int kFrameSides = 4;

} // namespace

bool IsolineKernel::getValleyPoints(const char* inputPath, const char* outputPath)
{
    return terrainPointsStep(inputPath, outputPath, true);
}

bool IsolineKernel::getRidgePoints(const char* inputPath, const char* outputPath)
{
    return terrainPointsStep(inputPath, outputPath, false);
}

// Writes one point feature for each point TerrainPoints finds on a contour, so a contour may give
// none or many. CONTOUR_ID holds the FID of the source contour as an integer here, whereas the
// joining step uses the same field name for text.
bool IsolineKernel::terrainPointsStep(const char* inputPath, const char* outputPath, bool valley)
{
    std::string input, output;
    InputLayer source;
    OutputLayer target;
    if (!openStepLayers(inputPath, outputPath, input, output, source, target))
        return false;
    {
        // The output is a point layer whatever the source geometry is; only the string encoding is
        // taken over. The schema lives just for this block, so field indexes are looked up
        // afterwards in the target's own schema.
        SchemaPtr schema = makeSchema({{"CONTOUR_ID", StoreCore::DataType_Int32, 10}}, Geometries::GeometryType_Point,
                                      source->GetFeatureSchema()->GetStringEncoding());
        target.adopt(createLayerStore(target.stagedPath(), source.get(), schema.get()));
    }
    if (target.get() == nullptr)
        return fail(output, "cannot be created");
    const int key = target->GetFeatureSchema()->GetFieldIndex("CONTOUR_ID");
    clearFilters(source.get());
    bool written = true;
    // With no features the loop is skipped and written stays true, so an empty input is no failure
    // and still reaches finishStep.
    if (source->GetFeatureCount(true) > 0) {
        while (StoreCore::Feature* read = source->GetNextFeature()) {
            FeaturePtr feature(read);
            const auto points = TerrainPoints::points(lineOf(feature.get()), m_parameter, valley);
            for (const Geometries::Point& p : points) {
                StoreCore::Feature out(-1, "", target->GetFeatureSchema());
                out.AddAttribute(key, StoreCore::Variant(feature->FID()));
                out.SetGeometry(Geometries::GeometryFactory::createPoint(p), true);
                // The insert stands left of && so that it runs even after an earlier one failed.
                // Swapping the operands would stop all inserts after the first failure. Once
                // false, the flag stays false.
                written = target->InsertFeature(&out) >= 0 && written;
            }
        }
    }
    return finishStep(written, output, source, target);
}

bool IsolineKernel::getValleyLines(const char* inputPath, const char* outputPath)
{
    return terrainLinesStep(inputPath, outputPath, true);
}

bool IsolineKernel::getRidgeLines(const char* inputPath, const char* outputPath)
{
    return terrainLinesStep(inputPath, outputPath, false);
}

// Builds the contour group that answers neighbour queries. The store, elevation field and interval
// are set before initialize, and the tree is built after it. The store is detached at the end
// because the group can outlive the step that owns the source layer.
std::unique_ptr<ContourGroup> IsolineKernel::makeTerrainGroup(StoreCore::DataStore* store) const
{
    auto group = std::make_unique<ContourGroup>();
    group->setDataStore(store);
    group->setElevationFieldName(m_elevationFieldName.c_str());
    group->setContourInterval(m_contourInterval);
    group->initialize();
    group->buildNeighborTree();
    // The group keeps its records and tree; it reads nothing more.
    group->setDataStore(nullptr);
    return group;
}

char IsolineKernel::terrainNeighbourType() const
{
    // Without an elevation field every contour reads at one elevation, so
    // "another elevation" would find nothing.
    return m_elevationFieldName.empty() ? ContourGroup::kAllNeighbors : ContourGroup::kOtherNeighbors;
}

// Traces segments from each contour to its neighbours and writes them as two-point lines, with the
// starting contour in sID and the one reached in eID. All lines are loaded first, since tracing a
// contour needs the geometry of others that may come later in the layer.
bool IsolineKernel::terrainLinesStep(const char* inputPath, const char* outputPath, bool valley)
{
    std::string input, output;
    InputLayer source;
    OutputLayer target;
    if (!openStepLayers(inputPath, outputPath, input, output, source, target))
        return false;
    {
        SchemaPtr schema = makeSchema(
            {{"sID", StoreCore::DataType_Int32, 10}, {"eID", StoreCore::DataType_Int32, 10}},
            source->GetFeatureSchema()->GetGeomType(), source->GetFeatureSchema()->GetStringEncoding());
        target.adopt(createLayerStore(target.stagedPath(), source.get(), schema.get()));
    }
    if (target.get() == nullptr)
        return fail(output, "cannot be created");
    const int sKey = target->GetFeatureSchema()->GetFieldIndex("sID");
    const int eKey = target->GetFeatureSchema()->GetFieldIndex("eID");

    // Replaces any group left by an earlier run. As a ridge run drops its own group at the end, it
    // also leaves none from a previous valley run.
    m_terrainGroup = makeTerrainGroup(source.get());
    const char type = terrainNeighbourType();
    clearFilters(source.get());

    // Every contour once, in reading order.
    std::vector<int> order;
    std::map<int, LinePtr> lines;
    while (StoreCore::Feature* read = source->GetNextFeature()) {
        FeaturePtr feature(read);
        // The id is recorded even when the feature has no line, so such a feature still counts
        // towards the total from which the last four are left out.
        order.push_back(feature->FID());
        // The line is cloned because the feature that owns it goes away at the end of this pass,
        // while tracing needs it after the whole layer is read.
        if (const Geometries::LineString* line = lineOf(feature.get()))
            lines[feature->FID()] = LinePtr(line->clone());
    }
    source->ResetReading();

    bool written = true;
    TerrainTracer tracer(m_parameter, valley);
    // The last four contours read are not traced from, but they stay in lines and can still be
    // reached as neighbours. Ten contours give six traced ones, at positions 0 to 5; four or fewer
    // give none. The comparison keeps the unsigned subtraction from wrapping round to a huge
    // count.
    const std::size_t traced = order.size() > kFrameSides ? order.size() - kFrameSides : 0;
    for (std::size_t t = 0; t < traced; ++t) {
        const int id = order[t];
        auto own = lines.find(id);
        if (own == lines.end())
            continue;
        const Algorithm::AlgorithmVectorT<int> neighbourList = m_terrainGroup->getNeighborContour(id, type);
        // ids and neighbours must stay parallel, because a segment names its neighbour by
        // position. If the group returns 3, 9 and 12 and contour 9 has no line, ids becomes 3, 12,
        // and a segment with neighbour 1 gets eID 12. Indexing neighbourList instead would give 9.
        std::vector<int> ids;
        std::vector<const Geometries::LineString*> neighbours;
        for (std::size_t k = 0; k < neighbourList.size(); ++k) {
            auto found = lines.find(neighbourList[k]);
            if (found == lines.end())
                continue;
            ids.push_back(neighbourList[k]);
            neighbours.push_back(found->second.get());
        }
        for (const TerrainTracer::Segment& segment : tracer.trace(id, own->second.get(), ids, neighbours)) {
            StoreCore::Feature out(-1, "", target->GetFeatureSchema());
            out.AddAttribute(sKey, StoreCore::Variant(id));
            out.AddAttribute(eKey, StoreCore::Variant(ids[static_cast<std::size_t>(segment.neighbour)]));
            out.SetGeometry(lineFrom({segment.from, segment.to}).release(), true);
            written = target->InsertFeature(&out) >= 0 && written;
        }
    }
    // The ridge step keeps no group; the valley step keeps it for the
    // problem report.
    if (!valley)
        m_terrainGroup.reset();
    return finishStep(written, output, source, target);
}

// Joins traced segments into longer lines. Each output line carries, as text, the ids of the
// contours it touches and of the segments it was made from.
bool IsolineKernel::connectTerrainLines(const char* inputPath, const char* outputPath)
{
    std::string input, output;
    InputLayer source;
    OutputLayer target;
    if (!openStepLayers(inputPath, outputPath, input, output, source, target))
        return false;
    const int sKey = source->GetFeatureSchema()->GetFieldIndex("sID");
    const int eKey = source->GetFeatureSchema()->GetFieldIndex("eID");
    // This check comes before the output store is created, so a layer without these fields is
    // turned down early.
    if (sKey < 0 || eKey < 0)
        return fail(input, "has no sID or eID field");
    {
        SchemaPtr schema = makeSchema(
            {{"CONTOUR_ID", StoreCore::DataType_String, 150}, {"TERRAIN_ID", StoreCore::DataType_String, 150}},
            source->GetFeatureSchema()->GetGeomType(), source->GetFeatureSchema()->GetStringEncoding());
        target.adopt(createLayerStore(target.stagedPath(), source.get(), schema.get()));
    }
    if (target.get() == nullptr)
        return fail(output, "cannot be created");
    const int contourKey = target->GetFeatureSchema()->GetFieldIndex("CONTOUR_ID");
    const int terrainKey = target->GetFeatureSchema()->GetFieldIndex("TERRAIN_ID");
    clearFilters(source.get());

    std::vector<TerrainLineConnect::Segment> segments;
    while (StoreCore::Feature* read = source->GetNextFeature()) {
        FeaturePtr feature(read);
        const Geometries::LineString* line = lineOf(feature.get());
        if (line == nullptr)
            continue;
        TerrainLineConnect::Segment segment;
        segment.id = feature->FID();
        // The points are copied, not referenced, since the feature is released on each pass and
        // connect runs only after the loop. The segment id is the FID in the input layer, and it
        // is what ends up in TERRAIN_ID.
        segment.points.assign(line->begin(), line->end());
        const auto& values = feature->Attributemap();
        segment.startContour = intValue(values, sKey, -1);
        segment.endContour = intValue(values, eKey, -1);
        segments.push_back(std::move(segment));
    }
    bool written = true;
    for (const TerrainLineConnect::Line& joined : TerrainLineConnect::connect(segments)) {
        StoreCore::Feature out(-1, "", target->GetFeatureSchema());
        out.AddAttribute(contourKey, StoreCore::Variant(TerrainLineConnect::idText(joined.contourIds).c_str()));
        out.AddAttribute(terrainKey, StoreCore::Variant(TerrainLineConnect::idText(joined.segmentIds).c_str()));
        out.SetGeometry(lineFrom(joined.points).release(), true);
        written = target->InsertFeature(&out) >= 0 && written;
    }
    return finishStep(written, output, source, target);
}

bool IsolineKernel::selectTerrainLines(const char* inputPath, const char* outputPath)
{
    return terrainSelectStep(inputPath, outputPath, false);
}

bool IsolineKernel::selectTerrainLinesDifferent(const char* inputPath, const char* outputPath)
{
    return terrainSelectStep(inputPath, outputPath, true);
}

// Runs one of two selection rules and copies the chosen lines with their flag. Lines absent from
// the selection are not written, and the output follows the order of the selection, not that of
// the input.
bool IsolineKernel::terrainSelectStep(const char* inputPath, const char* outputPath, bool different)
{
    std::string input, output;
    InputLayer source;
    OutputLayer target;
    if (!openStepLayers(inputPath, outputPath, input, output, source, target))
        return false;
    const int contourIn = source->GetFeatureSchema()->GetFieldIndex("CONTOUR_ID");
    const int terrainIn = source->GetFeatureSchema()->GetFieldIndex("TERRAIN_ID");
    if (contourIn < 0 || terrainIn < 0)
        return fail(input, "has no CONTOUR_ID or TERRAIN_ID field");
    {
        SchemaPtr schema = makeSchema({{"CONTOUR_ID", StoreCore::DataType_String, 150},
                                       {"TERRAIN_ID", StoreCore::DataType_String, 150},
                                       {"FLAG", StoreCore::DataType_Int32, 10}},
                                      source->GetFeatureSchema()->GetGeomType(),
                                      source->GetFeatureSchema()->GetStringEncoding());
        target.adopt(createLayerStore(target.stagedPath(), source.get(), schema.get()));
    }
    if (target.get() == nullptr)
        return fail(output, "cannot be created");
    const int contourKey = target->GetFeatureSchema()->GetFieldIndex("CONTOUR_ID");
    const int terrainKey = target->GetFeatureSchema()->GetFieldIndex("TERRAIN_ID");
    const int flagKey = target->GetFeatureSchema()->GetFieldIndex("FLAG");
    clearFilters(source.get());

    // Keeps the features alive, because lines holds bare pointers to their geometry. Moving the
    // owning pointer into the map leaves the feature itself in place, so the pointer stored just
    // before stays valid.
    std::map<int, FeaturePtr> features;
    std::vector<TerrainLineSelect::Line> lines;
    while (StoreCore::Feature* read = source->GetNextFeature()) {
        FeaturePtr feature(read);
        const int id = feature->FID();
        const Geometries::LineString* line = lineOf(feature.get());
        if (line == nullptr)
            continue;
        lines.push_back({id, line});
        features[id] = std::move(feature);
    }
    const TerrainLineSelect::Selection selection =
        different ? TerrainLineSelect::selectDifferent(lines) : TerrainLineSelect::select(lines);
    bool written = true;
    for (const auto& [id, flag] : selection) {
        // Every selected id must be one that was passed in through lines; for an unknown id the
        // map would add an empty entry and yield null.
        const StoreCore::Feature* feature = features[id].get();
        StoreCore::Feature out(-1, "", target->GetFeatureSchema());
        const auto& values = feature->Attributemap();
        // Values are read by source index and written by target index, as the two schemas may
        // order their fields differently. A value missing in the source is left unset in the
        // output.
        if (values.find(contourIn))
            out.AddAttribute(contourKey, values.at(contourIn));
        if (values.find(terrainIn))
            out.AddAttribute(terrainKey, values.at(terrainIn));
        out.AddAttribute(flagKey, StoreCore::Variant(flag));
        // The geometry is cloned because the source feature still owns its own, while the output
        // feature takes over what it is given.
        out.SetGeometry(feature->GetGeometry()->clone(), true);
        written = target->InsertFeature(&out) >= 0 && written;
    }
    return finishStep(written, output, source, target);
}

} // namespace IsolineKernel
} // namespace Vel
