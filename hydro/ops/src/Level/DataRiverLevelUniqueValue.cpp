/*
 * Spreads river widths over a network from the features whose from width, to width and level
 * fields are filled in. process() makes a new kernel, replays the recorded settings, reads the
 * widths, builds the topology and splits its arcs into those with known widths and the rest. After
 * the kernel has run, its mode decides whether arc attributes or width pairs are written out.
 * Features and arcs are matched through a LayerFid key, made of the position of the layer in
 * m_sources and the feature's ID.
 */
#include <HydroOps/Level/DataRiverLevelUniqueValue.h>

#include "../Wrappers/RiverWrapperWriting.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <HydroKernel/Level/RiverLevelUniqueValue.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreRead.h>

#include <new>

namespace Vel {
namespace HydroOps {

using HydroKernel::RiverLevelUniqueValue;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kUniqueSubject = "river levels by unique values";

// A field's value as a number; false when the feature holds none or its
// text reads as no number.
bool uniqueNumberAt(const Feature& feature, int field, double& number)
{
    if (!feature.Attributemap().find(field))
        return false;
    return numberFromValue(feature.Attributemap().at(field), number);
}

} // namespace

DataRiverLevelUniqueValue::DataRiverLevelUniqueValue()
    : m_builder(RiverTopologyBuilder::Made::atConstruction), m_kernel(RiverLevelUniqueValue::create())
{
}

DataRiverLevelUniqueValue::~DataRiverLevelUniqueValue() = default;

DataRiverLevelUniqueValue* DataRiverLevelUniqueValue::create()
{
    return new (std::nothrow) DataRiverLevelUniqueValue();
}

void DataRiverLevelUniqueValue::destroy(DataRiverLevelUniqueValue*& object)
{
    delete object;
    object = nullptr;
}

DataRiverLevelUniqueValue* DataRiverLevelUniqueValue::clone() const { return create(); }
void DataRiverLevelUniqueValue::dispose() { delete this; }

// Clears the added unique values and levels but keeps m_kernelSettings, so a later process() still
// replays modes and the minimum width. Field names stay as well.
void DataRiverLevelUniqueValue::reset()
{
    m_sources.clear();
    m_results.clear();
    m_widthInfo.clear();
    m_mainRiverLevels.clear();
    m_kernelAdds.clear();
    if (m_kernel != nullptr) {
        m_kernel->reset();
        // The kernel lets go of the topology before the builder that supplied it is reset.
        m_kernel->setTopology(nullptr);
    }
    m_builder.reset();
}

void DataRiverLevelUniqueValue::addSourceLayer(DataStore* store)
{
    // Builder and m_sources receive the stores in the same order, which the matching of arcs to
    // features by layer number depends on. A null store still takes a position in m_sources;
    // readWidthInfo() skips it without shifting the numbers of the stores behind it.
    m_builder.addSource(store);
    m_sources.push_back(store);
}

void DataRiverLevelUniqueValue::setSourceLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addSourceLayer(store);
}

void DataRiverLevelUniqueValue::setResultLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addResultLayer(store);
}

// Applies the setting to the present kernel and also records it, because process() replaces the
// kernel and would otherwise lose it. With added set, the record goes into the list that reset()
// empties; otherwise into the one that outlives a reset.
void DataRiverLevelUniqueValue::applyKernelSetting(std::function<void(RiverLevelUniqueValue&)> setting, bool added)
{
    if (m_kernel != nullptr)
        setting(*m_kernel);
    (added ? m_kernelAdds : m_kernelSettings).push_back(std::move(setting));
}

