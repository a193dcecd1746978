#pragma once

// The contour generalization object: a few settings, twelve layer paths and
// the working state of the contour steps. Each step reads one or more line
// layers (shapefiles) and writes a new one; the relief operators run one
// step per kernel, so nothing but the layers passes from step to step.
// generalize runs a fixed chain of steps over the path members, chosen by
// the kernel type.
//
// Each step returns true when its output was written. An output is written
// under a temporary name beside its final one and takes that name only when
// it is complete, so a failed step leaves no partial layer and an old layer
// of the name as it was. A layer that cannot be opened or created, or an
// empty path, gives false and the reason, naming the path, in getLastError.
// The kernel prints nothing.

#include <IsolineKernel/contour/ContourGroup.h>
#include <IsolineKernel/contour/NeighborContourGroup.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
class FeatureSchema;
} // namespace StoreCore

namespace IsolineKernel {

class InputLayer;
class OutputLayer;

// Single bits; generalize maps each to a chain of steps.
enum IsolineKernelType : int {
    IsolineKernelType_1 = 1,
    IsolineKernelType_2 = 2,
    IsolineKernelType_4 = 4,
    IsolineKernelType_8 = 8,
    IsolineKernelType_16 = 16,
    IsolineKernelType_32 = 32,
    IsolineKernelType_64 = 64,
    IsolineKernelType_128 = 128,
    IsolineKernelType_256 = 256,
};

class IsolineKernel {
public:
    IsolineKernel();
    ~IsolineKernel();
    // A copy takes the strings, numbers, flag, type and the reversed ids; it
    // starts without contour groups and with a neighbour-flag object of its
    // own.
    IsolineKernel(const IsolineKernel& other);
    IsolineKernel& operator=(const IsolineKernel& other);

    // ---- Settings ------------------------------------------------------------
    void setElevationFieldName(const char* name);
    const char* getElevationFieldName() const { return m_elevationFieldName.c_str(); }
    void setFrameFlag(bool flag) { m_frameFlag = flag; }
    bool getFrameFlag() const { return m_frameFlag; }
    void setContourInterval(double interval) { m_contourInterval = interval; }
    // Texts no operation sets: always empty.
    const char* getResultConnectionString() const { return m_resultConnectionString.c_str(); }
    const char* getResultLayerName() const { return m_resultLayerName.c_str(); }
    void setParameter(double parameter) { m_parameter = parameter; }
    double getParameter() const { return m_parameter; }
    void setIsolineKernelType(IsolineKernelType type) { m_kernelType = type; }
    IsolineKernelType getGeneralizeType() const { return m_kernelType; }

    void setSingleFilePath(const char* path);
    const char* getSingleFilePath() const { return m_singleFilePath.c_str(); }
    void setConnectFilePath(const char* path);
    const char* getConnectFilePath() const { return m_connectFilePath.c_str(); }
    void setReverseFilePath(const char* path);
    const char* getReverseFilePath() const { return m_reverseFilePath.c_str(); }
    void setValleyLineFilePath(const char* path);
    const char* getValleyLineFilePath() const { return m_valleyLineFilePath.c_str(); }
    void setRidgeLineFilePath(const char* path);
    const char* getRidgeLineFilePath() const { return m_ridgeLineFilePath.c_str(); }
    void setGeneralizedFilePath(const char* path);
    const char* getGeneralizedFilePath() const { return m_generalizedFilePath.c_str(); }
    void setInsertLinesFilePath(const char* path);
    const char* getInsertLinesFilePath() const { return m_insertLinesFilePath.c_str(); }
    void setPossibleProblemFilePath(const char* path);
    const char* getPossibleProblemFilePath() const { return m_possibleProblemFilePath.c_str(); }
    void setConnectValleyFilePath(const char* path);
    const char* getConnectValleyFilePath() const { return m_connectValleyFilePath.c_str(); }
    void setConnectRidgeFilePath(const char* path);
    const char* getConnectRidgeFilePath() const { return m_connectRidgeFilePath.c_str(); }
    void setPartValleyFilePath(const char* path);
    const char* getPartValleyFilePath() const { return m_partValleyFilePath.c_str(); }
    void setPartRidgeFilePath(const char* path);
    const char* getPartRidgeFilePath() const { return m_partRidgeFilePath.c_str(); }

    // ---- Chain -------------------------------------------------------------------
    // Runs the steps of the kernel type over the path members; nothing when
    // the frame flag is off or the type is 0 or unlisted. True when every
    // step that ran wrote its output (also when none ran).
    bool generalize();
    // Sets the frame flag, then runs generalize(); the values are not read.
    bool generalize(std::vector<double> values);

