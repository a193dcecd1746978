#pragma once

// Lines (typically the skeletons of rectilinear polygons) cut into pieces
// that run mainly east-west or mainly north-south, judged after the line is
// turned so that its longest segment is axis-parallel. East-west pieces go
// to the horizontal layer, north-south pieces to the vertical layer, each
// with the values of its feature (by field name). Optionally the lines are
// simplified first (collinear-angle, then Douglas-Peucker) and pieces
// shorter than the length tolerance are merged into their neighbours.
//
// Failures answer false with the reason in StoreCore::LastError: no source,
// a missing result layer, a refused write.

#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataSkeletonLineSplit {
public:
    static DataSkeletonLineSplit* create();
    static void destroy(DataSkeletonLineSplit*& op);

    // Null keeps the layer set before.
    void setSourceDataStore(StoreCore::DataStore* store);
    void setHorizontalDataStore(StoreCore::DataStore* store);
    void setVerticalDataStore(StoreCore::DataStore* store);

    // Radians; not above 0 switches each step off.
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }

    // Clears the three layers; the tolerances stay.
    void reset();

    bool extract();

    struct Piece {
        bool horizontal = true;
        Geometries::LineString* line = nullptr; // owned by the caller
    };
    // The pieces of one line under the length tolerance; the caller
    // releases their lines.
    static std::vector<Piece> splitLine(const Geometries::LineString& line, double lengthEpsilon);

private:
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_horizontal = nullptr;
    StoreCore::DataStore* m_vertical = nullptr;
    double m_collinearAngleEpsilon = -1;
    double m_distanceEpsilon = -1;
    double m_lengthEpsilon = -1;
};

} // namespace RefineOps
} // namespace Vel
