/*
 * Builds a small layer from a list of rows and reads a layer back as plain vectors that a test can
 * compare. In the fixture, layer() makes the schema, inserts one feature per row and returns the
 * store rewound; column(), positions() and ids() turn a store's content into texts or numbers.
 * column() and positions() move the store's own reading cursor and rewind it before and after, so
 * neither may be called inside another read loop on the same store. The field numbers below tie
 * writing and reading together.
 */
#pragma once

// Small SQLite layers for the store-to-store operations of DataFusion:
// KEY (String), NUM (Int32), VAL (String), FLAG (String), FLAGI (Int32),
// ANGLE (Double) and a geometry, one feature per row.

#include "../OverlayTestSupport.h"

#include <OverlayOps/fusion/FusionValues.h>

#include <StoreCore/AttributeMap.h>
#include <StoreCore/Feature.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <Geometries/Point.h>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace FusionLayersSupport {

using namespace OverlayTestSupport;

// Each number is both the position given to AddField and the key given to AddAttribute, so a
// change here must keep layer() in step. Position 0 is the id column and 7 the geometry.
constexpr int kKey = 1;
constexpr int kNum = 2;
constexpr int kVal = 3;
constexpr int kFlag = 4;
constexpr int kFlagI = 5;
constexpr int kAngle = 6;

// Filled by position, so the member order matters: {"a", 1, "x"} leaves wkt empty and the row gets
// no geometry.
struct Row {
    std::string key;
    int num;
    std::string val;
    std::string wkt;  // empty: no geometry
};

// The elements are pointers, so pass texts that outlive the list, such as string literals.
inline StoreCoreVectorT<const char*> names(std::initializer_list<const char*> texts)
{
    StoreCoreVectorT<const char*> list;
    for (const char* text : texts)
        list.push_back(text);
    return list;
}

class FusionLayersTest : public ProviderFolderTest {
protected:
    FusionLayersTest() : ProviderFolderTest("overlayfusionstores", false) {}

    // The texts of the rows are UTF-8; a layer in the data code page
    // (Encoding_ASCII) is given them converted, as it holds them.
    DataStore* layer(const char* name, const std::vector<Row>& rows,
                     Geometries::GeometryType type = Geometries::GeometryType_Point,
                     StoreCore::Encoding encoding = StoreCore::Encoding_UTF8)
    {
        // Owned here and freed when layer() returns; the features below therefore take their
        // schema from the store, not from this object.
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->SetStringEncoding(encoding);
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(kKey, Field::CreateField("KEY", "", DataType_String, 40, 0, ""), true);
        schema->AddField(kNum, Field::CreateField("NUM", "", DataType_Int32, 10, 0, ""), true);
        schema->AddField(kVal, Field::CreateField("VAL", "", DataType_String, 40, 0, ""), true);
        schema->AddField(kFlag, Field::CreateField("FLAG", "", DataType_String, 40, 0, ""), true);
        schema->AddField(kFlagI, Field::CreateField("FLAGI", "", DataType_Int32, 10, 0, ""), true);
        schema->AddField(kAngle, Field::CreateField("ANGLE", "", DataType_Double, 18, 9, ""), true);
        schema->AddField(7, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr);
        // EXPECT_NE only records the failure and goes on, and an ASSERT cannot be used in a
        // function that returns a value, so the null store needs its own exit before it is used.
        if (store == nullptr)
            return nullptr;
        for (const Row& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            // Converted with the same encoding that was set on the schema, so the stored bytes
            // agree with what the layer declares.
            feature.AddAttribute(kKey, Variant(OverlayOps::stringFromUTF8(row.key.c_str(), encoding).c_str()));
            feature.AddAttribute(kNum, Variant(row.num));
            feature.AddAttribute(kVal, Variant(OverlayOps::stringFromUTF8(row.val.c_str(), encoding).c_str()));
            // FLAG, FLAGI and ANGLE start with fixed marks, so a test can tell a field that an
            // operation wrote from one it left alone, provided the operation writes other values.
            feature.AddAttribute(kFlag, Variant("-"));
            feature.AddAttribute(kFlagI, Variant(-1));
            feature.AddAttribute(kAngle, Variant(-1.0));
            if (!row.wkt.empty())
                feature.SetGeometry(wkt(row.wkt).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return store;
    }

    // The texts of the field of every feature in id order.
    static std::vector<std::string> column(DataStore* store, int key)
    {
        std::vector<std::string> texts;
        // Clears any filter left on the store, since a filtered read would drop rows; the filter
        // is not put back afterwards.
        store->SetAttributeFilter(nullptr);
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const AttributeMap& attributes = feature->Attributemap();
            texts.push_back(attributes.find(key) ? OverlayOps::variantToString(attributes.at(key)) : "<none>");
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return texts;
    }

    // The position of every point feature as "x y" (%.9g), in id order;
    // "" for a feature without a point.
    static std::vector<std::string> positions(DataStore* store)
    {
        std::vector<std::string> texts;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const Geometries::Geometry* g = feature->GetGeometry();
            // Starts empty, so a missing or non-point geometry adds "" and the positions stay
            // aligned with the rows. Two %.9g numbers need at most 16 characters each, so 64 is
            // enough. Nine digits also hide rounding noise: 0.1 + 0.2 prints as 0.3.
            char text[64] = "";
            if (g != nullptr && g->getGeometryType() == Geometries::GeometryType_Point) {
                const auto* p = static_cast<const Geometries::Point*>(g);
                std::snprintf(text, sizeof text, "%.9g %.9g", p->getX(), p->getY());
            }
            texts.push_back(text);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return texts;
    }

    // The ids of every feature, ascending.
    static std::vector<int> ids(DataStore* store)
    {
        // Nothing is sorted here: the order is the one the query returns. The copy into a
        // std::vector lets tests compare it with a braced list.
        const StoreCoreVectorT<int> all = store->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects);
        return std::vector<int>(all.begin(), all.end());
    }
};

} // namespace FusionLayersSupport
