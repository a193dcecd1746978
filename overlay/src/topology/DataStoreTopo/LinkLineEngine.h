#pragma once

// The joining engine of the line-linking statics of DataStoreTopo: end-to-end
// joining or road strokes over a list of line geometries, and the writing of
// joined lines with the attributes of their representatives.

#include "StoreTopoSupport.h"

#include <Geometries/MultiLineString.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
class RoadNetworkProcessor;
}
namespace OverlayOps {
namespace LinkLineEngine {

// The arc-linking style of the topologies the joins are built on.
const unsigned char kLinkArcStyle = 8;

// The lines joined from an input list: one representative input index and
// one member group (input indexes) per output line, in output order.
struct LinkResult {
    std::unique_ptr<Geometries::MultiLineString, StoreTopoSupport::GeometryDeleter> lines;
    std::vector<int> representatives;
    std::vector<std::vector<int> > groups;

    std::size_t size() const { return representatives.size(); }
    const Geometries::LineString* line(std::size_t k) const
    {
        return static_cast<const Geometries::LineString*>(lines->getGeometry(k));
    }
};

struct ProcessorDeleter {
    void operator()(RefineKernel::RoadNetworkProcessor* processor) const;
};
typedef std::unique_ptr<RefineKernel::RoadNetworkProcessor, ProcessorDeleter> ProcessorHolder;

// The stroke processor of an optimised join over the store (null without
// optimise).
ProcessorHolder makeProcessor(StoreCore::DataStore* source, bool optimise);

// Joins the geometries: along strokes with a processor, else end to end.
void linkLineGeometries(LinkResult& out, RefineKernel::RoadNetworkProcessor* processor,
                        const std::vector<const Geometries::Geometry*>& inputs, double tolerance);

// Writes each output line as a new feature with the attributes of the source
// feature fids[representative], reading the representatives in blocks of
// 512. False (reason held) when the result store refuses a feature.
bool writeLinked(StoreCore::DataStore* source, StoreCore::DataStore* result, const LinkResult& link,
                 const std::vector<int>& fids);

// The FIDs of a text of decimal ids joined by ","; parts that are not a
// decimal integer are skipped.
std::vector<int> parseFidText(const char* text);

} // namespace LinkLineEngine
} // namespace OverlayOps
} // namespace Vel
