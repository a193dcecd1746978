/*
 * Recognises auxiliary roads, either block by block or over the whole network, and writes the arcs
 * to the result layers. process2 first ranks the road codes for the kernel and then takes process
 * if block layers were given, or processNetwork if not. Both go through startRun, which drops the
 * earlier findings, checks the result layers and builds the topology anew. recognize is the one
 * place that runs the kernel, and it stores each run's arcs and pairs in m_runs. The kernel is
 * reset at the end of a run, so the findings have to be read from m_runs.
 */
#include <RefineOps/RoadShape/DataAuxiRoadRecognize.h>

#include "../RoadNetwork/RoadArcExport.h"
#include "RoadShapeBuild.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/match/DataSemanticsContent.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <IO/StringConvert.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using OverlayOps::DataSemanticsContent;
using OverlayOps::DataSpatialCheck;
using RefineKernel::AuxiRoadRecognize;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// An arc with its box and the box of its middle widened by the search
// distance, taken once per run over the blocks.
struct AuxiArcBoxes {
    TopoArc* arc;
    Geometries::Envelope envelope;
    Geometries::Envelope middle;
};

std::vector<AuxiArcBoxes> auxiArcBoxes(Algorithm::Topology* topology, double reach)
{
    std::vector<AuxiArcBoxes> boxes;
    for (TopoArc* arc : topology->getTopoArcs()) {
        const Geometries::LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
        // Arcs without points have no middle, so they are left out here and never count as near a
        // block.
        if (line == nullptr || line->getPointsCount() == 0)
            continue;
        const Geometries::Point middle =
            Algorithm::GeometryAlgorithm::cacPointOnLineString(line, 0.5, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        Geometries::Envelope around(middle.getX(), middle.getY(), middle.getX(), middle.getY());
        around.expandBy(reach);
        boxes.push_back({arc, arc->getEnvelope(), around});
    }
    return boxes;
}

// Releases a prepared polygon through the library that made it, on each way out of the loop in
// searchBlockLayer.
struct AuxiPreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};

// The sort index of a code text as the road layers hold it: as given, or
// in the data code page for layers whose texts are not UTF-8.
bool auxiCodeSortIndex(const DataSemanticsContent& content, const std::string& text, std::uint64_t& index)
{
    if (content.cacContentSortIndex(text.c_str(), index))
        return true;
    char* local = IO::StringConvert::convertUTF8_To_Ascii(text.c_str());
    if (local == nullptr)
        return false;
    // If the conversion left the text unchanged, a second lookup could only fail again and is
    // skipped. The result is taken before local is freed, since the lookup still reads that
    // buffer.
    const bool known = text != local && content.cacContentSortIndex(local, index);
    IO::StringConvert::freeString(local);
    return known;
}

} // namespace

void DataAuxiRoadRecognize::ContentDeleter::operator()(DataSemanticsContent* content) const
{
    DataSemanticsContent::destroy(content);
}

DataAuxiRoadRecognize::DataAuxiRoadRecognize() : m_kernel(AuxiRoadRecognize::create()) {}

DataAuxiRoadRecognize::~DataAuxiRoadRecognize() = default;

