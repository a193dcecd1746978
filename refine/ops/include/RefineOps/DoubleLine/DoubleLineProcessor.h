#pragma once

// Double lines (a multi-line whose first member is the down bank and whose
// second the up bank of one road or river) resampled into matching points
// on both banks, with the lines the resampling kernel draws across them,
// and the lines derived from the two banks: parallels beside either bank,
// the link between their midpoints, rungs between paired samples and the
// centre line through their midpoints.
//
// The process style is a bit mask: kResample runs the kernel, the others
// ask for derived lines in the process line layer. Rungs and the centre
// line come from the samples of the same feature, so they need kResample.
// Features go into each output layer with a geometry only, one list
// insertion a block. Layers are the caller's.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}
namespace RefineKernel {
class DoubleLineReSample;
}

namespace RefineOps {

class DoubleLineProcessor {
public:
    // Process style bits.
    static constexpr unsigned char kResample = 1;
    static constexpr unsigned char kParallelAway = 2;
    static constexpr unsigned char kParallelTowards = 4;
    static constexpr unsigned char kMidpointLink = 8;
    static constexpr unsigned char kRungs = 16;
    static constexpr unsigned char kCentreLine = 32;
    // Parallel up/down bits: which bank gets a parallel.
    static constexpr unsigned char kParallelOfDown = 1;
    static constexpr unsigned char kParallelOfUp = 2;

    static DoubleLineProcessor* create();
    static void destroy(DoubleLineProcessor*& processor);

    DoubleLineProcessor();
    ~DoubleLineProcessor();
    DoubleLineProcessor(const DoubleLineProcessor&) = delete;
    DoubleLineProcessor& operator=(const DoubleLineProcessor&) = delete;

    // A null store leaves the layer as it was.
    void setSourceDataStore(StoreCore::DataStore* store);
    void setSamplePointDataStore(StoreCore::DataStore* store);
    void setSampleLineDataStore(StoreCore::DataStore* store);
    void setSampleLinePointDataStore(StoreCore::DataStore* store);
    void setPreprocessLineDataStore(StoreCore::DataStore* store);
    void setProcessLineDataStore(StoreCore::DataStore* store);

    // The resampling kernel's settings.
    void setUnitLength(double value);
    void setMinorUnitRatio(double value);
    void setSamLineLength(double value);
    void setMinorSamLineLength(double value);
    void setMinorSamLinePointLength(double value);
    void setShortSamLineLength(double value);
    void setShortUnitLength(double value);
    void setPropeocess(bool value);
    void setContainStartEnd(bool value);
    void setSamLineAdjustMode(unsigned char value);

    void setParallelUpDown(unsigned char value) { m_parallelUpDown = value; }
    void setProcessStyle(unsigned char value) { m_processStyle = value; }
    void setParallelDistance(double value) { m_parallelDistance = value; }
    void setFrontSampleLineCount(std::uint64_t value) { m_frontCount = value; }
    void setBackSampleLineCount(std::uint64_t value) { m_backCount = value; }

    // Clears the six layers only.
    void reset();

    // False, writing nothing, without a source or any output layer; false
    // with the reason when a layer cannot be read or refuses a feature.
    bool process();

    // The parallel of the line at the distance, away from the reference
    // points a, b (the other bank's first segment) or towards them. New, or
    // null for a line of fewer than two points.
    static Geometries::LineString* parallelOf(const Geometries::LineString& line, const Geometries::Point& a,
                                              const Geometries::Point& b, double distance, bool towards);

private:
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_samplePoints = nullptr;
    StoreCore::DataStore* m_sampleLines = nullptr;
    StoreCore::DataStore* m_sampleLinePoints = nullptr;
    StoreCore::DataStore* m_preprocessLines = nullptr;
    StoreCore::DataStore* m_processLines = nullptr;
    KernelPtr<RefineKernel::DoubleLineReSample> m_kernel;
    unsigned char m_parallelUpDown = kParallelOfDown;
    unsigned char m_processStyle = kResample;
    double m_parallelDistance = 0.1;
    std::uint64_t m_frontCount = 3;
    std::uint64_t m_backCount = 3;
};

} // namespace RefineOps
} // namespace Vel
