#include <OverlayOps/DataStoreSetup.h>

#include "GeometryVertexTransform.h"

#include <Geometries/Point.h>
#include <RefFrame/VelCoordinateTransformation.h>
#include <RefFrame/VelSpatialReference.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace Vel {
namespace OverlayOps {

using StoreCore::SpatialReferenceType;

namespace {

const char* skipBlanks(const char* text)
{
    while (*text != '\0' && isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

// "4326" or "EPSG:4326" (any letter case, blanks around); 0 for anything else.
int epsgCodeOf(const char* text)
{
    text = skipBlanks(text);
    if (strncasecmp(text, "EPSG:", 5) == 0)
        text += 5;
    if (!isdigit(static_cast<unsigned char>(*text)))
        return 0;
    errno = 0;
    char* end = nullptr;
    long code = strtol(text, &end, 10);
    if (errno != 0 || code <= 0 || code > 0x7fffffffL || *skipBlanks(end) != '\0')
        return 0;
    return static_cast<int>(code);
}

// The form of a text given without one: a PROJ string starts with "+", an
// EPSG code is a number, with or without "EPSG:"; anything else is WKT.
SpatialReferenceType guessForm(const char* text)
{
    const char* start = skipBlanks(text);
    if (*start == '+')
        return StoreCore::SpatialReferenceType_Proj4;
    if (epsgCodeOf(start) != 0)
        return StoreCore::SpatialReferenceType_EPSG;
    return StoreCore::SpatialReferenceType_Wkt;
}

bool readInto(VelSpatialReference* reference, const char* text, SpatialReferenceType type)
{
    if (text == nullptr || *skipBlanks(text) == '\0') {
        reference->Clear();
        return false;
    }
    if (type == StoreCore::SpatialReferenceType_Uknown)
        type = guessForm(text);
    switch (type) {
    case StoreCore::SpatialReferenceType_Wkt:
    case StoreCore::SpatialReferenceType_PrettyWkt:
    case StoreCore::SpatialReferenceType_ESRI:
        return reference->importFromWkt(text);
    case StoreCore::SpatialReferenceType_Proj4:
        return reference->importFromProj4(text);
    case StoreCore::SpatialReferenceType_EPSG:
        return reference->importFromEPSG(epsgCodeOf(text));
    default:
        // The XML form (GML) is not read here.
        reference->Clear();
        return false;
    }
}

// Texts of this class are allocated as StoreTools allocates its own, so
// that one freeString serves both.
char* copyText(const char* text)
{
    size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(length));
    if (copy != nullptr)
        memcpy(copy, text, length);
    return copy;
}

// A RefFrame text turned into one that freeString releases.
char* takeRefFrameText(char* text)
{
    if (text == nullptr)
        return nullptr;
    char* copy = copyText(text);
    RefFrame::VelFree(text);
    return copy;
}

// Features copied per block by convertDataStore.
const uint64_t kConvertBlockSize = 2048;

} // namespace

StoreCore::DataStore* DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType type, const char* path,
                                                                   const char* layerName,
                                                                   StoreCore::FeatureSchema* schema,
                                                                   const char* spatialRef,
                                                                   SpatialReferenceType spatialRefType, bool update,
                                                                   bool shared)
{
    return StoreTools::DataStoreSetup::createConnectionAndDataStore(type, path, layerName, schema, spatialRef,
                                                                    spatialRefType, update, shared);
}

StoreCore::DataStore* DataStoreSetup::createConnectionAndDataStore2(StoreCore::DatastoreType type, const char* path,
                                                                    const char* layerName,
                                                                    StoreCore::FeatureSchema* schema,
                                                                    const char* spatialRef,
                                                                    SpatialReferenceType spatialRefType,
                                                                    bool update, bool shared)
{
    return StoreTools::DataStoreSetup::createConnectionAndDataStore2(type, path, layerName, schema, spatialRef,
                                                                     spatialRefType, update, shared);
}

StoreCore::DataStore* DataStoreSetup::createConnectionAndDataStore(StoreCore::DataStore* templateStore,
                                                                   const char* path, const char* layerName,
                                                                   StoreCore::DatastoreType type, bool update,
                                                                   bool shared, StoreCore::FeatureSchema* schema)
{
    return StoreTools::DataStoreSetup::createConnectionAndDataStore(templateStore, path, layerName, type, update,
                                                                    shared, schema);
}

void DataStoreSetup::createConnectionAndDataStores(StoreCore::DataStore* templateStore, const char* layerName,
                                                   StoreCore::DatastoreType type, int count,
                                                   StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& out,
                                                   bool update, bool shared, StoreCore::FeatureSchema* schema)
{
    StoreTools::DataStoreSetup::createConnectionAndDataStores(templateStore, layerName, type, count, out, update,
                                                              shared, schema);
}

bool DataStoreSetup::convertDataStore(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
                                      StoreCore::DataStore* target)
{
    return StoreTools::DataStoreSetup::convertDataStore(source, fids, target, kConvertBlockSize);
}

bool DataStoreSetup::convertDataStore(StoreCore::DataStore* source, StoreCore::DataStore* target)
{
    return StoreTools::DataStoreSetup::convertDataStore(source, target, kConvertBlockSize);
}

bool DataStoreSetup::isDataStoreGeographic(StoreCore::DataStore* store)
{
    return StoreTools::DataStoreSetup::isDataStoreGeographic(store);
}

VelSpatialReference* DataStoreSetup::createSpatialReference(const char* text, SpatialReferenceType type)
{
    VelSpatialReference* reference = VelSpatialReference::CreateSpatialReference();
    readInto(reference, text, type);
    return reference;
}

void DataStoreSetup::importSpatialReference(VelSpatialReference* reference, const char* text,
                                            SpatialReferenceType type)
{
    if (reference != nullptr)
        readInto(reference, text, type);
}

char* DataStoreSetup::exportSpatialReference(const VelSpatialReference* reference, SpatialReferenceType type)
{
    if (!isValidSpatialReference(reference))
        return nullptr;
    char* text = nullptr;
    switch (type) {
    case StoreCore::SpatialReferenceType_Uknown:
    case StoreCore::SpatialReferenceType_Wkt:
        reference->exportToWkt(&text);
        break;
    case StoreCore::SpatialReferenceType_PrettyWkt:
        reference->exportToPrettyWkt(&text);
        break;
    case StoreCore::SpatialReferenceType_ESRI:
        reference->exportToEsriWkt(&text);
        break;
    case StoreCore::SpatialReferenceType_Proj4:
        reference->exportToProj4(&text);
        break;
    case StoreCore::SpatialReferenceType_EPSG: {
        int code = reference->GetEPSGCode();
        if (code == 0)
            return nullptr;
        std::string epsg = "EPSG:" + std::to_string(code);
        return copyText(epsg.c_str());
    }
    default:
        return nullptr;
    }
    return takeRefFrameText(text);
}

bool DataStoreSetup::isValidSpatialReference(const VelSpatialReference* reference)
{
    return reference != nullptr && !reference->IsEmpty();
}

bool DataStoreSetup::isSameSpatialReference(const VelSpatialReference* a, const VelSpatialReference* b)
{
    return a != nullptr && b != nullptr && a->IsSame(b);
}

VelCoordinateTransformation* DataStoreSetup::createCoordinateTransformation(VelSpatialReference* source,
                                                                            VelSpatialReference* target,
                                                                            bool inverse)
{
    return inverse ? RefFrame::VelCreateCoordinateTransformation(target, source)
                   : RefFrame::VelCreateCoordinateTransformation(source, target);
}

void DataStoreSetup::geometryCoordinateTransformation(Geometries::Geometry* geometry,
                                                      VelCoordinateTransformation* transformation)
{
    if (geometry == nullptr || transformation == nullptr)
        return;
    std::vector<Geometries::Point*> vertices = collectVertices(geometry);
    if (vertices.empty())
        return;
    std::vector<double> xs, ys;
    xs.reserve(vertices.size());
    ys.reserve(vertices.size());
    for (const Geometries::Point* p : vertices) {
        xs.push_back(p->getX());
        ys.push_back(p->getY());
    }
    // A geometry with more vertices than one call takes is done in slices;
    // the copies keep it all or nothing.
    const size_t slice = 1u << 30;
    for (size_t start = 0; start < xs.size(); start += slice) {
        int count = static_cast<int>(std::min(slice, xs.size() - start));
        if (!transformation->Transform(count, xs.data() + start, ys.data() + start))
            return;
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i]->setX(xs[i]);
        vertices[i]->setY(ys[i]);
    }
    resetPreparedEnvelopes(geometry);
}

void DataStoreSetup::freeString(char* text)
{
    free(text);
}

} // namespace OverlayOps
} // namespace Vel
