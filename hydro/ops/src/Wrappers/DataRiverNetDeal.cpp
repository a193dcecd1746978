/*
 * Cleans up a river net in the kernel and writes the last source back, entity by entity, to one
 * result layer. There is no separate processing call: exportResultData runs the kernel itself and
 * then writes, so only the epsilons and buildTopology have to come before it.
 */
#include <HydroOps/Wrappers/DataRiverNetDeal.h>

#include "RiverWrapperWriting.h"

#include <HydroKernel/RiverNet/RiverNetDeal.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace HydroOps {

DataRiverNetDeal::DataRiverNetDeal() : m_core(RiverTopologyBuilder::Made::withFirstSource, StoredTopologySettings()) {}

DataRiverNetDeal::~DataRiverNetDeal() = default;

DataRiverNetDeal* DataRiverNetDeal::create() { return new (std::nothrow) DataRiverNetDeal(); }

void DataRiverNetDeal::destroy(DataRiverNetDeal*& object)
{
    delete object;
    object = nullptr;
}

DataRiverNetDeal* DataRiverNetDeal::clone() const { return create(); }
void DataRiverNetDeal::dispose() { delete this; }

void DataRiverNetDeal::setLengthEpsilon(double value) { m_core.kernel()->setLengthEpsilon(value); }
void DataRiverNetDeal::setAreaEpsilon(double value) { m_core.kernel()->setAreaEpsilon(value); }

bool DataRiverNetDeal::exportResultData()
{
    // The kernel runs on each export, also on a repeated one. When it cannot run, the export stops
    // here with its reason, before the kernel's topology is read.
    if (!m_core.runKernel([](HydroKernel::RiverNetDeal& kernel) { kernel.Process(); }))
        return StoreCore::LastError::fail("river net clean-up", "no topology was built to write");
    return riverEntityRebuild("river net clean-up", m_core.kernel()->getTopology(), m_core.lastSourceAtItsPosition(),
                              m_core.lastSourceLayerID(), m_dst);
}

void DataRiverNetDeal::buildTopology()
{
    m_core.build<false>();
}

} // namespace HydroOps
} // namespace Vel
