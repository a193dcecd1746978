#pragma once

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// Works in place on one contour layer: codes its contours as index and
// intermediate contours by elevation (arrayContours), and closes the gaps
// between open ends of contours of one elevation with short two-point links
// that carry the contour's attributes (insertContourLine).
//
// The layer is borrowed. Failures return false and leave their reason in
// StoreCore::LastError.
class ContourLineGener {
public:
    static ContourLineGener* create();
    static void destroy(ContourLineGener*& gener);

    ContourLineGener() = default;
    ContourLineGener(const ContourLineGener&) = delete;
    ContourLineGener& operator=(const ContourLineGener&) = delete;

    void setSourceDataStore(StoreCore::DataStore* source) { m_source = source; }

    void setFuzzyTopoTorlerence(double value) { m_fuzzyTolerance = value; }
    double getFuzzyTopoTorlerence() const { return m_fuzzyTolerance; }
    void setIntersectionTopoTorlerence(double value) { m_intersectionEpsilon = value; }
    double getIntersectionTopoTorlerence() const { return m_intersectionEpsilon; }
    // Intermediate contours between two index contours (used truncated).
    void setArrayIntervalValue(double value) { m_arrayInterval = value; }
    double getArrayIntervalValue() const { return m_arrayInterval; }
    // Kept for the missions that set it; neither operation reads it.
    void setArrayTorlerence(double value) { m_arrayTolerance = value; }
    double getArrayTorlerence() const { return m_arrayTolerance; }
    // Half side of the square searched around an open end.
    void setLinkMaxDis(double value) { m_linkMaxDistance = value; }
    double getLinkMaxDis() const { return m_linkMaxDistance; }
    // Longest gap, as a share of its line's length, across which a line is
    // closed on itself.
    void setLinkPecent(double value) { m_linkPercent = value; }
    double getLinkPecent() const { return m_linkPercent; }
    void setShouQuLineCode(const char* code) { m_intermediateCode = code != nullptr ? code : ""; }
    std::string getShouQuLineCode() const { return m_intermediateCode; }
    void setJiQuLineCode(const char* code) { m_indexCode = code != nullptr ? code : ""; }
    std::string getJiQuLineCode() const { return m_indexCode; }
    // Field names are UTF-8.
    void setEleFieldName(const char* name) { m_elevationField = name != nullptr ? name : ""; }
    std::string getEleFieldName() const { return m_elevationField; }
    void setCodeFieldName(const char* name) { m_codeField = name != nullptr ? name : ""; }
    std::string getCodeFieldName() const { return m_codeField; }

    // Every (interval+1)-th distinct elevation from the lowest gets the index
    // code, those between the intermediate code. False without layer, field
    // names or code field, for an interval of 0 or below, or when the layer
    // holds no elevations.
    bool arrayContours();

    // Links open contour ends to the nearest fitting end of the same
    // elevation. Does nothing without layer or elevation field.
    void insertContourLine();

private:
    StoreCore::DataStore* m_source = nullptr;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-9;
    double m_arrayInterval = 0.0;
    double m_arrayTolerance = 0.0;
    double m_linkMaxDistance = 200.0;
    double m_linkPercent = 0.25;
    std::string m_intermediateCode = "710101002";
    std::string m_indexCode = "710102002";
    std::string m_elevationField = "Elevation";
    std::string m_codeField = "Code";
};

} // namespace CartoKernel
} // namespace Vel
