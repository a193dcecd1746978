#pragma once

// Symbol positions along skeleton lines. Point mode: points at even
// spacing along each line, a blank length kept free at both ends, with the
// direction of the line at each point (degrees, optionally 360 minus it)
// in an angle field. Horizontal mode: each line cut into equal pieces
// separated by gaps. Source i writes into output i, or into the last
// output when there are fewer; every output feature keeps the values of
// its line (by field name).
//
// A missing angle field is added to the output as a 64-character text;
// adding it may replace the output store object, which getOutputDataStores
// then holds. Input layers never get a field.
//
// Failures answer false with the reason in StoreCore::LastError: a spacing
// not above 0 in point mode, a piece length plus gap not above 0 in
// horizontal mode, a field that cannot be added, a refused write.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class DataSkeletonLineSample {
public:
    static DataSkeletonLineSample* create();
    static void destroy(DataSkeletonLineSample*& op);

    // Null is ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);

    void setPointSampleLength(double value) { m_pointSampleLength = value; }
    void setBlankLength(double value) { m_blankLength = value; }
    void setLineSampleLength(double value) { m_lineSampleLength = value; }
    void setLineBlankLength(double value) { m_lineBlankLength = value; }
    void setHorizontal(bool value) { m_horizontal = value; }
    void setAngleDirection(bool value) { m_angleDirection = value; }
    // UTF-8; null stores "".
    void setAngleField(const char* name) { m_angleField = name != nullptr ? name : ""; }

    // The outputs as extract left them.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getOutputDataStores() { return m_outputs; }

    // Empties both lists; the settings stay.
    void reset();

    bool extract();

    // The distances along a line of length L where point mode puts its
    // points, for blank length b and spacing e (above 0).
    static std::vector<double> pointDistances(double length, double blank, double spacing);
    // The (start, end) distances of the pieces horizontal mode cuts a line
    // of length L into, for piece length p and gap g (p + g above 0); one
    // piece from 0 to L means the whole line.
    static std::vector<std::pair<double, double>> pieceRanges(double length, double piece, double gap);

private:
    struct AngleField {
        int key = -1;
        StoreCore::DataType type = StoreCore::DataType_String;
    };

    bool prepareAngleField(std::size_t output, AngleField& field);
    bool sampleLine(const StoreCore::Feature& feature, const Geometries::LineString& line, StoreCore::DataStore* output,
                    const AngleField& field, bool geographic);
    double angleAt(const Geometries::LineString& line, const Geometries::Point& point, bool geographic) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    double m_pointSampleLength = 0;
    double m_blankLength = 0;
    double m_lineSampleLength = 0;
    double m_lineBlankLength = 0;
    bool m_horizontal = false;
    bool m_angleDirection = false;
    std::string m_angleField;
};

} // namespace RefineOps
} // namespace Vel
