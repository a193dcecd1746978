/*
 * Moves data between result rows and features by way of the bound columns. Reading walks the
 * selected columns of the current row and sends each cell to the feature's id, geometry or
 * attributes, as the column's role says. Mapping serves the other direction: it tells which bound
 * column takes each attribute key of a feature's schema, and a key without a match is absent from
 * the map.
 */
#include "FeatureRow.h"

#include "SqlText.h"
#include "ValueCodec.h"

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Variant.h>

#include <Geometries/Geometry.h>

namespace Vel {
namespace DbStore {

using StoreCore::Feature;
using StoreCore::FeatureSchema;

// The schema is dereferenced at once, so it must not be null. The id stays -1 when no id column is
// among the selected ones.
Feature* FeatureRow::read(sqlite3_stmt* stmt, const std::vector<size_t>& selected,
    const std::vector<BoundColumn>& columns, FeatureSchema* schema, const TextCodec& codec, std::string* badGeometry)
{
    const bool rings = schema->GetGeomType() == Geometries::GeometryType_LinearRing
        || schema->GetGeomType() == Geometries::GeometryType_LinearRingZ;
    Feature* feature = Feature::CreateFeature(-1, "");
    feature->SetFeatureSchema(schema);
    for (size_t i = 0; i < selected.size(); ++i) {
        // A cell is numbered by its place in selected, not in columns: with selected {0, 3}, cell
        // 1 is read as columns[3].
        const BoundColumn& column = columns[selected[i]];
        const int cell = static_cast<int>(i);
        switch (column.role) {
        case ColumnLayout::Fid:
            feature->SetFID(static_cast<int>(sqlite3_column_int64(stmt, cell)));
            break;
        case ColumnLayout::Geometry: {
            std::string reason;
            Geometries::Geometry* geometry = ValueCodec::readGeometry(stmt, cell, rings, &reason);
            if (geometry != nullptr)
                feature->SetGeometry(geometry, true);
            else if (!reason.empty() && badGeometry != nullptr)
                *badGeometry = reason;
            break;
        }
        case ColumnLayout::Attribute: {
            StoreCore::Variant value;
            // A cell for which the codec returns false adds no attribute at all.
            if (ValueCodec::read(stmt, cell, column.type, codec, value))
                feature->AddAttribute(static_cast<int>(column.key), value);
            break;
        }
        }
    }
    feature->Clean();
    return feature;
}

std::map<int64_t, size_t> FeatureRow::mapping(
    const FeatureSchema* featureSchema, const FeatureSchema* storeSchema, const std::vector<BoundColumn>& columns)
{
    std::map<int64_t, size_t> keys;
    if (featureSchema == nullptr || featureSchema == storeSchema) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].role == ColumnLayout::Attribute)
                keys[columns[i].key] = i;
        }
        return keys;
    }
    const std::vector<ColumnLayout::Column> layout = ColumnLayout::ofSchema(*featureSchema, false);
    std::vector<bool> used(columns.size(), false);
    for (const ColumnLayout::Column& wanted : layout) {
        if (wanted.role != ColumnLayout::Attribute)
            continue;
        // The size of columns stands for "not found" and lets both searches stop at their first
        // hit; used keeps two fields from sharing one column.
        size_t found = columns.size();
        for (size_t i = 0; i < columns.size() && found == columns.size(); ++i) {
            if (!used[i] && columns[i].role == ColumnLayout::Attribute && columns[i].name == wanted.name)
                found = i;
        }
        for (size_t i = 0; i < columns.size() && found == columns.size(); ++i) {
            if (!used[i] && columns[i].role == ColumnLayout::Attribute
                && SqlText::equalNoCase(columns[i].name, wanted.name))
                found = i;
        }
        if (found != columns.size()) {
            keys[wanted.key] = found;
            used[found] = true;
        }
    }
    return keys;
}

} // namespace DbStore
} // namespace Vel
