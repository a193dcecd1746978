#pragma once

// What the topology arc operators that hand their build settings to the
// reader unchanged share: the frame (its reader owns the topology) and the
// setters that forward to the reader at once. An operator inherits this
// privately and makes public, with using, the setters it offers.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <cstdint>

namespace Vel {
namespace RefineOps {

class TopoArcReaderOperator {
public:
    TopoArcReaderOperator(const TopoArcReaderOperator&) = delete;
    TopoArcReaderOperator& operator=(const TopoArcReaderOperator&) = delete;

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    void setFuzzyTolerance(double value)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setFuzzyTolerance(value);
    }
    void setIntersectionEpsilon(double value)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setIntersectionEpsilon(value);
    }
    void setRedundancyVertexTolerance(double value)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setRedundancyVertexTolerance(value);
    }
    void setLinkArcStyle(unsigned char style)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setLinkArcStyle(style);
    }
    void setMemeoryLinkFIDs(bool value)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setMemeoryLinkFIDs(value);
    }
    // The clean-up steps of the build (the low 32 bits as given).
    void setTopoProcessType(int value)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setTopoProcessType(static_cast<std::uint64_t>(static_cast<unsigned int>(value)));
    }
    void setTesselationMode(bool value)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setTesselationMode(value);
    }
    void setPrecision(int value)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setPrecision(value);
    }
    void setImportTopoConnectionString(const char* text)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setImportTopoConnectionString(text);
    }
    void setExportTopoConnectionString(const char* text)
    {
        if (auto* check = m_frame.getDataSpatialCheck())
            check->setExportTopoConnectionString(text);
    }

protected:
    TopoArcReaderOperator() = default;
    ~TopoArcReaderOperator() = default;

    TopologyOperatorFrame m_frame;
};

} // namespace RefineOps
} // namespace Vel
