/*
 * Builds a topology from river source layers, has the kernel pick out the isolated arcs and writes
 * a 1 or 0 for them to the result layers. Layers and settings have to be in place before
 * process(), which runs buildTopology(), the kernel and exportResultData() in that order. The
 * builder supplies the topology and the kernel works on a pointer to it, while m_isolatedArcs
 * carries the picked arcs from process() to the callback of the export.
 */
#include <HydroOps/Isolate/DataIsolateRiver.h>

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace HydroOps {

DataIsolateRiver::DataIsolateRiver()
    : m_builder(RiverTopologyBuilder::Made::atConstruction), m_kernel(HydroKernel::IsolateRiver::create())
{
}

DataIsolateRiver::~DataIsolateRiver() = default;

DataIsolateRiver* DataIsolateRiver::create()
{
    // Without memory for the object this yields null instead of throwing, so callers have to test
    // the pointer.
    return new (std::nothrow) DataIsolateRiver();
}

void DataIsolateRiver::destroy(DataIsolateRiver*& object)
{
    delete object;
    object = nullptr;
}

DataIsolateRiver* DataIsolateRiver::clone() const
{
    // The clone is a newly constructed object: layers, settings and results of this one are not
    // carried over.
    return create();
}

void DataIsolateRiver::dispose()
{
    delete this;
}

void DataIsolateRiver::reset()
{
    m_sources.clear();
    m_results.clear();
    m_restrictLayers.clear();
    m_polygonLayers.clear();
    m_builder.reset();
    if (m_kernel != nullptr)
        m_kernel->reset();
    m_isolatedArcs.clear();
}

void DataIsolateRiver::addSourceLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataIsolateRiver::addResultLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void DataIsolateRiver::addRestrictLayer(StoreCore::DataStore* store)
{
    // buildTopology() matches these entries to m_sources by pointer, so a restrict layer that is
    // not also a source has no effect. The same holds for polygon layers.
    if (store != nullptr)
        m_restrictLayers.insert(store);
}

void DataIsolateRiver::addPolygonLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_polygonLayers.insert(store);
}

void DataIsolateRiver::setFuzzyTolerance(double value) { m_builder.setFuzzyTolerance(value); }
void DataIsolateRiver::setIntersectionEpsilon(double value) { m_builder.setIntersectionEpsilon(value); }
void DataIsolateRiver::setRedundancyVertexTolerance(double value) { m_builder.setRedundancyVertexTolerance(value); }

void DataIsolateRiver::setTopoProcessType(int value)
{
    // The step through unsigned keeps a negative value within 32 bits: -1 arrives as 4294967295,
    // not as a 64-bit number with all bits set.
    if (m_builder.get() != nullptr)
        m_builder.get()->setTopoProcessType(static_cast<std::uint64_t>(static_cast<unsigned>(value)));
}

void DataIsolateRiver::setLinkArcStyle(unsigned char value)
{
    if (m_builder.get() != nullptr)
        m_builder.get()->setLinkArcStyle(value);
}

void DataIsolateRiver::setMemeoryLinkFIDs(bool value)
{
    if (m_builder.get() != nullptr)
        m_builder.get()->setMemeoryLinkFIDs(value);
}

void DataIsolateRiver::addNameFields(const char* name)
{
    if (m_builder.get() != nullptr && name != nullptr && *name != '\0')
        m_builder.get()->addNameFields(name);
}

void DataIsolateRiver::setLengthEpsilon(double value) { m_kernel->setLengthEpsilon(value); }
void DataIsolateRiver::setModeStyle(unsigned char value) { m_kernel->setModeStyle(value); }
void DataIsolateRiver::setExtendLengthEpsilon(double value) { m_kernel->setExtendLengthEpsilon(value); }
void DataIsolateRiver::setDistanceEpsilon(double value) { m_kernel->setDistanceEpsilon(value); }
void DataIsolateRiver::setExtendStyle(unsigned char value) { m_kernel->setExtendStyle(value); }
void DataIsolateRiver::setAngleEpsilon(double value) { m_kernel->setAngleEpsilon(value); }
void DataIsolateRiver::setExtendScaleEpsilon(double value) { m_kernel->setExtendScaleEpsilon(value); }
void DataIsolateRiver::setMaxStrokeLength(double value) { m_kernel->setMaxStrokeLength(value); }
void DataIsolateRiver::setMaxStrokeRatio(double value) { m_kernel->setMaxStrokeRatio(value); }

Algorithm::Topology* DataIsolateRiver::getResultTopology() const
{
    return m_kernel != nullptr ? m_kernel->getTopology() : nullptr;
}

void DataIsolateRiver::buildTopology()
{
    if (m_builder.get() == nullptr)
        return;
    // The arcs of an earlier build, here and in the kernel's result, are
    // gone with its topology.
    m_isolatedArcs.clear();
    m_kernel->reset();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::DataStore* store = m_sources[i];
        m_builder.addSource(store);
        // The kernel is told of a layer by its position in m_sources: the third source is layer 2.
        const int layer = static_cast<int>(i);
        if (m_restrictLayers.count(store) != 0)
            m_kernel->addRestictLayerID(layer);
        // A polygon layer also counts as a restrict layer, whether or not it was added as one.
        if (m_polygonLayers.count(store) != 0) {
            m_kernel->addPolygonLayerID(layer);
            m_kernel->addRestictLayerID(layer);
        }
    }
    m_builder.build();
}

bool DataIsolateRiver::process()
{
    buildTopology();
    Algorithm::Topology* topology = m_builder.topology();
    if (topology == nullptr || m_sources.empty())
        return StoreCore::LastError::fail("isolated rivers", "no source layer was read into a topology");
    m_kernel->setTopology(topology);
    m_kernel->process();
    for (Algorithm::TopoArc* arc : m_kernel->getIsolateRiver())
        if (arc != nullptr)
            m_isolatedArcs.insert(arc);
    return exportResultData();
}

bool DataIsolateRiver::exportResultData()
{
    ArcWiseExport job;
    job.subject = "isolated rivers";
    job.topology = m_kernel != nullptr ? m_kernel->getTopology() : nullptr;
    job.sources = &m_sources;
    job.results = &m_results;
    if (!m_isolateField.empty())
        job.fields.push_back(m_isolateField);
    job.linkArcs = m_restructEntity;
    // One isolated arc is enough to mark the whole list: three arcs with one of them in
    // m_isolatedArcs give 1.0, three with none give 0.0. The list of values is empty when no
    // isolate field was named, and then there is nothing to fill.
    job.values = [this](const TopoArcVector& arcs, std::vector<double>& values) {
        if (values.empty())
            return;
        values[0] = 0.0;
        for (Algorithm::TopoArc* arc : arcs)
            if (m_isolatedArcs.count(arc) != 0)
                values[0] = 1.0;
    };
    return exportArcWise(job);
}

} // namespace HydroOps
} // namespace Vel
