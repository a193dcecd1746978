#include <OverlayOps/geometry/DataGeometryTransform.h>

#include "../GeometryVertexTransform.h"
#include "FieldNumber.h"

#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/Point.h>
#include <Mathematics/Matrix3T.h>
#include <RefFrame/VelCoordinateTransformation.h>
#include <RefFrame/VelSpatialReference.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
typedef Mathematics::Matrix3T<double> Matrix;

namespace {

const char* const kOperation = "DataGeometryTransform";

std::string layerName(const DataStore* store)
{
    const char* name = store->GetLayerName();
    return name != nullptr && *name != '\0' ? name : "(unnamed)";
}

// The six amounts of one geometry, in the order of their fields.
enum Amount { kLocateX, kLocateY, kOffsetX, kOffsetY, kRotateAngle, kScale, kAmountCount };

// Transforms G as the class comment says; the amounts are final.
void moveScaleTurn(Geometry* geometry, const std::array<double, kAmountCount>& amounts)
{
    const double ox = amounts[kOffsetX];
    const double oy = amounts[kOffsetY];
    const double angle = amounts[kRotateAngle];
    const double scale = amounts[kScale];
    if (angle == 0.0 && scale == 1.0) {
        Algorithm::GeometryAlgorithm::transformGeometry(Matrix::Translation(ox, oy), geometry);
        return;
    }
    Geometries::GeoVectorT<Geometries::Point> delegates;
    Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(geometry, delegates);
    if (delegates.empty())
        return;
    const double tx = delegates[0].getX() + ox;
    const double ty = delegates[0].getY() + oy;
    const Matrix m = Matrix::Identity() * Matrix::Translation(tx - amounts[kLocateX], ty - amounts[kLocateY])
        * Matrix::Translation(-tx, -ty) * Matrix::Scaling(scale, scale, 1.0) * Matrix::Rotation(angle)
        * Matrix::Translation(tx, ty);
    Algorithm::GeometryAlgorithm::transformGeometry(m, geometry);
}

// Reads every block of store (its selection when given) through the shared
// reader and hands each feature with a geometry to visit. The features stay
// the reader's.
void readStore(StoreTools::DataStoreRead& reader, DataStore* store, const StoreCore::StoreCoreVectorT<int>* selection,
               const std::function<void(Feature&)>& visit)
{
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<Feature*> block;
    reader.reset();
    reader.setDataStore(store);
    if (selection != nullptr)
        reader.setFilterSelection(*selection);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, block))
        for (Feature* feature : block)
            if (feature != nullptr && feature->GetGeometry() != nullptr)
                visit(*feature);
    reader.reset();
}

// Writes the feature (its id kept) into result, with result's schema.
void writeInto(DataStore* result, Feature& feature, int& refused)
{
    feature.SetFeatureSchema(result->GetFeatureSchema());
    if (result->InsertFeature(&feature) < 0)
        ++refused;
}

bool finish(int refused)
{
    if (refused == 0)
        return true;
    return LastError::fail(kOperation, "the result layers refused " + std::to_string(refused) + " write(s)");
}

} // namespace

DataGeometryTransform* DataGeometryTransform::create() { return new DataGeometryTransform(); }

void DataGeometryTransform::destroy(DataGeometryTransform*& transform)
{
    delete transform;
    transform = nullptr;
}

void DataGeometryTransform::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originDataStores.push_back(store);
}

void DataGeometryTransform::setOriginDataStores(const StoreList& stores) { m_originDataStores = stores; }

DataStore* DataGeometryTransform::getOriginDataStore(size_t index) const
{
    return index < m_originDataStores.size() ? m_originDataStores[index] : nullptr;
}

size_t DataGeometryTransform::getOriginDataStoreCount() const { return m_originDataStores.size(); }

DataGeometryTransform::StoreList& DataGeometryTransform::getOriginDataStores() { return m_originDataStores; }

void DataGeometryTransform::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultDataStores.push_back(store);
}

void DataGeometryTransform::addFilterSelections(DataStore* store, IdList& fids)
{
    if (store == nullptr || fids.empty())
        return;
    IdList& recorded = m_filterSelections[store];
    for (int fid : fids)
        recorded.push_back(fid);
}