    // ---- Steps ---------------------------------------------------------------------
    // Appends the four sides of the store's extent (bottom, right, top, left:
    // counter-clockwise) as features with empty attributes. The store stays
    // the caller's.
    bool insertFrame(StoreCore::DataStore* store);
    // Copies the store's layer to a new layer at path with every multi-part
    // line split into single lines (each with the feature's attributes);
    // features of other geometries are dropped.
    bool singleContours(StoreCore::DataStore* store, const char* path);
    // Joins the pieces of the input (all but its last four features, the
    // frame sides) that meet end to end into one line each, keeping the
    // attributes of the piece with the smallest id; copies every other
    // contour unchanged and the frame sides last.
    bool connnectContoursUsingTopo(const char* inputPath, const char* outputPath);
    // Gives all contours one direction (higher terrain on the left, closed
    // contours around a summit counter-clockwise), walking the neighbour
    // structure down from the highest contours, and writes every feature
    // with those contours reversed and an empty "NEW_ID" field. Keeps three
    // timing lines for the caller's log (getTiming).
    bool adjustContoursOrientation(const char* inputPath, const char* outputPath);

    // Writes the valley (ridge) points of every contour, at the parameter
    // as tolerance, as a point layer with the contour's id in CONTOUR_ID.
    bool getValleyPoints(const char* inputPath, const char* outputPath);
    bool getRidgePoints(const char* inputPath, const char* outputPath);
    // Links each valley (ridge) point of every contour but the last four
    // (the frame sides) to the nearest such point of its neighbours (the
    // contours of another elevation across the bands on either side; all
    // neighbours when the elevation field name is empty), writing two-point
    // segments with sID (the contour) and eID (the neighbour reached). The
    // valley step keeps its contour group for the problem report.
    bool getValleyLines(const char* inputPath, const char* outputPath);
    bool getRidgeLines(const char* inputPath, const char* outputPath);
    // Joins the segments that meet end to end into lines with the contours
    // crossed (CONTOUR_ID) and the segments joined (TERRAIN_ID), as id
    // lists each followed by a comma.
    bool connectTerrainLines(const char* inputPath, const char* outputPath);
    // Writes the minor terrain lines with FLAG 0 (short isolated line) or 1
    // (side branch ending on a junction), by the two rule sets.
    bool selectTerrainLines(const char* inputPath, const char* outputPath);
    bool selectTerrainLinesDifferent(const char* inputPath, const char* outputPath);
    // Removes, on every contour a selected terrain line crosses, the bend at
    // the crossing (closed contours below an area of 100000 stay as they
    // are), repairing bends whose removal makes the contour cross itself;
    // writes every contour, the changed ones first.
    bool generalizeContours(const char* terrainPath, const char* contourPath, const char* outputPath);
    bool generalizeContoursDifferent(const char* terrainPath, const char* contourPath, const char* outputPath);
    // The same into a result layer whose OLD_ID holds the source contour's
    // id, with the lines that replaced removed bends in an insert-line
    // layer; rewrites NEW_ID of the contour layer (opened editable) with the
    // result feature's id.
    bool generalizeContoursDifferent1(const char* terrainPath, const char* contourPath, const char* resultPath,
                                      const char* insertLinesPath);
    // Copies each insert line that intersects the generalized form of a
    // neighbour of its contour into the problem layer, once. Uses and then
    // releases the contour group of the valley-line step (or builds one).
    bool popUpPossibleProblems(const char* contourPath, const char* resultPath, const char* insertLinesPath,
                               const char* problemPath);

    // ---- Contour lookups ---------------------------------------------------------
    using ElevationList = std::vector<std::pair<int, double>>;
    using IndexList = std::vector<std::uint64_t>;
    using Segments = Geometries::GeoVectorT<Geometries::LineString*>;
    // The rings of the valley group's contours by line ID, in order: each a
    // ring with the points of the contour's line, kept by the group (not to
    // be freed; they live as long as the group). Null for an ID without a
    // record or before the group exists.
    Geometries::GeoVectorT<Geometries::LinearRing*> getLinesFormElevationIDs(
        const Algorithm::AlgorithmVectorT<int>& ids);
    Geometries::LinearRing* getLineFormElevationID(const int& id);
    // (feature id, elevation) of every feature the store lists, or of the
    // listed ids in order, the elevation read from the named field (a text
    // as the number it starts with, a number by value). An id the store
    // cannot read is left out.
    ElevationList getElevationFormID(StoreCore::DataStore* store, const char* fieldName);
    ElevationList getElevationFormID(StoreCore::DataStore* store, const char* fieldName,
                                     const Algorithm::AlgorithmVectorT<int>& ids);

