// dataArithmetic: the value operation of a method code, run by dataFusion.

#include "FusionMessages.h"
#include "ValueOperations.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using Names = StoreCore::StoreCoreVectorT<const char*>;
namespace Ops = FusionValueOperations;

namespace {

// The arguments dataArithmetic refuses before any walk: no walk message, the
// reason stays in LastError.
bool refuse(DataStore* store, const std::string& reason)
{
    // Messages of an earlier operation are dropped, so they cannot be taken for the outcome of
    // this refused call.
    fusionMessages().clear();
    const char* layer = store != nullptr ? store->GetLayerName() : nullptr;
    // For a layer named roads the subject reads "field arithmetic on layer roads"; with a null
    // store or an empty layer name it is just "field arithmetic".
    StoreCore::LastError::set(std::string("field arithmetic") + (layer != nullptr && *layer != '\0'
                                                                     ? std::string(" on layer ") + layer
                                                                     : std::string()),
                              reason);
    return false;
}

bool unknownMethod(DataStore* store, int method, const char* accepted)
{
    // Method 7 with accepted "1 to 4" gives "unknown method code 7 (accepted: 1 to 4)". The false
    // from refuse is passed on, so callers can return this call directly.
    return refuse(store, "unknown method code " + std::to_string(method) + " (accepted: " + accepted + ")");
}

} // namespace

bool DataFusion::dataArithmetic(DataStore* store, const Names& fieldNames, const char* resultFieldName, int method)
{
    // At least two names, counted whether they exist or not.
    if (fieldNames.size() < 2)
        return refuse(store, "at least two field names are needed without constants");
    // Each accepted code sets the pointer and the default case returns, so dataFusion is not
    // reached with a null operation. A new code needs its own case and a new accepted range in the
    // message.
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
        return unknownMethod(store, method, "1 to 4");
    }
    return dataFusion(store, fieldNames, resultFieldName, operation);
}

bool DataFusion::dataArithmetic(DataStore* store, const Names& fieldNames, const char* resultFieldName,
                                const Names& constants, int method, bool fieldsFirst)
{
    // The checks run in a fixed order and the first that fails sets the reason: store, field
    // names, result field, then the method code.
    if (store == nullptr)
        return refuse(store, "no store is given");
    if (fieldNames.empty())
        return refuse(store, "no field names are given");
    if (resultFieldName == nullptr)
        return refuse(store, "no result field is given");
    FusionOperationWithConstants operation = nullptr;
    switch (method) {
    case 1:
        operation = Ops::sumValuesAndConstants;
        break;
    case 2:
        // Operand order counts only for codes 2 and 4, which choose between two operations; codes
        // 1, 3 and 5 ignore fieldsFirst.
        operation = fieldsFirst ? Ops::subtractConstantsFromValues : Ops::subtractValuesFromConstants;
        break;
    case 3:
        operation = Ops::multiplyValuesAndConstants;
        break;
    case 4:
        operation = fieldsFirst ? Ops::divideValuesByConstants : Ops::divideConstantsByValues;
        break;
    case 5:
        // Code 5 exists only in this form; the other three overloads refuse it.
        operation = Ops::percentComplement;
        break;
    default:
        return unknownMethod(store, method, "1 to 5");
    }
    return dataFusion(store, fieldNames, resultFieldName, constants, operation);
}

// The flag has the opposite sense to fieldsFirst in the overload above: true here puts the
// constants on the left. Passing one on as the other would swap the operands of codes 2 and 4.
bool DataFusion::dataArithmetic(DataStore* store, const Names& fieldNames, const Names& constants, int method,
                                bool constantsFirst)
{
    // This form has no result field; its operations have a separate function type and go to the
    // dataFusion overload without a result name.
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
        return unknownMethod(store, method, "1 to 4");
    }
    return dataFusion(store, fieldNames, constants, operation);
}

bool DataFusion::dataArithmetic(DataStore* store, const Names& fieldNames, int method)
{
    // No arithmetic is defined without constants: the accepted codes write
    // every feature back as it is.
    if (method < 1 || method > 4)
        return unknownMethod(store, method, "1 to 4");
    // The code is only checked, not used to choose: 1, 2, 3 and 4 all lead to this same call.
    return dataFusion(store, fieldNames, Ops::keepValuesInPlace);
}

} // namespace OverlayOps
} // namespace Vel
