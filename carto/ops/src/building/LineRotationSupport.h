#pragma once

// What the two line-turning operators share: the three layers they borrow,
// the directions of a line and a reference segment turned into a rotation,
// the rotation itself, and the written-later list that writes each turned
// part as a copy of its source feature once the reading is done.

#include <CartoOps/building/LineTurnLayers.h>

#include <Geometries/Point.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
class FeatureSchema;
} // namespace StoreCore

namespace CartoKernel {

// A line of direction m -> h against a segment p -> q: the acute angle c
// between them, the direction a of the line and b of the segment.
struct LineTurn {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};
LineTurn lineTurnAgainst(const Geometries::Point& m, const Geometries::Point& h, const Geometries::Point& p,
    const Geometries::Point& q);
// The turn that makes the line parallel to the segment; 0 when either lies
// exactly along an axis.
double parallelRotation(const LineTurn& turn);
// Every vertex of the line turned by theta (radians, counter-clockwise)
// about the centre.
void rotateLine(Geometries::LineString& line, const Geometries::Point& centre, double theta);

// The parts a pass writes after its reading: each part goes out as a copy
// of its source feature (the first copy kept for a FID serves every part of
// it) with the source layer's schema and the part as geometry, in FID and
// part order whatever order the parts were handed in. Whole features copied
// unchanged go out at once. A refused insert is a failure with its reason in
// StoreCore::LastError.
class LineTurnWriter {
public:
    LineTurnWriter(StoreCore::DataStore* result, StoreCore::FeatureSchema* sourceSchema);
    ~LineTurnWriter();
    LineTurnWriter(const LineTurnWriter&) = delete;
    LineTurnWriter& operator=(const LineTurnWriter&) = delete;

    // The source feature as it stands, into the result at once.
    bool writeWhole(const StoreCore::Feature& source);
    // Part partIndex of source, written later; the line is taken over.
    void addPart(const StoreCore::Feature& source, std::size_t partIndex, Geometries::LineString* line);
    // A part that keeps its place: the whole feature at once when it is the
    // feature's only part, otherwise a copy of the part written later, so
    // that no part of a multi-part feature is written twice.
    bool keepPart(const StoreCore::Feature& source, std::size_t partIndex, std::size_t partCount,
        const Geometries::LineString& line);
    // Writes the parts held; spatial-index upkeep of the result is switched
    // off from construction to here.
    bool flush();

private:
    struct FeatureDeleter {
        void operator()(StoreCore::Feature* feature) const;
    };
    struct LineDeleter {
        void operator()(Geometries::LineString* line) const;
    };
    typedef std::unique_ptr<StoreCore::Feature, FeatureDeleter> FeaturePtr;
    typedef std::unique_ptr<Geometries::LineString, LineDeleter> LinePtr;

    bool insert(StoreCore::Feature& feature);

    StoreCore::DataStore* m_result;
    StoreCore::FeatureSchema* m_schema;
    std::map<int, FeaturePtr> m_sources;
    std::map<std::pair<int, std::size_t>, LinePtr> m_parts;
    bool m_flushed = false;
};

} // namespace CartoKernel
} // namespace Vel
