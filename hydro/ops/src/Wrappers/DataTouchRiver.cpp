/*
 * Runs the kernel's touching river pass on a topology built from the source layers and rebuilds
 * the arcs of the last source into one result layer. The order is buildTopology, process,
 * exportResultData, with void name ids and epsilons set on the kernel before process.
 */
#include <HydroOps/Wrappers/DataTouchRiver.h>

#include "RiverWrapperWriting.h"

#include <HydroKernel/RiverNet/TouchMainRive.h>

#include <new>

namespace Vel {
namespace HydroOps {

DataTouchRiver::DataTouchRiver() : m_core(RiverTopologyBuilder::Made::withFirstSource, StoredTopologySettings()) {}

DataTouchRiver::~DataTouchRiver() = default;

DataTouchRiver* DataTouchRiver::create() { return new (std::nothrow) DataTouchRiver(); }

void DataTouchRiver::destroy(DataTouchRiver*& object)
{
    delete object;
    object = nullptr;
}

DataTouchRiver* DataTouchRiver::clone() const { return create(); }
void DataTouchRiver::dispose() { delete this; }

void DataTouchRiver::setVoidNameIDs(Algorithm::AlgorithmVectorT<int>& ids) { m_core.kernel()->setVoidNameIDs(ids); }
void DataTouchRiver::setAngleEpsilon(double value) { m_core.kernel()->setAngleEpsilon(value); }
void DataTouchRiver::setLengthEpsilon(double value) { m_core.kernel()->setLengthEpsilon(value); }

void DataTouchRiver::process()
{
    m_core.runKernel([](HydroKernel::TouchMainRive& kernel) { kernel.process(); });
}

bool DataTouchRiver::exportResultData()
{
    RiverArcRebuild job;
    job.subject = "touching rivers";
    // The kernel's own topology of its result, not the builder's.
    job.topology = m_core.kernel()->getTopology();
    job.sources = m_core.lastSourceAtItsPosition();
    // A null pointer must not enter the list: riverArcRebuild takes an empty list as nothing to
    // write and answers true, but would hand a null entry on to the builder.
    if (m_dst != nullptr)
        job.results.push_back(m_dst);
    // The id limits the export to the last source, though the topology was built from the sources
    // together.
    job.exportLayerIDs.push_back(m_core.lastSourceLayerID());
    job.identityWithNameID = true;
    job.restructEntity = false;
    return riverArcRebuild(job);
}

void DataTouchRiver::buildTopology()
{
    m_core.build<true>();
}

} // namespace HydroOps
} // namespace Vel
