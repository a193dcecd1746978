#pragma once

// Single-line rivers given widths that grow gradually from source to mouth.
// Source layers with both width fields (from field, to field) carry known
// widths at their line ends; every river of the other layers is walked
// upstream from the point where it meets a known width, and its arcs get
// from- and to-widths along the walk by length: towards a known width
// upstream, or from the from width at a free source to the width of the
// length-to-width table at the mouth, held within [from width, to width].
// The layers with widths are copied unchanged into their result layers,
// the others written arc by arc with the two width fields.
//
// Every run starts from empty width tables: the arc widths are keyed by
// the arcs of the run's own topology. Copying is refused (the builder is
// owned).

#include <HydroOps/Frame/RiverOperatorFrame.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoNode;
}

namespace HydroOps {

class DataRiverRedundancyGradual {
public:
    // Two continuations whose angles differ by less than this (radians)
    // are decided by the directions to their far nodes.
    static constexpr double kAngleTieEpsilon = kRiverAngleTieEpsilon;

    DataRiverRedundancyGradual();
    virtual ~DataRiverRedundancyGradual();
    DataRiverRedundancyGradual(const DataRiverRedundancyGradual&) = delete;
    DataRiverRedundancyGradual& operator=(const DataRiverRedundancyGradual&) = delete;

    static DataRiverRedundancyGradual* create();
    static void destroy(DataRiverRedundancyGradual*& object);
    virtual DataRiverRedundancyGradual* clone() const;
    virtual void dispose();

    void addSourceLayer(StoreCore::DataStore* store);
    void setSourceLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store);
    void setResultLayers(const StoreList& stores);

    void setFuzzyTolerance(double value) { m_builder.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_builder.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_builder.setRedundancyVertexTolerance(value); }
    void setTopoProcessType(int value);
    void setLinkArcStyle(unsigned char value);
    void setMemeoryLinkFIDs(bool value);
    void addNameFields(const char* name);

    // UTF-8; null means empty.
    void setFromField(const char* name) { m_fromField = name != nullptr ? name : ""; }
    void setToField(const char* name) { m_toField = name != nullptr ? name : ""; }
    void setFromWidth(double value) { m_fromWidth = value; }
    void setToWidth(double value) { m_toWidth = value; }
    // Without a call the standard length is 0: a river longer than the
    // table then takes the width it joins.
    void setRiverStandardLength(double value) { m_riverStandardLength = value; }
    // Lengths ascending, in the order added.
    void addRiverLengthToWidth(double length, double width) { m_lengthToWidth.emplace_back(length, width); }

    // Empties the layer lists and resets the builder.
    void reset();

    void buildTopology();
    void buildPointMap();
    void dealArc();
    // False, with the reason, without a topology or when writing failed.
    bool exportResultData();
    // False without source layer, result layer or builder, and when the
    // writing failed.
    bool process();

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_builder.get(); }
    Algorithm::Topology* getResultTopology() const { return m_builder.topology(); }
    StoreList& getResultDataStores() { return m_results; }

    typedef std::pair<double, double> XY;
    typedef std::pair<double, double> WidthPair;
    const std::map<XY, std::vector<double> >& getPointWidths() const { return m_pointWidths; }
    const std::set<int>& getWidthLayers() const { return m_widthLayers; }
    // (from width, to width) of the arcs a walk reached.
    const std::map<Algorithm::TopoArc*, WidthPair, Algorithm::TopoSerialLess>& getArcWidths() const
    {
        return m_arcWidths;
    }

    // The mouth width of a river of length L from a free source, before it
    // is held within [from width, to width].
    double tableWidth(double length, double junctionWidth) const;

private:
    // The arc that continues the river upstream at the node, reached by
    // arc; arc itself when there is none.
    Algorithm::TopoArc* continuation(Algorithm::TopoNode* node, Algorithm::TopoArc* arc) const;
    void setWalkWidths(const TopoArcVector& arcs, const std::vector<Algorithm::TopoNode*>& nodes,
                       double junctionWidth);
    // The largest width known at the point (the first maximum); false when
    // none is known.
    bool largestWidthAt(double x, double y, double& width) const;

    StoreList m_sources;
    StoreList m_results;
    RiverTopologyBuilder m_builder;
    std::string m_fromField;
    std::string m_toField;
    double m_fromWidth = 0.1;
    double m_toWidth = 0.6;
    double m_riverStandardLength = 0.0;
    std::vector<std::pair<double, double> > m_lengthToWidth;
    std::map<XY, std::vector<double> > m_pointWidths;
    std::set<int> m_widthLayers;
    std::map<Algorithm::TopoArc*, WidthPair, Algorithm::TopoSerialLess> m_arcWidths;
};

} // namespace HydroOps
} // namespace Vel
