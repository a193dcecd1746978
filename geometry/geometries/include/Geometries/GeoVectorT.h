#ifndef VEL_GEOMETRIES_GEOVECTORT_H
#define VEL_GEOMETRIES_GEOVECTORT_H

// Growable array exported by the Geometries library.
//
// A GeoVectorT is a handle to one heap array object that only this library
// allocates and frees (or a block lent by its caller, freed by the caller's
// function: see GeoVectorPolicy): every member that allocates, grows,
// shrinks or frees storage is compiled once inside the library for the
// closed list of element types declared at the end of this header. The
// read-only accessors are defined here so that hot loops over vertices stay
// inlined.
//
// Elements of class type are owned (copied in, destroyed on removal);
// elements of pointer type are plain values: what they point to is never
// created, copied or deleted by the container.
//
// The implementation is HeapVectorT: sizes beyond max_size throw
// std::length_error("vector<T> too long") and leave the container as it was;
// assign reuses the capacity.

#include <Geometries/HeapVectorT.h>

namespace Vel {
namespace Geometries {

class Geometry;
class Point;
class PointZ;
class PointID;
class LineString;
class LineStringZ;
class LinearRing;
class LinearRingZ;
class Polygon;
class PolygonZ;
class Envelope;
class EnvelopeZ;
class LineSegment;

// A container may take a block lent by its caller (takeLentBlock): room that
// the lender allocated together with one word in front of it, naming the
// function that frees the allocation. Where the container frees the block,
// it calls that function on the allocation.
struct GeoVectorPolicy {
    static constexpr bool kCheckLength = true;
    static constexpr bool kAssignRangeRebuilds = false;
    static constexpr bool kAssignFillRebuilds = false;
    static constexpr bool kLentBlocks = true;
    // Frees an allocation that starts with the word naming this function.
    using Release = void (*)(void* allocation) noexcept;
    // The word in front of a lent block.
    static constexpr std::size_t kLentWordBytes = sizeof(Release);
    // The room to lend in an allocation of kLentWordBytes more than the
    // block's bytes (aligned for the elements, at 8 bytes at most), release
    // written in front of it.
    static void* lentRoom(void* allocation, Release release) noexcept;
    static void releaseLentBlock(void* room) noexcept;
};

template <class T>
class GeoVectorT : public HeapVectorT<T, GeoVectorT<T>, GeoVectorPolicy> {
public:
    using HeapVectorT<T, GeoVectorT<T>, GeoVectorPolicy>::HeapVectorT;
};

// The closed list of element types compiled into the library. int64_t is
// long on this platform: the `long` instance stays on long and the 64-bit
// instances are the long long ones.
#define VEL_GEO_VECTOR_TYPES(X) \
    X(char) X(unsigned char) X(int) X(long) X(float) X(double) X(long long) X(unsigned long long) \
    X(void*) X(const char*) \
    X(Geometry*) X(Point*) X(PointZ*) X(PointID*) X(LineString*) X(LineStringZ*) X(LinearRing*) \
    X(LinearRingZ*) X(Polygon*) X(PolygonZ*) X(Envelope*) X(EnvelopeZ*) X(LineSegment*) \
    X(const Geometry*) X(const Point*) X(const PointZ*) X(const PointID*) X(const LineString*) \
    X(const LineStringZ*) X(const LinearRing*) X(const LinearRingZ*) X(const Polygon*) \
    X(const PolygonZ*) \
    X(Point) X(PointZ) X(PointID) X(Envelope) X(EnvelopeZ) X(LineSegment) \
    X(GeoVectorT<char>) X(GeoVectorT<unsigned char>) X(GeoVectorT<int>) X(GeoVectorT<long>) \
    X(GeoVectorT<float>) X(GeoVectorT<double>) X(GeoVectorT<long long>) \
    X(GeoVectorT<unsigned long long>) X(GeoVectorT<void*>) X(GeoVectorT<Geometry*>) \
    X(GeoVectorT<const Geometry*>)

#define VEL_GEO_VECTOR_EXTERN(T) \
    extern template class HeapVectorT<T, GeoVectorT<T>, GeoVectorPolicy>; \
    extern template class GeoVectorT<T>;
VEL_GEO_VECTOR_TYPES(VEL_GEO_VECTOR_EXTERN)
#undef VEL_GEO_VECTOR_EXTERN

} // namespace Geometries
} // namespace Vel

#endif
