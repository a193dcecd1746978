#include <TaskRunner/MissionParameterReaders.h>

#include <TaskRunner/CodePages.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/DataStore.h>

namespace Vel {
namespace TaskRunner {

namespace {

bool nameIs(const MissionElement* element, const char* name)
{
    return std::string(element->name(), element->name_size()) == name;
}

} // namespace

StoreCore::StoreCoreVectorT<int> readFeatureIdFilter(const MissionElement* element, StoreCore::DataStore* store)
{
    StoreCore::StoreCoreVectorT<int> ids;
    if (element == nullptr || store == nullptr)
        return ids;
    for (const MissionElement* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (nameIs(child, "FID")) {
            for (const std::string& item : splitByComma(elementText(child))) {
                bool accepted = false;
                const int id = stringToInt(trimString(item), &accepted);
                if (accepted && id >= 0)
                    ids.push_back(id);
            }
        } else if (nameIs(child, "SQL")) {
            // The condition goes to the provider's query, never into a
            // statement text of ours; an empty one would select every
            // feature, so it selects nothing here, as does one that the
            // store's code page cannot hold (its reason left).
            const std::string text = elementText(child);
            std::string condition;
            if (trimString(text).empty() || !conditionForStore(text, store, condition))
                continue;
            StoreCore::StoreCoreVectorT<int> selected
                = store->CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
            for (int id : selected)
                ids.push_back(id);
        }
    }
    uniqueSortIds(ids);
    return ids;
}

} // namespace TaskRunner
} // namespace Vel
