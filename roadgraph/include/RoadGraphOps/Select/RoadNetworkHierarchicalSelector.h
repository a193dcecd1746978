#pragma once

// Store-to-store road hierarchy measures: the road layers are read into a
// topology and the graph over name ids as for RoadNetworkSelector, the
// strokes measured by RoadNetworkHierarchicalSelect, and every road of the
// destination layers written with its stroke's betweenness, degree, length
// and weight in the fields named for them. Closeness, stroke type and the
// grade fields are accepted and never written.

#include <RoadGraphOps/Select/RoadSelectorCore.h>

#include <string>

namespace Vel {
namespace RoadGraphOps {

class RoadNetworkHierarchicalSelect;

class RoadNetworkHierarchicalSelector : public RoadSelectorCore {
public:
    RoadNetworkHierarchicalSelector();
    ~RoadNetworkHierarchicalSelector() override;

    static RoadNetworkHierarchicalSelector* create();
    // Deletes the operator and clears the pointer; null is fine.
    static void destroy(RoadNetworkHierarchicalSelector*& selector);

    // Field names (UTF-8); null is the empty text, and an empty name writes
    // no field.
    void setBCField(const char* name) { m_bcField = name != nullptr ? name : ""; }
    void setCCField(const char* name) { m_ccField = name != nullptr ? name : ""; }
    void setDCField(const char* name) { m_dcField = name != nullptr ? name : ""; }
    void setLengthField(const char* name) { m_lengthField = name != nullptr ? name : ""; }
    void setWeightField(const char* name) { m_weightField = name != nullptr ? name : ""; }
    void setStrokeTypeField(const char* name) { m_strokeTypeField = name != nullptr ? name : ""; }
    void setGradeField(const char* name) { m_gradeField = name != nullptr ? name : ""; }
    void setGradeValueField(const char* name) { m_gradeValueField = name != nullptr ? name : ""; }

    RoadNetworkHierarchicalSelect* getKernel() const;

    // Measures the strokes; nothing happens without a source layer.
    void process();
    // Writes the destination layers with the measures. False, with the
    // reason in StoreCore::LastError, without source or destination layers,
    // when the measures did not run, or when the rebuild failed.
    bool exportDataResult();
    // The topology builder forgets its source layers, the converter its
    // graph and the kernel its tables; the settings stay.
    void reset();

private:
    std::string m_bcField;
    std::string m_ccField;
    std::string m_dcField;
    std::string m_lengthField;
    std::string m_weightField;
    std::string m_strokeTypeField;
    std::string m_gradeField;
    std::string m_gradeValueField;
};

} // namespace RoadGraphOps
} // namespace Vel
