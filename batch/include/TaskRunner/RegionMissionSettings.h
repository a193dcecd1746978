#pragma once

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStores.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace TaskRunner {

// Mission settings that select or join features by regions and sheet edges.

// The ids of the store's features that pass the spatial test of the filter
// kind (the text read as an int: 0 contains, 1 intersects, 2 the point test,
// 3 and 4 the tests with the area and length ratios) against the regions of
// the GeometryFilter element, each grown by BufferDis. Regions are the
// features of the FilePath stores (those meeting the SQL attribute when it
// is not empty), BoundingBox rectangles and Circle polygons of 200 points;
// IsAbsoluteValue "true" takes filterIdsByGeometries2 instead of
// filterIdsByGeometries. Empty for a null element or store, or no region.
// The tested store stays the caller's.
StoreCore::StoreCoreVectorT<int> buildBufferRegion(const MissionElement* filter, StoreCore::DataStore* store,
                                                   const std::string& kind, const std::string& base);

// Joins the source layers into the output layer with edge matching: the
// edges are the features of MatchEdgeFilePath or, when it is missing or
// does not open, the extent rectangles of the sources; MatchEdgeBuffer,
// Tolerance (both at least 0) and the IdentityField list configure the
// match. False, doing nothing, without sources or output; otherwise the
// result of writing the output (the reason of a failure in
// StoreCore::LastError). The stores stay the caller's.
bool runEdgeMatching(const MissionElement* paraIn, const DataStoreList& sources, StoreCore::DataStore*& output,
                     const std::string& base);

} // namespace TaskRunner
} // namespace Vel
