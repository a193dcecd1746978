#pragma once

// Copies the features of origin stores into result stores while moving,
// scaling and turning every geometry, by fixed amounts or by amounts read
// feature by feature from fields; or, instead, multiplies all coordinates by
// a power of ten, or re-projects the stores into the spatial reference of a
// given store.
//
// The instance refers to the stores and owns none: the caller opens and
// releases them. A copy has the same settings and refers to the same stores.
//
// The transform (process mode without bits 2 and 4): with angle 0 and scale
// 1 every vertex is moved by the offset. Otherwise a vertex p goes to
// ((p - L) * s) turned clockwise by the angle, plus D + O, where L is the
// reference point, s the scale, O the offset and D the geometry's first
// delegate point (a geometry without one is left as it is): the geometry is
// scaled about L, turned about it and moved so that L lands on D + O. With a
// coordinate scale k other than 0 every coordinate is then cut to k
// decimals.
//
// Failures: process returns false with the reason in StoreCore::LastError;
// nothing is printed. Stores or features that cannot be used are passed
// over.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <map>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataGeometryTransform {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> IdList;

    // Process mode bits.
    // The reference point becomes the centre of the union of the extents of
    // the origin stores.
    static const unsigned char kModeExtentCentre = 1;
    // With a coordinate scale k other than 0: every coordinate is multiplied
    // by 10^k and nothing else is done.
    static const unsigned char kModeCoordinateScale = 2;
    // Re-projection into the projection store's spatial reference, and
    // nothing else.
    static const unsigned char kModeProject = 4;

    DataGeometryTransform() = default;
    ~DataGeometryTransform() = default;
    DataGeometryTransform(const DataGeometryTransform&) = default;
    DataGeometryTransform& operator=(const DataGeometryTransform&) = default;

    static DataGeometryTransform* create();
    // Deletes a non-null instance and sets the pointer to null.
    static void destroy(DataGeometryTransform*& transform);

    // Origin store i writes into result store min(i, result count - 1).
    // Null stores are ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    void setOriginDataStores(const StoreList& stores);
    // Null past the end.
    StoreCore::DataStore* getOriginDataStore(size_t index) const;
    size_t getOriginDataStoreCount() const;
    StoreList& getOriginDataStores();
    void addResultDataStore(StoreCore::DataStore* store);

    // Only the recorded feature ids of a store are read. Added to what is
    // recorded for the store; a null store or an empty list is ignored.
    void addFilterSelections(StoreCore::DataStore* store, IdList& fids);
    // The ids of the features that meet the condition (the store's
    // condition language).
    void addFilterSelections(StoreCore::DataStore* store, const char* whereClause);

    // Forgets the origin stores and the selections.
    void clearDataStores();
    // Forgets the origin and result stores and the selections; the numbers,
    // field names and mode stay.
    void reset();

    void setPrjDataStore(StoreCore::DataStore* store);
    void setLocateX(double value);
    void setLocateY(double value);
    void setOffsetX(double value);
    void setOffsetY(double value);
    // Radians, clockwise.
    void setRotateAngle(double value);
    void setScale(double value);
    // Number of decimals (see the mode bits and the class comment).
    void setCoordinateScale(int value);
    void setProcessMode(unsigned char mode);

    // Fields (UTF-8 names; null for none) whose values replace the numbers
    // above feature by feature. A value from which no number can be read
    // keeps the number set.
    void setLocateXField(const char* name);
    void setLocateYField(const char* name);
    void setOffsetXField(const char* name);
    void setOffsetYField(const char* name);
    void setRotateAngleField(const char* name);
    void setScaleField(const char* name);

    // Runs the copy. In projection mode: false without origin or result
    // stores or without a projection store; when the projection store has
    // no valid spatial reference the stores are copied unchanged and the
    // result is false. An origin store without a valid spatial reference of
    // its own, or in the target reference already, is copied without
    // transformation.
    bool process();

private:
    bool project();
    const IdList* selectionOf(StoreCore::DataStore* store) const;

    StoreList m_originDataStores;
    StoreList m_resultDataStores;
    std::map<StoreCore::DataStore*, IdList> m_filterSelections;
    StoreCore::DataStore* m_prjDataStore = nullptr;
    double m_locateX = 0.0;
    double m_locateY = 0.0;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    double m_rotateAngle = 0.0;
    double m_scale = 1.0;
    int m_coordinateScale = 0;
    std::string m_locateXField;
    std::string m_locateYField;
    std::string m_offsetXField;
    std::string m_offsetYField;
    std::string m_rotateAngleField;
    std::string m_scaleField;
    unsigned char m_processMode = 0;
};

} // namespace OverlayOps
} // namespace Vel
