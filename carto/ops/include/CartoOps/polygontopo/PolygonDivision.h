#pragma once

// Mission 403: elongated polygons divided, along their centre lines, into
// stretches that stay areas and stretches that become lines. Each centre
// line is measured against the polygons it runs through (the mean inside
// distance to their boundaries): wider than half its store's limit width it
// is written as a buffer of that distance into the polygon store,
// otherwise as a copy of the line, with its attributes, into the line store
// paired with its centre-line store.
//
// Calling order: create, setSrcDataStore, addCentreLineDataStore with one
// addLimitAvgWidth and one addDstDataStoreLine each, setDstDataStorePolygon,
// the settings, dividePolygon, destroy. Stores are the caller's and shared
// by copies. A refused run leaves its reason in StoreCore::LastError.

#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class PolygonDivision {
public:
    PolygonDivision() = default;

    static PolygonDivision* create();
    // Null is fine; clears the pointer.
    static void destroy(PolygonDivision*& op);

    // Null stores are ignored.
    void setSrcDataStore(StoreCore::DataStore* store);
    void addCentreLineDataStore(StoreCore::DataStore* store);
    void setDstDataStorePolygon(StoreCore::DataStore* store);
    void addDstDataStoreLine(StoreCore::DataStore* store);
    // One per centre-line store, in the same order ("limitAvgWidth").
    void addLimitAvgWidth(double width) { m_limitAvgWidths.push_back(width); }

    // The part of each centre line that is measured, as fractions of its
    // length, and the number of samples over the whole length.
    void setStartScale(double value) { m_startScale = value; }
    double getStartScale() const { return m_startScale; }
    void setEndScale(double value) { m_endScale = value; }
    double getEndScale() const { return m_endScale; }
    void setSampleNumber(int value) { m_sampleNumber = value; }
    int getSampleNumber() const { return m_sampleNumber; }
    // The end caps of the buffers: 1 round, 2 flat, 3 square.
    void setJoinStyle(int value) { m_joinStyle = value; }
    int getJoinStyle() const { return m_joinStyle; }

    // Appends to the destination stores. Nothing without a source store, a
    // centre-line store and a destination polygon store; refused, before
    // anything is read, when fewer line stores or limit widths than
    // centre-line stores are given. Each centre-line store is read from its
    // start; one without a schema ends the run there.
    void dividePolygon();

private:
    // False (reason in LastError) on a refused insert.
    bool divideLine(const Geometries::LineString& line, const std::vector<const Geometries::Polygon*>& polygons,
                    const StoreCore::Feature& centreLine, double limitWidth, StoreCore::DataStore* lineStore);

    StoreCore::DataStore* m_source = nullptr;
    std::vector<StoreCore::DataStore*> m_centreLines;
    StoreCore::DataStore* m_dstPolygon = nullptr;
    std::vector<StoreCore::DataStore*> m_dstLines;
    double m_startScale = 0.0;
    double m_endScale = 0.0;
    int m_sampleNumber = 0;
    int m_joinStyle = 1;
    std::vector<double> m_limitAvgWidths;
};

} // namespace CartoKernel
} // namespace Vel
