// dataArithmetic: the value operation of a method code, run by dataFusion.

#include "ValueOperations.h"

#include <OverlayOps/fusion/DataFusion.h>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using Names = StoreCore::StoreCoreVectorT<const char*>;
namespace Ops = FusionValueOperations;

bool DataFusion::dataArithmetic(DataStore* store, const Names& fieldNames, const char* resultFieldName, int method)
{
    // At least two names, counted whether they exist or not.
    if (fieldNames.size() < 2)
        return false;
    FusionOperation operation = nullptr;
    switch (method) {
    case 1:
        operation = Ops::sumValues;
        break;
    case 2:
        operation = Ops::subtractValues;
        break;
    case 3:
        operation = Ops::multiplyValues;
        break;
    case 4:
        operation = Ops::divideValues;
        break;
    default:
        return false;
    }
    return dataFusion(store, fieldNames, resultFieldName, operation);
}

bool DataFusion::dataArithmetic(DataStore* store, const Names& fieldNames, const char* resultFieldName,
                                const Names& constants, int method, bool fieldsFirst)
{
    if (store == nullptr || fieldNames.empty() || resultFieldName == nullptr)
        return false;
    FusionOperationWithConstants operation = nullptr;
    switch (method) {
    case 1:
        operation = Ops::sumValuesAndConstants;
        break;
    case 2:
        operation = fieldsFirst ? Ops::subtractConstantsFromValues : Ops::subtractValuesFromConstants;
        break;
    case 3:
        operation = Ops::multiplyValuesAndConstants;
        break;
    case 4:
        operation = fieldsFirst ? Ops::divideValuesByConstants : Ops::divideConstantsByValues;
        break;
    case 5:
        operation = Ops::percentComplement;
        break;
    default:
        return false;
    }
    return dataFusion(store, fieldNames, resultFieldName, constants, operation);
}

bool DataFusion::dataArithmetic(DataStore* store, const Names& fieldNames, const Names& constants, int method,
                                bool constantsFirst)
{
    InPlaceFusionOperationWithConstants operation = nullptr;
    switch (method) {
    case 1:
        operation = Ops::addConstantsInPlace;
        break;
    case 2:
        operation = constantsFirst ? Ops::constantsMinusValuesInPlace : Ops::valuesMinusConstantsInPlace;
        break;
    case 3:
        operation = Ops::multiplyByConstantsInPlace;
        break;
    case 4:
        operation = constantsFirst ? Ops::constantsOverValuesInPlace : Ops::valuesOverConstantsInPlace;
        break;
    default:
        return false;
    }
    return dataFusion(store, fieldNames, constants, operation);
}

bool DataFusion::dataArithmetic(DataStore* store, const Names& fieldNames, int method)
{
    // No arithmetic is defined without constants: the accepted codes write
    // every feature back as it is.
    if (method < 1 || method > 4)
        return false;
    return dataFusion(store, fieldNames, Ops::keepValuesInPlace);
}

} // namespace OverlayOps
} // namespace Vel
