// The joining engine of the line-linking statics of DataStoreTopo.

#include "LinkLineEngine.h"

#include <OverlayOps/DataStoreSetup.h>

#include <CartoKernel/reshape/PolylinePlastic.h>
#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

namespace Vel {
namespace OverlayOps {
namespace LinkLineEngine {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::MultiLineString;
using RefineKernel::RoadNetworkProcessor;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;
using StoreTopoSupport::FeatureHolder;
using StoreTopoSupport::TopologyHolder;

namespace {

// Turns a list of line geometries into joined lines, remembers which inputs went into them, and
// writes them out as features. With a processor the inputs become arcs of a topology whose strokes
// are joined; without one the end-to-end joiner does the work. Both paths fill the lines,
// representatives and groups of LinkResult in step, so position k means the same output line in
// all three. The writer maps a representative through the caller's FID list, which must therefore
// run parallel to the inputs.
const double kStrokeAngleEpsilon = 0.3;
const double kStrokeNearByBuffer = 10.0;
// Replaces the value above for geographic stores, whose coordinates are angles, so that 10 units
// would reach far too wide.
const double kStrokeNearByBufferGeographic = 0.0001;
const std::size_t kWriteBlock = 512;

// The ids in order of first appearance.
std::vector<int> distinctInOrder(const std::vector<int>& ids)
{
    // A sort would lose the order that callers use when they take group[0] as a fallback: 3, 1, 3,
    // 2 gives 3, 1, 2.
    std::vector<int> result;
    for (int id : ids)
        if (std::find(result.begin(), result.end(), id) == result.end())
            result.push_back(id);
    return result;
}

void passThrough(LinkResult& out, const LineString* line, int index)
{
    // The input stays with its owner, so a clone goes into the output. All three parts of the
    // result grow together here, which keeps index k aligned.
    out.lines->addLineString(static_cast<LineString*>(line->clone()), true);
    out.representatives.push_back(index);
    out.groups.push_back(std::vector<int>(1, index));
}

void addStrokeInput(LinkResult& out, Topology& topology, const LineString* line, int index)
{
    if (line == nullptr)
        return;
    // A closed line has no free end to join at, so it never becomes an arc. It reaches the output
    // while the inputs are still being read, hence ahead of the strokes, and output order need not
    // follow input order.
    if (line->getGeometryType() == Geometries::GeometryType_LinearRing || line->isClosed()) {
        passThrough(out, line, index);
        return;
    }
    TopoArc* arc = TopoArc::createArc(static_cast<LineString*>(line->clone()), true);
    if (arc == nullptr)
        return;
    arc->setLayerID(0);
    // The arc ID carries the input index through the topology steps and is read back from the
    // strokes. The parts of one multi-line share it, so an ID can occur several times in a stroke.
    arc->setID(index);
    topology.addTopoArc(arc, true, -1, -1);
}

// Joins the lines along the strokes of the processor; closed lines pass
// through as they are.
void linkLinesByStrokes(LinkResult& out, RoadNetworkProcessor* processor, const std::vector<const Geometry*>& inputs,
                        double tolerance)
{
    if (inputs.empty())
        return;
    TopologyHolder topology(Topology::createTopology());
    topology->setFuzzyTolerance(tolerance);
    topology->setLinkArcStyle(kLinkArcStyle);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Geometry* input = inputs[i];
        // Skipping leaves a gap in the numbering rather than shifting it: after a null at 1, the
        // next input still has index 2.
        if (input == nullptr)
            continue;
        const int index = static_cast<int>(i);
        const auto type = input->getGeometryType();
        if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
            addStrokeInput(out, *topology, static_cast<const LineString*>(input), index);
        } else if (type == Geometries::GeometryType_MultiLineString) {
            const auto* multi = static_cast<const MultiLineString*>(input);
            for (std::uint64_t m = 0; m < multi->getCount(); ++m)
                addStrokeInput(out, *topology, multi->getLineString(m), index);
        }
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    // With nothing but closed lines there are no arcs, and the result already holds what
    // passThrough added.
    if (topology->getTopoArcsSize() == 0)
        return;

    // One processor serves many calls, so the state of the previous group is cleared first. The
    // strokes point at arcs of this topology, and the processor is detached below because the
    // topology ends with this function.
    processor->reset();
    processor->setLineTopology(topology.get());
    processor->process(false);
    RoadNetworkProcessor::StrokeList strokes;
    processor->getStrokeResult(strokes);
    processor->setLineTopology(nullptr);