    // ---- Valley lines grown downhill ----------------------------------------
    // Valley lines traced from the highest contours down, one contour
    // interval a level: each valley point (getValleyPoints at tolerance and
    // maxAngle) of a contour of the level is matched (calculateFeaturePoint)
    // on each contour one interval lower, and the two-point segment kept
    // when it is at most tolerance x lengthFactor long, within bisectorLimit
    // (radians) of the bisector at the valley point and strictly inside the
    // angle of the contour there. The lower contours, each once, form the
    // next level. resValley makes a new valley group over the store (the
    // frame step's layer: its last four features are the frame sides) and
    // runs expansions from the highest contours not yet expanded until every
    // contour has been reached; it returns per expansion the segments of
    // each level. The segments belong to the caller.
    std::vector<std::vector<Segments>> resValley(StoreCore::DataStore* store, const char* fieldName,
                                                 double interval, double directionWeight, double bendWeight,
                                                 double distanceWeight, double tolerance, double maxAngle,
                                                 double lengthFactor, double bisectorLimit);
    // One expansion from the current contours (their valley indices given);
    // all four lists are rewritten, currentIDs ends empty.
    std::vector<Segments> expandValleyLines(Algorithm::AlgorithmVectorT<int>& currentIDs,
                                            std::vector<IndexList>& valleyIndices,
                                            std::vector<Algorithm::AlgorithmVectorT<int>>& nextIDs,
                                            std::vector<std::vector<IndexList>>& reachedIndices,
                                            double directionWeight, double bendWeight, double distanceWeight,
                                            double tolerance, double maxAngle, double lengthFactor,
                                            double bisectorLimit);
    // One level; appends each current contour's lower neighbours to nextIDs
    // and, for a contour that has some, the matched vertex indices per
    // neighbour to reachedIndices (the neighbours' own valley points for a
    // contour without valley indices, which draws nothing).
    Segments getValleyLines(const Algorithm::AlgorithmVectorT<int>& currentIDs, std::vector<IndexList>& valleyIndices,
                            std::vector<Algorithm::AlgorithmVectorT<int>>& nextIDs,
                            std::vector<std::vector<IndexList>>& reachedIndices, double directionWeight,
                            double bendWeight, double distanceWeight, double tolerance, double maxAngle,
                            double lengthFactor, double bisectorLimit);
    // The line IDs the valley growth has expanded; kept across calls.
    const std::set<int>& getExpandedContourSet() const { return m_expandedContourSet; }

    // The feature ids the orientation step reversed.
    const std::set<int>& getReverseContourSet() const { return m_reverseContourSet; }
    // The reason the last failed step gave; empty after a success.
    const std::string& getLastError() const { return m_lastError; }
    // The timing lines of the last orientation step ("[process  : 0.012]").
    const std::string& getTiming() const { return m_timing; }

    // The step mask of a type (0 for an unlisted one).
    static int getGeneralizationTypeNumber(IsolineKernelType type);
    // Fills every empty path member with the working folder, the base name of
    // path and the member's suffix ("sheet_connect.shp").
    void setDefaultFilePath(const char* path);

private:
    // Layer routines shared by the steps.
    StoreCore::DataStore* openLayerStore(const std::string& path, bool editable);
    StoreCore::DataStore* createLayerStoreLike(const std::string& path, StoreCore::DataStore* templateStore);
    StoreCore::DataStore* createLayerStore(const std::string& path, StoreCore::DataStore* source,
                                           StoreCore::FeatureSchema* schema);
    static int insertFeatureCopy(StoreCore::DataStore* store, const StoreCore::Feature* source,
                                 const Geometries::Geometry* geometry);
    // The same with a geometry the new feature takes over (may be null).
    static int insertFeatureTaking(StoreCore::DataStore* store, const StoreCore::Feature* source,
                                   Geometries::Geometry* geometry);
    static int insertGeometryWithId(StoreCore::DataStore* store, const Geometries::Geometry* geometry, int id);
    bool fail(const std::string& path, const std::string& reason);
    // Opens the input layer of a step that reads one layer and writes
    // another, and stages its output layer (input and output receive the
    // normalized paths); false (after fail) when either cannot be.
    bool openStepLayers(const char* inputPath, const char* outputPath, std::string& input, std::string& output,
                        InputLayer& source, OutputLayer& target);
    // Ends such a step: false (after fail) when a feature was not written,
    // else releases the input and moves the output into place.
    bool finishStep(bool written, const std::string& output, InputLayer& source, OutputLayer& target);
    void noteTiming(const char* format, double seconds);