void DataRiverLevelUniqueValue::addUniqueValue(double v)
{
    // The value is captured by copy, since the function is called again in process(), long after
    // this call has returned.
    applyKernelSetting([v](RiverLevelUniqueValue& k) { k.addUniqueValue(v); }, true);
}
void DataRiverLevelUniqueValue::addUniqueLevel(std::uint64_t v)
{
    applyKernelSetting([v](RiverLevelUniqueValue& k) { k.addUniqueLevel(v); }, true);
}
void DataRiverLevelUniqueValue::setIsNonLinearofMainRiverGradient(bool v)
{
    applyKernelSetting([v](RiverLevelUniqueValue& k) { k.setIsNonLinearofMainRiverGradient(v); }, false);
}
void DataRiverLevelUniqueValue::setIsLinkExport(bool v)
{
    applyKernelSetting([v](RiverLevelUniqueValue& k) { k.setIsLinkExport(v); }, false);
}
void DataRiverLevelUniqueValue::setModeStyle(std::uint64_t v)
{
    applyKernelSetting([v](RiverLevelUniqueValue& k) { k.setModeStyle(v); }, false);
}
void DataRiverLevelUniqueValue::setMinWidth(double v)
{
    applyKernelSetting([v](RiverLevelUniqueValue& k) { k.setMinWidth(v); }, false);
}

Algorithm::Topology* DataRiverLevelUniqueValue::getResultTopology() const
{
    return m_kernel != nullptr ? m_kernel->getTopology() : nullptr;
}

bool DataRiverLevelUniqueValue::readWidthInfo()
{
    if (m_sources.empty())
        return LastError::fail(kUniqueSubject, "no source layer was given");
    m_widthInfo.clear();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* store = m_sources[i];
        if (store == nullptr || store->GetFeatureSchema() == nullptr)
            continue;
        const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
        const std::string fromName = fieldNameIn(store, m_fromField);
        const std::string toName = fieldNameIn(store, m_toField);
        const std::string levelName = fieldNameIn(store, m_levelField);
        // A layer has to have all three fields, or it is passed over whole and its arcs count as
        // arcs without known widths.
        if (fromName.empty() || toName.empty() || levelName.empty())
            continue;
        const int from = schema->GetFieldIndex(fromName.c_str());
        const int to = schema->GetFieldIndex(toName.c_str());
        const int level = schema->GetFieldIndex(levelName.c_str());
        if (from < 0 || to < 0 || level < 0)
            continue;
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(store);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, features)) {
            for (const Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                // Feature 7 of the second source gets the key (1, 7). process() forms the same key
                // from an arc's layer ID and ID.
                const LayerFid key(static_cast<int>(i), feature->FID());
                // The sign is tested before the cast because converting a double of -1 or less to
                // an unsigned integer is undefined. A level of 3.7 is looked up as 3. A feature
                // can be reported as main river even if its widths turn out to be missing below.
                double levelNumber = 0.0;
                // A level is read as an integer: its fraction is dropped.
                if (uniqueNumberAt(*feature, level, levelNumber) && levelNumber >= 0 &&
                    m_mainRiverLevels.count(static_cast<std::uint64_t>(levelNumber)) != 0 && m_kernel != nullptr)
                    m_kernel->addMainRiverInfo(key);
                double fromWidth = 0.0;
                double toWidth = 0.0;
                // Both widths must be readable. A feature with just one of them gets no entry, and
                // its arcs end up among the others in process().
                if (uniqueNumberAt(*feature, from, fromWidth) && uniqueNumberAt(*feature, to, toWidth))
                    m_widthInfo.emplace(key, std::make_pair(fromWidth, toWidth));
            }
        }
        store->ResetReading();
    }
    return true;
}

void DataRiverLevelUniqueValue::buildTopology()
{
    // The build replaces the topology, so the kernel must not go on pointing to the old one.
    if (m_kernel != nullptr)
        m_kernel->setTopology(nullptr);
    OverlayOps::DataSpatialCheck* check = m_builder.get();
    if (check == nullptr)
        return;
    check->setMemeoryLinkFIDs(m_memoryLinkFIDs);
    check->setLinkArcStyle(m_linkArcStyle);
    check->setTopoProcessType(63u);
    m_builder.build();
}

