// libFuzzer target for the GeoPackage geometry-blob codec of the SQLite
// store. The first byte chooses whether line strings read as rings; the rest
// is a blob, read as a geometry and as an envelope. Any bytes must be
// refused or read without reading outside the buffer (AddressSanitizer
// watches); a geometry that was read writes a blob that reads back to a
// geometry with the same blob.

#include "GeoPackageBlob.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Vel;

namespace {

struct Deleter {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
using GeometryPtr = std::unique_ptr<Geometries::Geometry, Deleter>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool rings = (data[0] & 1) != 0;
    const unsigned char* blob = data + 1;
    const size_t length = size - 1;
    Geometries::Envelope envelope;
    DbStore::GeoPackageBlob::envelope(blob, length, envelope);
    std::string error;
    GeometryPtr geometry(DbStore::GeoPackageBlob::read(blob, length, rings, &error));
    if (!geometry)
        return 0;
    std::vector<unsigned char> written;
    if (!DbStore::GeoPackageBlob::write(*geometry, 0, written, error))
        return 0;
    GeometryPtr again(DbStore::GeoPackageBlob::read(written.data(), written.size(), rings, &error));
    std::vector<unsigned char> rewritten;
    if (!again || !DbStore::GeoPackageBlob::write(*again, 0, rewritten, error) || rewritten != written)
        std::abort();
    return 0;
}
