// libFuzzer target for the geometry blob reader. Any input must be either
// refused or read into a geometry whose blob reads back to the same blob; the
// reader must never read outside the input (AddressSanitizer watches).

#include <StoreCore/GeometriesStream.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using Vel::Geometries::Envelope;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;
using Vel::StoreCore::GeometriesStream;

namespace {

// The blob of a geometry read from blob, or null when blob is refused.
unsigned char* reencode(const unsigned char* blob, uint64_t size, uint64_t& outSize) {
    Geometry* g = GeometriesStream::GeometryFromWkb(blob, size);
    if (!g)
        return nullptr;
    unsigned char* out = nullptr;
    GeometriesStream::GeometryToWkb(g, out, outSize);
    GeometryFactory::destoryGeometry(g);
    if (!out) {
        fprintf(stderr, "an accepted blob gave a geometry without a blob\n");
        abort();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Envelope box;
    GeometriesStream::GeometryEnvelopeFromWkb(data, size, box);

    uint64_t firstSize = 0;
    unsigned char* first = reencode(data, size, firstSize);
    if (!first)
        return 0;
    uint64_t secondSize = 0;
    unsigned char* second = reencode(first, firstSize, secondSize);
    if (!second || secondSize != firstSize || std::memcmp(first, second, firstSize) != 0) {
        fprintf(stderr, "a written blob does not read back to itself\n");
        abort();
    }
    GeometriesStream::FreeBlob(first);
    GeometriesStream::FreeBlob(second);
    return 0;
}
