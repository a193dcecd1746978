/*
 * Sorts the lines of a layer into those that are closed or run from frame to frame, and those that
 * end in the open. searchConnectedLine copies each line into one of two lists during the read, and
 * the second callback writes both lists to their layers.
 */
#include <RefineOps/Contour/ContourLineResiver.h>

#include <Geometries/LineString.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

bool ContourLineResiver::searchConnectedLine(DataStore* source, DataStore* connectedOut, DataStore* danglingOut)
{
    if (source == nullptr || connectedOut == nullptr || danglingOut == nullptr)
        return LastError::fail("contour sorting", "a source or output layer is missing");
    m_writes.beginWrite(connectedOut);
    m_writes.beginWrite(danglingOut);
    StoreCoreVectorT<Feature*> connected;
    StoreCoreVectorT<Feature*> dangling;
    bool ok = OverlayOps::readBlocks(
        source, nullptr,
        [&](int, Feature& feature) {
            const Geometries::Geometry* g = feature.GetGeometry();
            if (g->getGeometryType() != Geometries::GeometryType_LineString)
                return true;
            const auto* line = static_cast<const Geometries::LineString*>(g);
            if (line->isEmpty())
                return true;
            // Closed needs exactly equal end points. A line with a single end on the frame counts
            // as dangling, because both ends have to lie on a side.
            const bool closed = line->getStart() == line->getEnd();
            const bool frameToFrame = !closed && sideOf(line->getStart()) >= 0 && sideOf(line->getEnd()) >= 0;
            DataStore* target = closed || frameToFrame ? connectedOut : danglingOut;
            Feature* copy = outputCopyOf(feature, target);
            copy->SetGeometry(line->clone(), true);
            (target == connectedOut ? connected : dangling).push_back(copy);
            return true;
        },
        [&]() { return insertAndRelease(connectedOut, connected) && insertAndRelease(danglingOut, dangling); });
    // Copies of a pass that broke off are released unwritten.
    for (StoreCoreVectorT<Feature*>* list : {&connected, &dangling}) {
        for (Feature* feature : *list)
            Feature::DestroyFeature(feature);
        list->clear();
    }
    connectedOut->ResetReading();
    danglingOut->ResetReading();
    return ok;
}

} // namespace RefineOps
} // namespace Vel