void DataGeometryTransform::addFilterSelections(DataStore* store, const char* whereClause)
{
    if (store == nullptr)
        return;
    IdList fids = store->CriteriaQuery(whereClause, nullptr, StoreCore::SpatialOperations_Intersects);
    addFilterSelections(store, fids);
}

void DataGeometryTransform::clearDataStores()
{
    m_originDataStores.clear();
    m_filterSelections.clear();
}

void DataGeometryTransform::reset()
{
    clearDataStores();
    m_resultDataStores.clear();
}

void DataGeometryTransform::setPrjDataStore(DataStore* store) { m_prjDataStore = store; }
void DataGeometryTransform::setLocateX(double value) { m_locateX = value; }
void DataGeometryTransform::setLocateY(double value) { m_locateY = value; }
void DataGeometryTransform::setOffsetX(double value) { m_offsetX = value; }
void DataGeometryTransform::setOffsetY(double value) { m_offsetY = value; }
void DataGeometryTransform::setRotateAngle(double value) { m_rotateAngle = value; }
void DataGeometryTransform::setScale(double value) { m_scale = value; }
void DataGeometryTransform::setCoordinateScale(int value) { m_coordinateScale = value; }
void DataGeometryTransform::setProcessMode(unsigned char mode) { m_processMode = mode; }
void DataGeometryTransform::setLocateXField(const char* name) { m_locateXField = name != nullptr ? name : ""; }
void DataGeometryTransform::setLocateYField(const char* name) { m_locateYField = name != nullptr ? name : ""; }
void DataGeometryTransform::setOffsetXField(const char* name) { m_offsetXField = name != nullptr ? name : ""; }
void DataGeometryTransform::setOffsetYField(const char* name) { m_offsetYField = name != nullptr ? name : ""; }
void DataGeometryTransform::setRotateAngleField(const char* name) { m_rotateAngleField = name != nullptr ? name : ""; }
void DataGeometryTransform::setScaleField(const char* name) { m_scaleField = name != nullptr ? name : ""; }

const DataGeometryTransform::IdList* DataGeometryTransform::selectionOf(DataStore* store) const
{
    auto found = m_filterSelections.find(store);
    return found != m_filterSelections.end() ? &found->second : nullptr;
}

bool DataGeometryTransform::process()
{
    if ((m_processMode & kModeProject) != 0)
        return project();
    if (m_originDataStores.empty())
        return LastError::fail(kOperation, "no origin layers");
    if (m_resultDataStores.empty())
        return LastError::fail(kOperation, "no result layers");

    double centreX = m_locateX;
    double centreY = m_locateY;
    const bool extentCentre = (m_processMode & kModeExtentCentre) != 0;
    if (extentCentre) {
        Geometries::Envelope all;
        for (DataStore* store : m_originDataStores) {
            if (store == nullptr)
                continue;
            const Geometries::Envelope extent = store->GetExtent(false);
            if (extent.isValid())
                all.expandToInclude(extent);
        }
        centreX = (all.getMinX() + all.getMaxX()) * 0.5;
        centreY = (all.getMinY() + all.getMaxY()) * 0.5;
    }
    const bool multiplyOnly = (m_processMode & kModeCoordinateScale) != 0 && m_coordinateScale != 0;
    const double factor = Algorithm::GeometryUtil::getPrecisionScale(m_coordinateScale);
    const std::array<const std::string*, kAmountCount> fieldNames = {
        &m_locateXField, &m_locateYField, &m_offsetXField, &m_offsetYField, &m_rotateAngleField, &m_scaleField};
    const std::array<double, kAmountCount> members = {m_locateX, m_locateY, m_offsetX, m_offsetY, m_rotateAngle,
                                                      m_scale};

    StoreTools::DataStoreRead reader;
    int refused = 0;
    for (size_t i = 0; i < m_originDataStores.size(); ++i) {
        DataStore* origin = m_originDataStores[i];
        DataStore* result = m_resultDataStores[std::min(i, m_resultDataStores.size() - 1)];
        if (origin == nullptr || result == nullptr)
            continue;
        StoreCore::FeatureSchema* schema = origin->GetFeatureSchema();
        if (schema == nullptr)
            continue;
        result->SetUpdateSpatialIndex(false);
        std::array<int, kAmountCount> keys;
        bool readFields = false;
        for (int a = 0; a < kAmountCount; ++a) {
            keys[a] = -1;
            if (fieldNames[a]->empty())
                continue;
            const std::string name = stringFromUTF8(fieldNames[a]->c_str(), schema->GetStringEncoding());
            keys[a] = schema->GetFieldIndex(name.c_str());
            readFields = readFields || keys[a] >= 0;
        }
        readStore(reader, origin, selectionOf(origin), [&](Feature& feature) {
            Geometry* geometry = feature.GetGeometry();
            if (multiplyOnly) {
                Algorithm::GeometryAlgorithm::transformGeometry(Matrix::Scaling(factor, factor, 1.0), geometry);
            } else {
                std::array<double, kAmountCount> amounts = members;
                if (readFields)
                    for (int a = 0; a < kAmountCount; ++a)
                        readFieldNumber(feature, keys[a], amounts[a]);
                if (extentCentre) {
                    amounts[kLocateX] = centreX;
                    amounts[kLocateY] = centreY;
                }
                moveScaleTurn(geometry, amounts);
                if (m_coordinateScale != 0)
                    Algorithm::GeometryUtil::transformGeometryPrecision(geometry, m_coordinateScale);
            }
            resetPreparedEnvelopes(geometry);
            writeInto(result, feature, refused);
        });
        result->SetUpdateSpatialIndex(true);
        result->ResetReading();
    }
    return finish(refused);
}

