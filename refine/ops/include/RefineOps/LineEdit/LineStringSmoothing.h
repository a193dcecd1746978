#pragma once

// Every line of every feature smoothed on its own by the LineStringSmooth
// kernel and copied, with its attributes, into a result layer: no topology
// is built, so a boundary two features share is smoothed twice and may
// part. Points and multipoints pass unchanged; features without geometry
// are dropped.
//
// Source layer i writes into result layer i, or into the last result layer
// when there are fewer. Values travel by field name into the result
// layer's own schema (a field it lacks is left out), and every written
// feature gets an id of the result layer (FID -1 on insert).
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/LineShape/LineStringSmooth.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace RefineOps {

class LineStringSmoothing {
public:
    LineStringSmoothing();
    ~LineStringSmoothing();
    LineStringSmoothing(const LineStringSmoothing&) = delete;
    LineStringSmoothing& operator=(const LineStringSmoothing&) = delete;

    static LineStringSmoothing* create();
    static void destroy(LineStringSmoothing*& op);

    // Empties both layer lists and resets the kernel (its settings stay).
    void reset();
    // Null entries are kept in place (a null source is skipped at process,
    // a null result pairs with nothing).
    void addSourceLayer(StoreCore::DataStore* store) { m_sources.push_back(store); }
    void addOutputLayer(StoreCore::DataStore* store) { m_results.push_back(store); }

    void setSmoothRate(double rate) { m_kernel->setSmoothRate(rate); }
    void setTension(double tension) { m_kernel->setTension(tension); }
    // Styles 0 to 10; any other value leaves the style as it was.
    void setSmoothStyle(std::uint64_t style);
    RefineKernel::LineStringSmooth* getKernel() const { return m_kernel.get(); }

    // False without a source or a result layer, or when a result layer is
    // missing or refuses a feature (the features of that source after it
    // are not read).
    bool process();

private:
    KernelPtr<RefineKernel::LineStringSmooth> m_kernel;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
};

} // namespace RefineOps
} // namespace Vel
