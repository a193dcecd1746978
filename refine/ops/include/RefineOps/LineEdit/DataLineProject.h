#pragma once

// Pseudo-node chains of a topology replaced by pieces of their simplified
// line. A topology is built over the operate layers; each chain of arcs
// joined at pseudo nodes becomes one line, which is simplified, and the
// projection kernel cuts the simplified line into new arcs that stand for
// the chain's arcs. process changes the topology; outPut writes it, entity
// by entity, into the result layers (result i takes operate layer i). No
// mission calls this operator.
//
// Life cycle: create, the layer adders, the settings, process, outPut,
// destroy. Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace Algorithm {
class TopoArc;
}
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace RefineOps {

class DataLineProject {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> LayerList;

    DataLineProject();
    ~DataLineProject();
    DataLineProject(const DataLineProject&) = delete;
    DataLineProject& operator=(const DataLineProject&) = delete;

    static DataLineProject* create();
    static void destroy(DataLineProject*& op);

    // Empties both lists and the topology builder.
    void reset();

    // A null store is ignored; an operate layer is also an origin store.
    void addOperateDataStore(StoreCore::DataStore* store);
    void setOperateDataStores(const LayerList& stores);
    void addResOperateDataStore(StoreCore::DataStore* store);
    void setResOperateDataStores(const LayerList& stores) { m_resultLayers = stores; }

    void setEpsilon(double value) { m_epsilon = value; }
    // The simplification method number (see LineStringSimplifier).
    void setSimplifyType(int value) { m_simplifyType = value; }
    void setFuzzyTolerance_Source(double value);
    void setIntersectionEpsilon_Source(double value);
    void setRedundancyVertexTolerance_Source(double value);

    // False, with the topology as built, for empty or unequal lists, a
    // failed build or no chain.
    bool process();
    // False before a topology was built or when a layer refused a feature.
    bool outPut();

    // The line through the chain's arcs in chain order, each join point
    // once; null for an empty chain or a broken one. The caller releases it.
    static Geometries::LineString* chainLine(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& chain);

private:
    LayerList m_operateLayers;
    LayerList m_resultLayers;
    double m_epsilon = -1;
    int m_simplifyType = 4;
    KernelPtr<OverlayOps::DataSpatialCheck> m_check;
};

} // namespace RefineOps
} // namespace Vel
