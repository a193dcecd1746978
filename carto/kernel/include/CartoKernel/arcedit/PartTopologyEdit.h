#pragma once

// Reshapes one arc of a topology along a drawn line (the operate line): the
// arc that both ends of the line lie on (at its nodes or on its segments)
// has the stretch between the two ends replaced by the line, and the
// topology is rebuilt from its arcs so that nodes, crossings and faces
// follow the new shape.
//
// The object owns its topology, clones of the source geometries and a clone
// of the operate line. A failed edit keeps its message for getFailure
// (nothing is printed) and leaves the topology as it was.
//
// Calling order: addSrsGeometry and the tolerances, buildTopo,
// setOperateLine, process (again with new operate lines), getTopology;
// reset to start again.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class PartTopologyEdit {
public:
    PartTopologyEdit();
    virtual ~PartTopologyEdit();
    // A copy holds clones of the sources and the operate line, the same
    // tolerances and a new topology that is not built yet.
    PartTopologyEdit(const PartTopologyEdit& other);
    PartTopologyEdit& operator=(const PartTopologyEdit& other);

    static PartTopologyEdit* create();
    static void destroy(PartTopologyEdit*& object);

    // Null is ignored; otherwise a clone is kept with its layer and feature id.
    void addSrsGeometry(const Geometries::Geometry* geometry, int layerId, int featureId);
    // Null is ignored; otherwise a clone replaces the operate line.
    void setOperateLine(const Geometries::LineString* line);

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    // How far from an arc an end of the operate line may be found when the
    // fuzzy tolerance finds nothing.
    void setDisEpsilon(double value) { m_snapDistance = value; }

    // Adds every source to the topology and builds arcs and faces.
    void buildTopo();
    // Performs the edit; nothing without an operate line.
    void process();

    Algorithm::Topology* getTopology() const { return m_topology.get(); }
    // The message of the last failed edit; empty after a successful one.
    const std::string& getFailure() const { return m_failure; }

    // Empties the topology and drops the sources and the operate line.
    void reset();

private:
    struct TopologyDeleter {
        void operator()(Algorithm::Topology* topology) const;
    };
    struct GeometryDeleter {
        void operator()(const Geometries::Geometry* geometry) const;
    };

    void fail(const char* message);

    std::vector<std::unique_ptr<Geometries::Geometry, GeometryDeleter> > m_sources;
    std::vector<std::pair<int, int> > m_sourceIds;
    std::unique_ptr<Geometries::LineString, GeometryDeleter> m_operateLine;
    std::unique_ptr<Algorithm::Topology, TopologyDeleter> m_topology;
    double m_snapDistance;
    std::string m_failure;
};

} // namespace CartoKernel
} // namespace Vel
