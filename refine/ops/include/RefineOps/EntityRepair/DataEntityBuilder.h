#pragma once

// Entity areas rebuilt from a topology of a shared line layer and an entity
// line layer by the entity-build kernel, each written with the values of
// the entity-layer feature it belongs to. Constructed and deleted directly.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

namespace Vel {
namespace RefineKernel {
class EntityBuilder;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataEntityBuilder {
public:
    // Entities inserted with one list insertion each.
    static constexpr std::size_t kEntityBatch = 512;

    DataEntityBuilder();
    ~DataEntityBuilder();
    DataEntityBuilder(const DataEntityBuilder&) = delete;
    DataEntityBuilder& operator=(const DataEntityBuilder&) = delete;

    void setSharedLayer(StoreCore::DataStore* store) { m_shared = store; }
    void setEntityLayer(StoreCore::DataStore* store) { m_entity = store; }
    void setOutputLayer(StoreCore::DataStore* store) { m_output = store; }
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    // Builds the topology of the two layers and the entities.
    bool process();
    // Writes the entities into the output layer.
    bool outPut();

    // Empties the reader and the kernel; the layers stay.
    void reset();

private:
    StoreCore::DataStore* m_shared = nullptr;
    StoreCore::DataStore* m_entity = nullptr;
    StoreCore::DataStore* m_output = nullptr;
    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::EntityBuilder> m_kernel;
};

} // namespace RefineOps
} // namespace Vel
