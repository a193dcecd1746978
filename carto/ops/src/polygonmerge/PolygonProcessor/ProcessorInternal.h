#pragma once

// What the operations of PolygonProcessor share: the classes of a field,
// the ordinal walk over listed features and the field a result is written
// into.

#include <CartoOps/polygonmerge/PolygonProcessor/PolygonProcessor.h>

#include "../../support/FeatureBlocks.h"
#include "../PolygonMergeSupport.h"

#include <StoreCore/Enumerations.h>
#include <StoreCore/Feature.h>

#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

constexpr const char* kPolygonProcessorSubject = "polygon processing";

struct ProcessorClass {
    PolygonProcessor::IdList ids;
    std::string value; // the class value's text; empty for none
};

// The classes of the field (StoreTools' classification, in its value
// order); none for a missing field.
std::vector<ProcessorClass> processorClasses(StoreCore::DataStore* store, const char* field);

// Hands every listed feature with a geometry to visit with its ordinal (its
// position among the features with a geometry, in list order).
void processorVisitOrdinals(StoreCore::DataStore* store, const PolygonProcessor::IdList& ids,
                            const std::function<void(StoreCore::Feature&, std::size_t)>& visit);

// The result field of the UTF-8 name, created as a 32-character text field
// when missing; its type in type. -1, with the reason, when it can be
// neither found nor made.
int processorResultField(StoreCore::DataStore*& store, const char* name, StoreCore::DataType& type);

// A failure of the operation: false with the reason.
bool processorFail(const char* operation, const std::string& why);

} // namespace CartoKernel
} // namespace Vel
