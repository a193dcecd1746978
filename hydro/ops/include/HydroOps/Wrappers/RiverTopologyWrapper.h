#pragma once

// The part of the six river topology wrappers that differs only by kernel:
// the owned builder (made at construction or with the first source layer)
// and kernel object, the topology settings kept until the build, the source
// layers in the order given, the build with the void name ids handed to the
// kernel where it takes them, and the kernel step over the builder's
// topology. Each wrapper holds one and adds its own layers and writing.

#include <HydroOps/Frame/RiverOperatorFrame.h>

#include <OverlayOps/DataSpatialCheck.h>

namespace Vel {
namespace HydroOps {

template <class Kernel>
class RiverTopologyWrapper {
public:
    RiverTopologyWrapper(RiverTopologyBuilder::Made made, const StoredTopologySettings& settings)
        : m_builder(made), m_kernel(Kernel::create()), m_settings(settings)
    {
    }
    RiverTopologyWrapper(const RiverTopologyWrapper&) = delete;
    RiverTopologyWrapper& operator=(const RiverTopologyWrapper&) = delete;

    RiverTopologyBuilder& builder() { return m_builder; }
    const RiverTopologyBuilder& builder() const { return m_builder; }
    Kernel* kernel() const { return m_kernel.get(); }
    StoredTopologySettings& settings() { return m_settings; }
    const StoreList& sources() const { return m_sources; }
    // The last source layer given; null before the first.
    StoreCore::DataStore* lastSource() const { return m_sources.empty() ? nullptr : m_sources.back(); }

    // The source list as the topology builders index it, holding only the
    // last source layer, at its own layer id: the layers before it are in
    // the topology but not written.
    StoreList lastSourceAtItsPosition() const
    {
        StoreList list;
        for (std::size_t i = 0; i < m_sources.size(); ++i)
            list.push_back(i + 1 == m_sources.size() ? m_sources[i] : nullptr);
        return list;
    }
    int lastSourceLayerID() const { return static_cast<int>(m_sources.size()) - 1; }

    void addSource(StoreCore::DataStore* store)
    {
        m_sources.push_back(store);
        m_builder.addSource(store);
    }
    // A name field kept as a copy of the caller's text; null or empty
    // clears it.
    void setTopoField(const char* name)
    {
        m_settings.nameFields.clear();
        if (name != nullptr && *name != '\0')
            m_settings.nameFields.push_back(name);
    }

    // The kept settings, then the builder's build; nothing without a
    // builder. With VoidNames the kernel gets the void name ids after it.
    template <bool VoidNames>
    void build()
    {
        OverlayOps::DataSpatialCheck* check = m_builder.get();
        if (check == nullptr)
            return;
        m_settings.applyTo(*check);
        m_builder.build();
        if constexpr (VoidNames) {
            Algorithm::AlgorithmVectorT<int> ids = m_builder.voidNameIDs();
            if (m_kernel != nullptr)
                m_kernel->setVoidNameIDs(ids);
        }
    }

    // The kernel over the builder's topology; nothing without one.
    template <class Step>
    bool runKernel(Step step)
    {
        Algorithm::Topology* topology = m_builder.topology();
        if (topology == nullptr || m_kernel == nullptr)
            return false;
        m_kernel->setTopology(topology);
        step(*m_kernel);
        return true;
    }

    // Forgets the source layers and resets the builder.
    void reset()
    {
        m_sources.clear();
        m_builder.reset();
    }

private:
    RiverTopologyBuilder m_builder;
    OwnedPtr<Kernel> m_kernel;
    StoredTopologySettings m_settings;
    StoreList m_sources;
};

} // namespace HydroOps
} // namespace Vel
