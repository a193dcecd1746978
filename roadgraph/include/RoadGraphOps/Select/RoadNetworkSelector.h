#pragma once

// Store-to-store road network selection: the road layers are read into a
// topology, turned into the graph over name ids, thinned (and repaired) by
// RoadNetworkSelect, optionally under target areas of a tool layer, and the
// destination layer at each source layer's position is rebuilt from the
// arcs left. In classify-only mode nothing is thinned: every road gets a
// class and its grade instead, as the text "<class>,<grade>" split into the
// grade field and the grade value field.
//
// Classes: the distinct grades, largest first, are cut at floor(n x rate)
// for each class rate (ascending), with n itself as the last limit; a
// grade at position g gets the class of the first limit above g.

#include <RoadGraphOps/Select/RoadSelectorCore.h>

#include <string>
#include <vector>

namespace Vel {
namespace RoadGraphOps {

class RoadNetworkSelect;

class RoadNetworkSelector : public RoadSelectorCore {
public:
    RoadNetworkSelector();
    ~RoadNetworkSelector() override;

    static RoadNetworkSelector* create();
    // Deletes the operator and clears the pointer; null is fine.
    static void destroy(RoadNetworkSelector*& selector);

    // A rate below 0 or above 1 is ignored.
    void addClassifyRate(double rate);
    const std::vector<double>& getClassifyRates() const { return m_classifyRates; }
    // Null is the empty text; an empty name writes no field.
    void setGradeField(const char* name) { m_gradeField = name != nullptr ? name : ""; }
    void setGradeValueField(const char* name) { m_gradeValueField = name != nullptr ? name : ""; }

    RoadNetworkSelect* getKernel() const;

    // Runs the selection; nothing happens without a selected layer id or a
    // source layer.
    void process();
    // Writes the destination layers. False, with the reason in
    // StoreCore::LastError, without source or destination layers, when the
    // selection did not run, or when the rebuild failed.
    bool exportDataResult();
    // The topology builder forgets its source layers, the converter its
    // graph, the kernel its records and regions; the class rates go. The
    // operator's lists of layers and selected ids and its settings stay.
    void reset();

    // The class (from 1) of each grade position, largest grade first, for
    // n distinct grades; the rates are sorted in place.
    static std::vector<int> gradeClasses(std::size_t n, std::vector<double>& rates);

private:
    std::vector<double> m_classifyRates;
    std::string m_gradeField;
    std::string m_gradeValueField;
};

} // namespace RoadGraphOps
} // namespace Vel
