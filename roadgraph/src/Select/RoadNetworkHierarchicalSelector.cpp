// Road layers written store to store with the measures of their strokes.

#include <RoadGraphOps/Select/RoadNetworkHierarchicalSelector.h>

#include <RoadGraphOps/Select/RoadNetworkHierarchicalSelect.h>
#include <RoadGraphOps/Select/RoadSelectMeasureText.h>

#include <OverlayOps/TopologyArcBuilder.h>
#include <StoreCore/LastError.h>

#include <vector>

namespace Vel {
namespace RoadGraphOps {

// Drives the stroke measuring kernel from layer to layer: process prepares the network and runs
// the kernel, and exportDataResult attaches the measures to the arcs and rebuilds the destination
// layers. The kernel is created here and handed to the base class, which keeps it as m_kernel. The
// export reads the tables the kernel holds, so it has to come after process and before reset.
RoadNetworkHierarchicalSelector::RoadNetworkHierarchicalSelector()
    : RoadSelectorCore(RoadNetworkHierarchicalSelect::create())
{
}

RoadNetworkHierarchicalSelector::~RoadNetworkHierarchicalSelector() { reset(); }

RoadNetworkHierarchicalSelector* RoadNetworkHierarchicalSelector::create()
{
    return new RoadNetworkHierarchicalSelector();
}

void RoadNetworkHierarchicalSelector::destroy(RoadNetworkHierarchicalSelector*& selector)
{
    delete selector;
    selector = nullptr;
}

RoadNetworkHierarchicalSelect* RoadNetworkHierarchicalSelector::getKernel() const
{
    // The cast is unchecked and relies on the constructor having passed in a kernel of exactly
    // this type.
    return static_cast<RoadNetworkHierarchicalSelect*>(m_kernel);
}

void RoadNetworkHierarchicalSelector::process()
{
    if (prepareNetwork())
        getKernel()->process();
}

bool RoadNetworkHierarchicalSelector::exportDataResult()
{
    const char* subject = "road network hierarchy";
    if (!exportReady(subject))
        return false;
    RoadSelectKernel::TopoArcVector arcs;
    Algorithm::AlgorithmVectorT<double> bc, cc, dc, length, weight;
    getKernel()->getArcInfos(arcs, bc, cc, dc, length, weight);
    OverlayOps::TopologyArcBuilder builder;
    // The kernel pushes to all its filled lists together, so comparing the weights alone covers
    // the others. Without arcs the builder gets no fields or contents, yet the rebuild below still
    // runs.
    if (!arcs.empty() && arcs.size() == weight.size()) {
        // This order must match the values array below. With only the degree and weight fields
        // named, each text holds those two values in that order.
        const std::string* fields[] = {&m_bcField, &m_dcField, &m_lengthField, &m_weightField};
        for (const std::string* field : fields)
            if (!field->empty())
                builder.addFlagField(field->c_str());
        builder.setFlagArcs(arcs);
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            // Only the declared fields get a value: the builder splits the
            // text into them in order.
            const double values[] = {bc[i], dc[i], length[i], weight[i]};
            std::vector<double> written;
            for (std::size_t f = 0; f < 4; ++f)
                if (!fields[f]->empty())
                    written.push_back(values[f]);
            builder.addFlagArcContent(arcs[i], roadMeasureTexts(written).c_str());
        }
    }
    if (!rebuild(builder)) {
        StoreCore::LastError::setIfNone(subject, "the destination layers could not be rebuilt");
        return false;
    }
    return true;
}

void RoadNetworkHierarchicalSelector::reset()
{
    resetNetwork();
    getKernel()->reset();
}

} // namespace RoadGraphOps
} // namespace Vel