    // Terrain lines.
    bool terrainPointsStep(const char* inputPath, const char* outputPath, bool valley);
    bool terrainLinesStep(const char* inputPath, const char* outputPath, bool valley);
    bool terrainSelectStep(const char* inputPath, const char* outputPath, bool different);
    std::unique_ptr<ContourGroup> makeTerrainGroup(StoreCore::DataStore* store) const;
    char terrainNeighbourType() const;

    // Orientation.
    void calculateStartIDs(Algorithm::AlgorithmVectorT<int>& startIDs, Algorithm::AlgorithmVectorT<int>& lowerIDs,
                           Algorithm::AlgorithmVectorT<int>& equalIDs, Algorithm::AlgorithmVectorT<int>& startFlags);
    void process(const Algorithm::AlgorithmVectorT<int>& currentIDs, const Algorithm::AlgorithmVectorT<int>& currentFlags,
                 const Algorithm::AlgorithmVectorT<int>& lowerIDs, const Algorithm::AlgorithmVectorT<int>& equalIDs);
    // processEqual then processHigh, once per contour and run.
    void processEqualAndHigh(int id, int flag, const Algorithm::AlgorithmVectorT<int>& excluded);
    void processEqual(int id, int flag, const Algorithm::AlgorithmVectorT<int>& excluded);
    void processHigh(int id, int flag);
    void processAllHigh(const Algorithm::AlgorithmVectorT<int>& ids, const Algorithm::AlgorithmVectorT<int>& flags,
                        const Algorithm::AlgorithmVectorT<int>& excluded);
    void processAllInequal(const Algorithm::AlgorithmVectorT<int>& ids, const Algorithm::AlgorithmVectorT<int>& flags,
                           const Algorithm::AlgorithmVectorT<int>& excluded);
    void changeNextAndEqualIDs(Algorithm::AlgorithmVectorT<int>& currentIDs, Algorithm::AlgorithmVectorT<int>& lowerIDs,
                               Algorithm::AlgorithmVectorT<int>& equalIDs);
    Algorithm::AlgorithmVectorT<int> getEqualContourFlags(const Algorithm::AlgorithmVectorT<int>& equalIDs,
                                                          const Geometries::Polygon* polygon);
    void maintainReverseContourSet(const Algorithm::AlgorithmVectorT<int>& ids,
                                   const Algorithm::AlgorithmVectorT<int>& flags);
    Algorithm::AlgorithmVectorT<int> neighbours(int id, char type);
    Algorithm::AlgorithmVectorT<int> reverseFlags(const Geometries::Polygon* polygon,
                                                  const Algorithm::AlgorithmVectorT<int>& ids,
                                                  NeighborContourGroup::SearchType type, bool searchHigher);

    std::string m_elevationFieldName;
    std::string m_singleFilePath;
    std::string m_connectFilePath;
    std::string m_reverseFilePath;
    std::string m_valleyLineFilePath;
    std::string m_ridgeLineFilePath;
    std::string m_generalizedFilePath;
    std::string m_insertLinesFilePath;
    std::string m_possibleProblemFilePath;
    std::string m_connectValleyFilePath;
    std::string m_connectRidgeFilePath;
    std::string m_partValleyFilePath;
    std::string m_partRidgeFilePath;
    double m_parameter = 80.0;
    bool m_frameFlag = true;
    std::unique_ptr<ContourGroup> m_orientationGroup;
    std::unique_ptr<ContourGroup> m_terrainGroup;
    IsolineKernelType m_kernelType = static_cast<IsolineKernelType>(0);
    std::unique_ptr<NeighborContourGroup> m_neighborGroup;
    std::set<int> m_reverseContourSet;
    double m_contourInterval = 100.0;

    std::string m_resultConnectionString;
    std::string m_resultLayerName;
    std::string m_lastError;
    std::string m_timing;
    // Contours already evaluated as the current contour of an orientation
    // walk; a walk does not start from one again.
    std::set<int> m_evaluatedContours;
    // Line IDs the valley growth has expanded.
    std::set<int> m_expandedContourSet;
};

} // namespace IsolineKernel
} // namespace Vel
