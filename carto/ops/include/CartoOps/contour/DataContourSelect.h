#pragma once

#include <StoreCore/StoreCoreVectorT.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// Copies to an output layer the contour lines whose heights fit a coarser
// contour interval: heights inside the elevation range and at or above the
// datum that are whole multiples of the interval counted from the datum.
// The interval may vary with height (a table of landform thresholds) and by
// district (a polygon layer whose field gives each district's interval).
//
// The layers are borrowed. Failures return false and leave their reason in
// StoreCore::LastError.
class DataContourSelect {
public:
    // Bit of the datum style: the datum becomes the lowest height present.
    static const unsigned char kDatumFromLowest = 2;

    static DataContourSelect* create();
    static void destroy(DataContourSelect*& select);

    DataContourSelect() = default;
    DataContourSelect(const DataContourSelect&) = delete;
    DataContourSelect& operator=(const DataContourSelect&) = delete;

    // Forgets the source and output layers.
    void reset();

    void setSourceDataStore(StoreCore::DataStore* source) { m_source = source; }
    void setOutputDataStore(StoreCore::DataStore* output) { m_output = output; }
    // The source's contour height field (UTF-8).
    void setHeightField(const char* field) { m_heightField = field != nullptr ? field : ""; }
    // The elevation range; both 0 unless set, which excludes every positive
    // height.
    void setMinElevation(double value) { m_minElevation = value; }
    void setMaxElevation(double value) { m_maxElevation = value; }
    // The interval of the selection; 0 or less selects every height in the
    // range without a multiple test.
    void setMode(double interval) { m_interval = interval; }
    void setDatum(double datum) { m_datum = datum; }
    void setDatumStyle(unsigned char style) { m_datumStyle = style; }
    // Heights skipped after each selected one (its absolute value).
    void setIntervalValue(int skip) { m_skip = skip; }
    // A landform threshold and the interval that applies below it, in the
    // order added; above the last threshold the last interval applies.
    void addLandformsValue(double threshold, double interval) { m_landforms.emplace_back(threshold, interval); }
    // A polygon layer whose field (UTF-8) gives each district's interval.
    void setDistrictParameter(StoreCore::DataStore* districts, const char* field);

    // Runs the selection: per district when a district layer with the field
    // is set, else over the whole source. A contour that several districts
    // select is written once, by the first. False without source, output or
    // height field, when the source holds no heights, or when the output
    // refused a feature.
    bool process();

    // The interval for a height from the landform table (the interval itself
    // without a table).
    double intervalFor(double height) const;

private:
    bool selectByIds(const StoreCore::StoreCoreVectorT<int>& fids);
    bool selectByDistricts(int districtField);

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_output = nullptr;
    std::string m_heightField;
    double m_minElevation = 0.0;
    double m_maxElevation = 0.0;
    double m_interval = 0.0;
    double m_datum = 0.0;
    unsigned char m_datumStyle = 0;
    int m_skip = 0;
    std::vector<std::pair<double, double>> m_landforms;
    StoreCore::DataStore* m_districts = nullptr;
    std::string m_districtField;
    // Source features already written in this run.
    std::set<int> m_written;
    // A missing height field or a refused write ends a district run.
    bool m_fault = false;
};

} // namespace CartoKernel
} // namespace Vel
