#pragma once

// A block step that runs only the direction-group kernel on each block the
// frame hands it, as the direction-group operator does, and writes
// nothing: it records the parallel arcs the kernel found per block (in the
// order of the block loop) and the time the kernel took. The real-data
// test compares the operator's flags with it; the block-group bench times
// the kernel alone with it.

#include <RefineOps/BlockGroup/BlockPolygonFrame.h>
#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <Algorithm/topology/Topology.h>
#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace BlockGroupProbe {

class DirGroupKernelProbe : public Vel::RefineOps::BlockPolygonFrame::BlockStep {
public:
    Vel::RefineKernel::PolylineDirGroup& kernel() { return *m_kernel; }

    void blockRebuilt(Vel::Algorithm::Topology* topology, const std::vector<int>& nameBoundary,
                      const std::vector<int>& artificial) override
    {
        for (int position : nameBoundary)
            m_kernel->addNameBoudaryLayerID(position);
        for (int position : artificial)
            m_kernel->addArtificialLayerID(position);
        if (topology != nullptr)
            topology->buildTopoPolygon();
    }
    bool processBlock(const Vel::RefineOps::BlockPolygonFrame::Block& block) override
    {
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        m_kernel->setTopology(block.topology);
        m_kernel->setBlockPolygon(block.part);
        m_kernel->setSrsTopoArcs(*block.arcs);
        m_kernel->process();
        parallelCounts.push_back(m_kernel->getParallelTopoArcs().size());
        m_kernel->reset();
        kernelSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return true;
    }
    void blockWithoutArcs() override { m_kernel->reset(); }

    std::vector<std::size_t> parallelCounts;
    double kernelSeconds = 0;

private:
    Vel::RefineOps::KernelPtr<Vel::RefineKernel::PolylineDirGroup> m_kernel{
        Vel::RefineKernel::PolylineDirGroup::create()};
};

} // namespace BlockGroupProbe