bool DataGeometryTransform::project()
{
    if (m_originDataStores.empty())
        return LastError::fail(kOperation, "no origin layers to re-project");
    if (m_resultDataStores.empty())
        return LastError::fail(kOperation, "no result layers to re-project into");
    if (m_prjDataStore == nullptr)
        return LastError::fail(kOperation, "no layer gives the target spatial reference");

    auto resultOf = [this](size_t i) { return m_resultDataStores[std::min(i, m_resultDataStores.size() - 1)]; };
    VelSpatialReference* target =
        DataStoreSetup::createSpatialReference(m_prjDataStore->GetSpatialRef(), m_prjDataStore->GetRefFrameType());
    if (!DataStoreSetup::isValidSpatialReference(target)) {
        RefFrame::VelSpatialReference::DestroySpatialReference(target);
        // The stores still arrive, unchanged, as the caller may expect them.
        for (size_t i = 0; i < m_originDataStores.size(); ++i)
            if (m_originDataStores[i] != nullptr && resultOf(i) != nullptr)
                DataStoreSetup::convertDataStore(m_originDataStores[i], resultOf(i));
        return LastError::fail(std::string(kOperation) + ": projection layer " + layerName(m_prjDataStore),
                               "the layer has no valid spatial reference; the layers were copied unchanged");
    }

    StoreTools::DataStoreRead reader;
    int refused = 0;
    for (size_t i = 0; i < m_originDataStores.size(); ++i) {
        DataStore* origin = m_originDataStores[i];
        DataStore* result = resultOf(i);
        if (origin == nullptr || result == nullptr)
            continue;
        VelSpatialReference* own =
            DataStoreSetup::createSpatialReference(origin->GetSpatialRef(), origin->GetRefFrameType());
        VelCoordinateTransformation* transformation = nullptr;
        if (DataStoreSetup::isValidSpatialReference(own) && !DataStoreSetup::isSameSpatialReference(own, target))
            transformation = DataStoreSetup::createCoordinateTransformation(own, target, false);
        result->SetUpdateSpatialIndex(false);
        readStore(reader, origin, selectionOf(origin), [&](Feature& feature) {
            if (transformation != nullptr) {
                DataStoreSetup::geometryCoordinateTransformation(feature.GetGeometry(), transformation);
                resetPreparedEnvelopes(feature.GetGeometry());
            }
            writeInto(result, feature, refused);
        });
        result->SetUpdateSpatialIndex(true);
        result->ResetReading();
        RefFrame::VelSpatialReference::DestroySpatialReference(own);
        if (transformation != nullptr)
            RefFrame::VelCoordinateTransformation::DestroyCT(transformation);
    }
    RefFrame::VelSpatialReference::DestroySpatialReference(target);
    return finish(refused);
}

} // namespace OverlayOps
} // namespace Vel
