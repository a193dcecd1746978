#pragma once

// Mission 98: a road face at every four-way crossing of centre lines that
// lies inside a source polygon, written with that polygon's attributes.
// Source polygons (layer 0) and centre lines (layer 1) make one line
// topology; a node of exactly four arcs none of which is a source boundary
// is a crossing, the first source polygon that contains it (in the store's
// order) lends its attributes, and the road topology helper shapes the face
// from the road width and the proportion. The topology is released before
// the run returns.
//
// Stores are the caller's. A run without stores or without a topology
// writes nothing and answers true; a refused insert answers false with the
// reason in StoreCore::LastError. Nothing is printed.

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class GenerHindRoadFace {
public:
    GenerHindRoadFace() = default;
    // The stores stay the caller's, so copies may share them.
    GenerHindRoadFace(const GenerHindRoadFace&) = default;
    GenerHindRoadFace& operator=(const GenerHindRoadFace&) = default;

    static GenerHindRoadFace* create();
    // Null is fine; clears the pointer.
    static void destroy(GenerHindRoadFace*& op);

    void setSrcDataStore(StoreCore::DataStore* store) { m_source = store; }
    void setCentreLineDataStore(StoreCore::DataStore* store) { m_centreLines = store; }
    void setDstDataStore(StoreCore::DataStore* store) { m_destination = store; }
    void setRoadWidth(double value) { m_roadWidth = value; }
    double getRoadWidth() const { return m_roadWidth; }
    void setProportion(double value) { m_proportion = value; }
    double getProportion() const { return m_proportion; }

    bool exportHindRoadFace();

private:
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_centreLines = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    double m_roadWidth = 0.0;
    double m_proportion = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
