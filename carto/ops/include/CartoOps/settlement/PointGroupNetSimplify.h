#pragma once

// The points of one or more point layers that stand at characteristic
// places of a line network (intersections, dangles, bends, flats, pseudo
// nodes), chosen by the network point simplifier with one parameter record
// for each district of the network. Points are loaded from stores or
// paths, district records are read from the text fields of a polygon layer,
// and the chosen points come back as FID lists per layer or as features.
//
// The operator owns the loaded points and the kernel; the topology and the
// stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError; the path forms release every store they opened.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm
namespace Geometries {
class PointID;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PointGroupNetSimplifier;
class PointGroupSimplifyPara;

class PointGroupNetSimplify {
public:
    typedef Geometries::GeoVectorT<Geometries::PointID*> PointList;
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<std::string> TextList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> > FidLists;

    PointGroupNetSimplify();
    // Destroys the loaded points, then the kernel with its records.
    ~PointGroupNetSimplify();
    // Owns its kernel and points: not copied.
    PointGroupNetSimplify(const PointGroupNetSimplify&) = delete;
    PointGroupNetSimplify& operator=(const PointGroupNetSimplify&) = delete;

    static PointGroupNetSimplify* create();
    // Null is fine; clears the pointer.
    static void destroy(PointGroupNetSimplify*& op);

    void setTopology(Algorithm::Topology* topology);
    Algorithm::Topology* getTopology() const;
    // True ranks candidates by distance alone, false by layer id first.
    void setSameLayerID(bool value);
    bool getSameLayerID() const;
    // take true hands the record over, false stores a clone; null is ignored.
    void addPointGroupSimplifyPara(PointGroupSimplifyPara* record, bool take);
    std::size_t getPointGroupSimplifyParaCount() const;
    PointGroupSimplifyPara* getPointGroupSimplifyPara(std::size_t index);
    const PointGroupSimplifyPara* getPointGroupSimplifyPara(std::size_t index) const;

    // take true hands the points over; false adds clones.
    void addPointGroup(PointList& points, bool take);
    // The points of a point or multipoint layer with the given layer id;
    // false for a null layer.
    bool addPointGroupFromDataStore(StoreCore::DataStore* layer, char layerId);
    // Layer id = position in the list.
    bool addPointGroupFromDataStore(StoreList& layers);
    // Shapefiles by path; paths that do not open are skipped, so the ids
    // count the opened layers.
    bool addPointGroupFromDataStore(const TextList& paths);

    // One record for each partition of the network by the district polygons,
    // their groups set from up to five fields (intersection, dangle, bend,
    // flat, pseudo node; UTF-8 names) of comma-separated values. Without a
    // usable district field the default record alone is added.
    bool cacPointGroupSimplifyParas(Algorithm::AlgorithmVectorT<int>& restrictLayerIds,
                                    StoreCore::DataStore* districts, const TextList& fieldNames,
                                    PointGroupSimplifyPara* defaultRecord, bool take);
    // A district layer that does not open adds no record.
    bool cacPointGroupSimplifyParas(Algorithm::AlgorithmVectorT<int>& restrictLayerIds, const char* districtPath,
                                    const TextList& fieldNames, PointGroupSimplifyPara* defaultRecord, bool take);

    void dealPointGroups();
    void dealIntersection();
    void dealDangle();
    void dealBend();
    void dealFlat();
    void dealPsudoNode();
    PointList& getResultPointGroup();
    const PointList& getResultPointGroup() const;

    // Appends one FID list for each layer id below count (empty lists for
    // layers without chosen points); the results are reordered by layer id.
    void exportResultPointGroup(std::size_t count, FidLists& out);
    void exportResultPointGroup(StoreList& layers, FidLists& out);
    // The chosen features of input i written to output i, each once, at its
    // first chosen point. False with fewer inputs than outputs or when an
    // output refuses a feature; inputs beyond the outputs are noted.
    bool exportResultPointGroup(StoreList& inputs, StoreList& outputs);
    bool exportResultPointGroup(const TextList& inputPaths, const TextList& outputPaths);

private:
    void sortResults();

    std::unique_ptr<PointGroupNetSimplifier> m_kernel;
    // The points of the origin group, destroyed with the operator.
    std::vector<Geometries::PointID*> m_points;
};

} // namespace CartoKernel
} // namespace Vel
