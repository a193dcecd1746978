#include "FieldNumber.h"

#include <OverlayOps/fusion/FusionValues.h>

#include <StoreCore/AttributeMap.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Variant.h>

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace Vel {
namespace OverlayOps {

bool readFieldNumber(const StoreCore::Feature& feature, int key, double& number)
{
    if (key < 0)
        return false;
    if (!feature.Attributemap().find(key)) {
        // The providers keep the feature id out of the values: the id field
        // reads as the feature's id.
        const StoreCore::FeatureSchema* schema = feature.GetFeatureSchema();
        const char* idField = schema != nullptr ? schema->GetFIDColumn() : nullptr;
        if (idField == nullptr || *idField == '\0' || schema->GetFieldIndex(idField) != key || feature.FID() < 0)
            return false;
        number = feature.FID();
        return true;
    }
    const StoreCore::Variant& value = feature.Attributemap().at(key);
    const double read = numberFromValue(value);
    if (read != 0.0) {
        number = read;
        return true;
    }
    // The shared rule gives 0 both for a zero and for a text without a
    // number; only the first counts as read.
    const std::string text = variantToString(value);
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double zero = 1.0;
    if (!(in >> zero) || zero != 0.0)
        return false;
    number = 0.0;
    return true;
}

} // namespace OverlayOps
} // namespace Vel