    for (const RoadNetworkProcessor::Stroke& stroke : strokes) {
        if (stroke.empty())
            continue;
        Geometry* joined = nullptr;
        Algorithm::AlgorithmVectorT<TopoArc*> heads;
        Algorithm::TopologyEntityBuild::linkTopoArcs(stroke, joined, heads, true);
        // Takes ownership before the null check, so the joined geometry is released on each way
        // out of the iteration.
        StoreTopoSupport::GeometryHolder owner(joined);
        if (joined == nullptr)
            continue;
        std::vector<int> ids;
        for (TopoArc* arc : stroke)
            ids.push_back(arc->getID());
        // A stroke may come back as several lines, and each of them gets the members of the whole
        // stroke: arcs with IDs 4, 4, 7 give the group 4, 7 for all its lines.
        const std::vector<int> group = distinctInOrder(ids);
        Geometries::GeoVectorT<LineString*> lines;
        Algorithm::GeometryUtil::getLineString(joined, lines);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            out.lines->addLineString(lines[k], false);
            // The head arc of line k names the representative; where there is none, the first
            // member of the stroke stands in.
            out.representatives.push_back(k < heads.size() && heads[k] != nullptr ? heads[k]->getID() : group[0]);
            out.groups.push_back(group);
        }
    }
}

} // namespace

void ProcessorDeleter::operator()(RoadNetworkProcessor* processor) const
{
    RoadNetworkProcessor::destroy(processor);
}

ProcessorHolder makeProcessor(DataStore* source, bool optimise)
{
    // The null holder is what later selects end-to-end joining in linkLineGeometries.
    if (!optimise)
        return ProcessorHolder();
    ProcessorHolder processor(RoadNetworkProcessor::create());
    processor->setAngleEpsilon(kStrokeAngleEpsilon);
    processor->setNodeNearByBuffer(DataStoreSetup::isDataStoreGeographic(source) ? kStrokeNearByBufferGeographic
                                                                                 : kStrokeNearByBuffer);
    processor->setResMaxAngleLink(true);
    return processor;
}

void linkLineGeometries(LinkResult& out, RoadNetworkProcessor* processor,
                        const std::vector<const Geometry*>& inputs, double tolerance)
{
    out.representatives.clear();
    out.groups.clear();
    // An existing collection is kept, so index k matches only if it is empty on entry; callers
    // pass a fresh LinkResult.
    if (!out.lines)
        out.lines.reset(Geometries::GeometryFactory::createMultiLineString());
    if (processor != nullptr) {
        linkLinesByStrokes(out, processor, inputs, tolerance);
        return;
    }
    CartoKernel::PolylinePlastic::GeometryList lines;
    for (const Geometry* input : inputs)
        lines.push_back(const_cast<Geometry*>(input));
    MultiLineString* joined = out.lines.get();
    CartoKernel::PolylinePlastic::SourceLists sources;
    const CartoKernel::PolylinePlastic::IndexList firsts =
        CartoKernel::PolylinePlastic::linkLineStringTopo(lines, tolerance, joined, &sources);
    for (std::size_t k = 0; k < firsts.size(); ++k) {
        out.representatives.push_back(static_cast<int>(firsts[k]));
        std::vector<int> group;
        // A line without a source list becomes a group of its first input alone.
        if (k < sources.size())
            group.assign(sources[k].begin(), sources[k].end());
        else
            group.push_back(static_cast<int>(firsts[k]));
        out.groups.push_back(distinctInOrder(group));
    }
}

bool writeLinked(DataStore* source, DataStore* result, const LinkResult& link, const std::vector<int>& fids)
{
    // Blocks limit how many features are held at once: 1300 lines run as 0-511, 512-1023 and
    // 1024-1299.
    for (std::size_t begin = 0; begin < link.size(); begin += kWriteBlock) {
        const std::size_t end = std::min(link.size(), begin + kWriteBlock);
        std::vector<int> wanted;
        for (std::size_t k = begin; k < end; ++k)
            wanted.push_back(fids[static_cast<std::size_t>(link.representatives[k])]);
        // Several lines can share a representative, so its feature is read once per block.
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        std::map<int, FeatureHolder> features;
        for (int fid : wanted)
            if (Feature* feature = source->GetFeature(fid))
                features[fid] = FeatureHolder(feature);
        for (std::size_t k = begin; k < end; ++k) {
            const int fid = fids[static_cast<std::size_t>(link.representatives[k])];
            auto found = features.find(fid);
            if (found == features.end())
                return StoreCore::LastError::fail(StoreTopoSupport::storeName(source) + " line join",
                                                  "feature " + std::to_string(fid) + " cannot be read back");
            Feature* feature = found->second.get();
            // The same feature object may serve several lines of the block: its attributes stay,
            // while geometry and FID are replaced before each insert. The line remains owned by
            // the link result.
            feature->SetGeometry(const_cast<LineString*>(link.line(k)), false);
            feature->SetFID(-1);
            if (result->InsertFeature(feature) < 0) {
                StoreCore::LastError::setIfNone(StoreTopoSupport::storeName(result) + " line join",
                                                "the joined line cannot be written");
                return false;
            }
        }
    }
    return true;
}

std::vector<int> parseFidText(const char* text)
{
    std::vector<int> fids;
    if (text == nullptr)
        return fids;
    const char* part = text;
    while (true) {
        const char* comma = part;
        // Splits at commas, so " 12, x,,7" yields 12 and 7. Repeated ids are kept.
        while (*comma != '\0' && *comma != ',')
            ++comma;
        std::string piece(part, comma);
        const std::size_t first = piece.find_first_not_of(" \t");
        const std::size_t last = piece.find_last_not_of(" \t");
        if (first != std::string::npos) {
            piece = piece.substr(first, last - first + 1);
            char* stop = nullptr;
            errno = 0;
            const long value = std::strtol(piece.c_str(), &stop, 10);
            // The piece must be consumed whole, errno catches values beyond long, and the range
            // test covers platforms where long is wider than int. The character test also refuses
            // line breaks, which strtol would skip at the start.
            if (*stop == '\0' && errno == 0 && value >= INT_MIN && value <= INT_MAX
                && piece.find_first_not_of("+-0123456789") == std::string::npos)
                fids.push_back(static_cast<int>(value));
        }
        if (*comma == '\0')
            break;
        part = comma + 1;
    }
    return fids;
}

} // namespace LinkLineEngine
} // namespace OverlayOps
} // namespace Vel