bool DataRiverLevelUniqueValue::process()
{
    // A fresh kernel: the one of a run before keeps arcs of that run's
    // topology in its width and break tables.
    m_kernel.reset(RiverLevelUniqueValue::create());
    if (m_kernel == nullptr)
        return LastError::fail(kUniqueSubject, "no memory for the unique-value kernel");
    // The replay comes before readWidthInfo(), which reports main river features to this same
    // kernel; a kernel made after it would lack them. Plain settings go in first and added values
    // second, each list in the order of its calls.
    for (const auto& setting : m_kernelSettings)
        setting(*m_kernel);
    for (const auto& setting : m_kernelAdds)
        setting(*m_kernel);
    readWidthInfo();
    if (m_widthInfo.empty())
        return LastError::fail(kUniqueSubject, "no source feature carries a from width, a to width and a level");
    buildTopology();
    Algorithm::Topology* topology = m_builder.topology();
    if (topology == nullptr)
        return LastError::fail(kUniqueSubject, "no topology was built");

    // The vectors known, fromWidths and toWidths run in parallel: entry i of each belongs to the
    // same arc, so they have to grow together. Arcs with the same layer ID and ID find the same
    // entry and take the same pair of widths.
    RiverLevelUniqueValue::TopoArcVector known;
    RiverLevelUniqueValue::TopoArcVector others;
    RiverLevelUniqueValue::DoubleVector fromWidths;
    RiverLevelUniqueValue::DoubleVector toWidths;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const auto found = m_widthInfo.find(LayerFid(arc->getLayerID(), arc->getID()));
        if (found == m_widthInfo.end()) {
            others.push_back(arc);
            continue;
        }
        known.push_back(arc);
        fromWidths.push_back(found->second.first);
        toWidths.push_back(found->second.second);
    }
    RiverLevelUniqueValue& kernel = *m_kernel;
    kernel.setTopology(topology);
    kernel.setSrsArcs(known);
    kernel.setResArcs(others);
    kernel.setFromWidths(fromWidths);
    kernel.setToWidths(toWidths);
    kernel.process();

    // The lowest bit of the mode chooses the output: mode 2 writes the arc attributes, mode 3 the
    // width pairs.
    if ((kernel.getModeStyle() & 1) == 0)
        return exportResultData();
    RiverLevelUniqueValue::TopoArcVector arcs;
    RiverLevelUniqueValue::DoubleVector widths;
    // The widths come as one flat list, two for each arc. Arc 2 has its from width at index 4 and
    // its to width at index 5; with just 5 widths the loop stops before arc 2 instead of reading
    // past the end.
    kernel.getMapArcWidth(arcs, widths);
    ArcWidthMap map;
    for (std::size_t i = 0; i < arcs.size() && 2 * i + 1 < widths.size(); ++i)
        map.emplace(arcs[i], std::make_pair(widths[2 * i], widths[2 * i + 1]));
    return exportResultData2(map);
}

bool DataRiverLevelUniqueValue::exportResultData()
{
    Algorithm::Topology* topology = getResultTopology();
    if (topology == nullptr)
        return LastError::fail(kUniqueSubject, "no topology was processed to export");
    OverlayOps::TopologyArcBuilder builder;
    builder.setFlagField(m_uniqueValueField.c_str());
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // Keeps the low 32 bits of the attribute and reads them as a signed number: 0xffffffff is
        // written as -1, and 0x100000002 as 2.
        const std::string text =
            std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(arc->getAttribute() & 0xffffffffu)));
        builder.addFlagArcContent(arc, text.c_str());
        builder.addFlagArc(arc);
    }
    RiverArcRebuild job;
    job.subject = kUniqueSubject;
    job.topology = topology;
    job.sources = m_sources;
    job.results = m_results;
    job.restructEntity = true;
    return riverArcRebuild(builder, job);
}

bool DataRiverLevelUniqueValue::exportResultData2(ArcWidthMap& widths)
{
    ArcWiseExport job;
    job.subject = kUniqueSubject;
    job.topology = getResultTopology();
    job.sources = &m_sources;
    job.results = &m_results;
    job.fields = {m_fromField, m_toField};
    // The two values follow the order of job.fields, from width first. The first arc of the list
    // alone decides, so the list must not be empty; an arc the kernel gave no widths gets kNoWidth
    // twice. The map is captured by reference and has to live until exportArcWise() returns.
    job.values = [&widths](const TopoArcVector& arcs, std::vector<double>& values) {
        const auto found = widths.find(arcs.front());
        values[0] = found != widths.end() ? found->second.first : kNoWidth;
        values[1] = found != widths.end() ? found->second.second : kNoWidth;
    };
    return exportArcWise(job);
}

} // namespace HydroOps
} // namespace Vel