// Unlike a missing code sorter, which giveCodes makes when it is needed, a missing kernel or
// reader makes the operator useless, so null is answered.
DataAuxiRoadRecognize* DataAuxiRoadRecognize::create()
{
    auto* op = new (std::nothrow) DataAuxiRoadRecognize();
    if (op != nullptr && (op->m_kernel == nullptr || op->m_frame.getDataSpatialCheck() == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataAuxiRoadRecognize::destroy(DataAuxiRoadRecognize*& op)
{
    delete op;
    op = nullptr;
}

void DataAuxiRoadRecognize::reset()
{
    m_frame.emptyReader();
    m_blocks.clear();
    m_nameFields.clear();
    m_codePairs.clear();
    m_codePriority.clear();
    m_codeField.clear();
    m_kernel->reset();
    m_runs.clear();
}

// Only noted here: the reader gets the whole list from buildRoadShapeTopology at each build.
void DataAuxiRoadRecognize::addLineSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataAuxiRoadRecognize::addPolygonDataStore(DataStore* store)
{
    if (store != nullptr)
        m_blocks.push_back(store);
}

void DataAuxiRoadRecognize::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void DataAuxiRoadRecognize::addNameFields(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    // The reader keeps its names from one build to the next (until reset):
    // handing them over again at each build would list them twice.
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->addNameFields(name);
    m_nameFields.emplace_back(name);
}

void DataAuxiRoadRecognize::addSemanticsFieldContent(const char* value)
{
    if (value != nullptr && *value != '\0')
        m_codePriority.emplace_back(value);
}

// A pair needs both codes; if either is null or empty the whole pair is ignored. The order
// matters, the main code first and the auxiliary code second.
void DataAuxiRoadRecognize::addCodePair(const char* mainCode, const char* auxiliaryCode)
{
    if (mainCode != nullptr && *mainCode != '\0' && auxiliaryCode != nullptr && *auxiliaryCode != '\0')
        m_codePairs.emplace_back(mainCode, auxiliaryCode);
}

#define VEL_AUXI_READER_SETTER(name, type)                                                                     \
    void DataAuxiRoadRecognize::name(type value)                                                               \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_AUXI_READER_SETTER(setMemeoryLinkFIDs, bool)
VEL_AUXI_READER_SETTER(setLinkArcStyle, unsigned char)
VEL_AUXI_READER_SETTER(setTopoProcessType, std::uint64_t)
VEL_AUXI_READER_SETTER(setImportTopoConnectionString, const char*)
VEL_AUXI_READER_SETTER(setExportTopoConnectionString, const char*)
#undef VEL_AUXI_READER_SETTER

bool DataAuxiRoadRecognize::buildTopology()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("topology build", "the operator has no topology reader");
    // The tolerances are handed over at each build. Since each run builds again, a changed value
    // takes effect with the next run.
    check->setFuzzyTolerance(m_fuzzyTolerance);
    check->setIntersectionEpsilon(m_intersectionEpsilon);
    check->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    if (buildRoadShapeTopology(check, m_sources))
        return true;
    return LastError::fail("auxiliary roads", LastError::has() ? LastError::text()
                                                                : std::string("no topology has been built"));
}

bool DataAuxiRoadRecognize::giveCodes()
{
    // The sorter is made on first use and kept for later runs.
    if (m_content == nullptr)
        m_content.reset(DataSemanticsContent::create());
    if (m_content == nullptr)
        return LastError::fail("auxiliary roads", "no memory for the code sorter");
    // Each run ranks the codes afresh: the sorter adds to what it holds.
    m_content->reset();
    for (DataStore* store : m_sources)
        m_content->addSrsDataStore(store);
    m_content->addNameFields(m_codeField.c_str());
    // The values go in the order in which they were added.
    for (const std::string& value : m_codePriority)
        m_content->addSemanticsFieldContent(value.c_str());
    // Cleared right before process, so that a reason found afterwards can only come from the
    // ranking. That is how a reading failure is told from having nothing to rank.
    LastError::clear();
    if (!m_content->process()) {
        // Without a code field or a road there is nothing to rank; a layer
        // whose reading broke off is a failure.
        if (LastError::has())
            return LastError::fail("auxiliary roads", LastError::text());
        return true;
    }
    // Hands the kernel the rank of each road's code under its layer and feature number. Entries
    // the sorter cannot describe are passed over, so the -1 starting values never reach the
    // kernel.
    for (std::uint64_t i = 0; i < m_content->getFeatureCount(); ++i) {
        int layer = -1;
        int feature = -1;
        std::uint64_t rank = 0;
        if (m_content->getFeatureInfo(i, layer, feature, rank))
            m_kernel->addFeatureCode(layer, feature, rank);
    }
    for (const auto& pair : m_codePairs) {
        std::uint64_t mainRank = 0;
        std::uint64_t auxiliaryRank = 0;
        // Codes are compared by rank, so a pair is useful only when both of its codes have one. If
        // either is unknown to the sorter, the pair is dropped without an error.
        if (auxiCodeSortIndex(*m_content, pair.first, mainRank)
            && auxiCodeSortIndex(*m_content, pair.second, auxiliaryRank))
            m_kernel->addCodePair(mainRank, auxiliaryRank);
    }
    return true;
}

// Takes a null block for a run over the whole network. The run is passed by value: the caller
// fills in where it belongs, and this method adds the arcs and pairs before moving it into m_runs.
void DataAuxiRoadRecognize::recognize(Geometries::Polygon* block, const AuxiRoadRecognize::ArcList& arcs,
                                      RecognitionRun run)
{
    m_kernel->setTopology(m_frame.getTopology());
    m_kernel->setBlockPolygon(block);
    m_kernel->setSrsTopoArcs(arcs);
    // A run that finds no pair answers false: that is a finding, not a
    // failure.
    m_kernel->process();
    // Arcs are noted as layer id and arc id, not as pointers, so the findings stay readable after
    // the topology has been rebuilt.
    for (const TopoArc* arc : arcs)
        run.arcs.emplace_back(arc->getLayerID(), arc->getID());
    run.pairs = m_kernel->getAuxiPairs();
    m_runs.push_back(std::move(run));
}

// The codes must reach the kernel before either run, because both runs end by resetting it.
// Calling process directly skips the ranking.
bool DataAuxiRoadRecognize::process2()
{
    if (!giveCodes())
        return false;
    if (!m_blocks.empty())
        return process();
    return processNetwork();
}

// The setup both runs share. process passes false for restructEntity, while processNetwork passes
// m_restructEntity.
void DataAuxiRoadRecognize::roadBuilder(OverlayOps::TopologyArcBuilder& builder, bool restructEntity)
{
    builder.setSourceLayers(m_sources);
    builder.setResultLayers(m_results);
    builder.setTopology(m_frame.getTopology());
    builder.setRestuctEntity(restructEntity);
}

bool DataAuxiRoadRecognize::startRun()
{
    LastError::clear();
    m_runs.clear();
    // The layers are checked first, so unusable result layers fail before the costlier build. The
    // old findings are gone in either case.
    return checkArcResultLayers(m_sources, m_results) && buildTopology();
}

bool DataAuxiRoadRecognize::processNetwork()
{
    if (!startRun())
        return false;
    Algorithm::Topology* topology = m_frame.getTopology();
    AuxiRoadRecognize::ArcList arcs;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    // An empty network is not an error: no run is recorded, and the builder is still called.
    if (!arcs.empty())
        recognize(nullptr, arcs, RecognitionRun());
    OverlayOps::TopologyArcBuilder builder;
    roadBuilder(builder, m_restructEntity);
    const bool written = runArcBuilder(builder);
    m_kernel->reset();
    return written;
}

bool DataAuxiRoadRecognize::searchBlockLayer(DataStore* blocks, int blockLayer)
{
    // Taken before the features are read, so the middle of each arc is computed once and not again
    // for each block.
    const std::vector<AuxiArcBoxes> boxes = auxiArcBoxes(m_frame.getTopology(), m_fuzzyTolerance);
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(blocks);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    while (reader.getNextBlock(fids, features)) {
        for (StoreCore::Feature* feature : features) {
            Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            Geometries::GeoVectorT<Geometries::Geometry*> parts;
            Algorithm::GeometryAlgorithm::geometryMulti2SingleAry(geometry, parts);
            // k counts all parts, including those skipped below. For a geometry made of a polygon,
            // a line and a polygon, the runs carry blockPart 0 and 2.
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (parts[k] == nullptr || parts[k]->getGeometryType() != Geometries::GeometryType_Polygon)
                    continue;
                auto* part = static_cast<Geometries::Polygon*>(parts[k]);
                std::unique_ptr<GeosBridge::PreparedGeometry, AuxiPreparedRelease> prepared(
                    GeosBridge::GeometryPreparedAlgo::create(part));
                // Ends the whole layer, and through ok in process also the remaining layers.
                // Findings recorded up to here stay in m_runs.
                if (prepared == nullptr)
                    return LastError::fail("block layer " + std::to_string(blockLayer),
                                           "block " + std::to_string(feature->FID()) + " cannot be prepared");
                const Geometries::Envelope partBox = part->getEnvelope();
                AuxiRoadRecognize::ArcList near;
                // The cheap box test comes first and spares most arcs far away the exact one. The
                // second test looks at the middle of the arc, so an arc that only clips a corner
                // of the block, with its middle well outside, is not taken.
                for (const AuxiArcBoxes& box : boxes)
                    if (box.envelope.intersect(partBox)
                        && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared.get(), box.middle))
                        near.push_back(box.arc);
                RecognitionRun run;
                run.blockLayer = blockLayer;
                run.blockFeature = feature->FID();
                run.blockPart = k;
                // Called even when near is empty, so each polygon part that gets this far has an
                // entry in m_runs.
                recognize(part, near, std::move(run));
                // clear and not reset between parts: the reset comes in process, after the last
                // block layer. recognize has already copied the pairs out.
                m_kernel->clear();
            }
        }
    }
    return true;
}

bool DataAuxiRoadRecognize::process()
{
    if (!startRun())
        return false;
    Algorithm::Topology* topology = m_frame.getTopology();
    topology->buildTopoPolygon();
    bool ok = true;
    // b is the position of the layer in m_blocks and becomes blockLayer in the findings. The loop
    // stops at the first layer that fails.
    for (std::size_t b = 0; b < m_blocks.size() && ok; ++b)
        ok = searchBlockLayer(m_blocks[b], static_cast<int>(b));
    // Stands before the test of ok, so the kernel is emptied after a failed search as well. The
    // topology store is written only if all block layers went through.
    m_kernel->reset();
    if (!ok || !writeTopologyStore(m_frame.getDataSpatialCheck()))
        return false;
    OverlayOps::TopologyArcBuilder builder;
    roadBuilder(builder, false);
    builder.setProcessedArcs({}, {}, false);
    builder.setIdentityWithNameID(false);
    builder.setArcEntityStyle(1);
    return runArcBuilder(builder);
}

} // namespace RefineOps
} // namespace Vel
