/*
 * Prepares the topology for the road-shape operators, either by importing a stored one or by
 * building it from the line layers.
 */
#include "RoadShapeBuild.h"

#include <OverlayOps/DataSpatialCheck.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

bool buildRoadShapeTopology(OverlayOps::DataSpatialCheck* check, const StoreCoreVectorT<DataStore*>& lines)
{
    if (check == nullptr)
        return LastError::fail("topology build", "the operator has no topology reader");
    check->setDistinguishLayerIDOfNameID(false);
    check->setVoidNameIDNegativeOne(true);
    check->setTopoProcessType(63);
    if (check->importTopology())
        return check->getTopology() != nullptr;
    // Starts at the number of stores already held: with 2 held and 3 lines given, only lines[2] is
    // added, and on a repeated call nothing is.
    for (std::size_t i = static_cast<std::size_t>(check->getOriginDataStoreCount()); i < lines.size(); ++i)
        check->addOriginDataStore(lines[i]);
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("topology build", "no line layer was given");
    // A failed read does not end the build; the result depends on whether a topology exists.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some road features could not be read");
    return check->getTopology() != nullptr;
}

} // namespace RefineOps
} // namespace Vel
