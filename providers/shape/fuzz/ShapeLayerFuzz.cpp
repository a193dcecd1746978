// libFuzzer target for the shapefile provider. The input packs the files of
// one layer (see FuzzInput.h): a flag byte, then ".shp", ".shx", ".dbf" and
// ".rsi". They are written into a private folder and the layer is opened
// through the provider, every feature is read and the spatial index is
// queried. Any bytes must be refused or read; nothing may read outside its
// buffers (AddressSanitizer watches).

#include "FuzzInput.h"

#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <cstdint>

using namespace Vel;
using namespace Vel::StoreCore;

namespace {

const Fuzz::ScratchFolder& folder()
{
    static const Fuzz::ScratchFolder scratch;
    return scratch;
}

void readLayer(ShpDataStore* store)
{
    store->GetFeatureSchema();
    store->GetFeatureCount(true);
    store->GetMaxFeatureID();
    const Geometries::Envelope extent = store->GetExtent(true);

    store->ResetReading();
    while (Feature* feature = store->GetNextFeature())
        Feature::DestroyFeature(feature);

    // The index: one window over the whole extent and one over its lower
    // left quarter, each followed by reading what it found.
    Geometries::Envelope windows[2] = {
        Geometries::Envelope(extent.getMinX(), extent.getMinY(), extent.getMaxX(), extent.getMaxY()),
        Geometries::Envelope(extent.getMinX(), extent.getMinY(), (extent.getMinX() + extent.getMaxX()) / 2,
                             (extent.getMinY() + extent.getMaxY()) / 2)};
    for (const Geometries::Envelope& window : windows) {
        Geometries::Geometry* polygon = window.toPolygon();
        if (polygon == nullptr)
            continue;
        StoreCoreVectorT<int> ids = store->CriteriaQuery(nullptr, polygon, SpatialOperations_Intersects);
        Geometries::GeometryFactory::destoryGeometry(polygon);
        int read = 0;
        for (int id : ids) {
            if (++read > 64)
                break;
            if (Feature* feature = store->GetFeature(id))
                Feature::DestroyFeature(feature);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool utf8 = (data[0] & 1) != 0;
    const std::vector<Fuzz::Bytes> files = Fuzz::unpackFiles(data + 1, size - 1, 4);
    const Fuzz::ScratchFolder& scratch = folder();
    scratch.clear();
    const char* const extensions[4] = {".shp", ".shx", ".dbf", ".rsi"};
    for (int i = 0; i < 4; ++i) {
        // No ".rsi" part: the provider builds the index and writes it.
        if (i == 3 && files[i].size == 0)
            continue;
        if (!Fuzz::writeFile(scratch.file(std::string("layer") + extensions[i]), files[i].data, files[i].size))
            return 0;
    }

    ShpConnection* connection = new ShpConnection();
    connection->SetConnectionString(scratch.file("layer.shp").c_str());
    connection->SetEncoding(utf8 ? Encoding_UTF8 : Encoding_ASCII);
    connection->SetAccessUpdate(false);
    connection->Open();
    ShpDataStore* store = static_cast<ShpDataStore*>(connection->CreateDataStore());
    if (store != nullptr) {
        if (store->SetConnectionLyrRef(connection, "layer"))
            readLayer(store);
        store->Dispose();
    }
    connection->Dispose();
    return 0;
}
