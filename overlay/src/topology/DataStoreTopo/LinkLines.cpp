// DataStoreTopo: joining line features into longer lines, over the whole
// store or per class of one or several class fields.

#include <OverlayOps/topology/DataStoreTopo.h>

#include "LinkLineEngine.h"

#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreSetup.h>

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>
#include <StoreCore/LastError.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using LinkLineEngine::LinkResult;
using RefineKernel::RoadNetworkProcessor;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;
using StoreTopoSupport::FeatureHolder;
using StoreTopoSupport::GeometryHolder;
using StoreTopoSupport::IndexUpdatesOff;
using StoreTopoSupport::TextList;

namespace {

// Joins the line features of a source store and writes the longer lines to a result store, as one
// whole or class by class. The plain overload copies the geometries in one pass, joins them and
// lets the engine write the result. The class overloads classify the source, pack their settings
// into ClassJoin and call its run, which decides per class whether features are copied, joined
// together, or first split by aid fields. Groups are joined by linkFeatureGroup, which can also
// fill a minimum and a maximum field. The stroke processor is shared by the groups and has to
// outlive the run.
const std::size_t kReadBlock = 512;
const char* const kStep = "line join";

bool parseNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    value = std::strtod(begin, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    // The number must reach the end of the text, apart from trailing blanks: "12.5 " passes and
    // "12.5m" does not. "1e999" fails on errno, and "inf" or "nan" on the finite test.
    return end != begin && *end == '\0' && errno == 0 && std::isfinite(value);
}

// The joined line's value of a minimum (wantLarger false) or maximum field:
// the extreme number among the members' non-empty texts (the first met on
// ties). False when no member holds a number there.
bool extremeOf(const std::vector<const Feature*>& members, int key, bool wantLarger, double& extreme)
{
    bool found = false;
    for (const Feature* member : members) {
        const std::string text = StoreTopoSupport::valueText(member, key);
        double value = 0;
        if (text.empty() || !parseNumber(text, value))
            continue;
        // The found flag lets the first number in whatever the caller's starting value is: for -5
        // and -2 the maximum is -2, where comparing with a starting 0 would keep 0. Strict
        // comparison keeps the first on ties.
        if (!found || (wantLarger ? value > extreme : value < extreme)) {
            extreme = value;
            found = true;
        }
    }
    return found;
}

// Joins one group of features and writes the joined lines with the
// attributes of their representatives, filling the minimum and maximum
// fields over the members.
bool linkFeatureGroup(DataStore* source, DataStore* result, const std::vector<int>& fids, double tolerance,
                      int minKey, int maxKey, RoadNetworkProcessor* processor)
{
    // The inputs and withGeometry lists run in parallel, and the indexes in the link result refer
    // to both. The holders in features keep the objects alive until the last line is written.
    std::vector<FeatureHolder> features;
    std::vector<const Geometry*> inputs;
    std::vector<Feature*> withGeometry;
    for (int fid : fids) {
        FeatureHolder feature(source->GetFeature(fid));
        // Skipped features take no index, so an index is not a position in fids: if the second of
        // FIDs 8, 9, 10 has no geometry, index 1 means feature 10.
        if (!feature || feature->GetGeometry() == nullptr)
            continue;
        inputs.push_back(feature->GetGeometry());
        withGeometry.push_back(feature.get());
        features.push_back(std::move(feature));
    }
    LinkResult link;
    LinkLineEngine::linkLineGeometries(link, processor, inputs, tolerance);
    // A group that yields no line counts as success and writes nothing.
    if (link.size() == 0)
        return true;

    const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    for (std::size_t k = 0; k < link.size(); ++k) {
        // The join is finished by now, so the source feature in memory can itself be changed and
        // carry the joined line.
        Feature* feature = withGeometry[static_cast<std::size_t>(link.representatives[k])];
        std::vector<const Feature*> members;
        for (int index : link.groups[k])
            members.push_back(withGeometry[static_cast<std::size_t>(index)]);
        // Pass 0 handles the minimum field and pass 1 the maximum. A negative key means there is
        // no such field, and without any number among the members the representative keeps its own
        // value.
        for (int pass = 0; pass < 2; ++pass) {
            const int key = pass == 0 ? minKey : maxKey;
            double extreme = 0;
            if (key < 0 || !extremeOf(members, key, pass == 1, extreme))
                continue;
            const StoreCore::Field* field = schema->GetField(static_cast<std::uint64_t>(key));
            // The extreme is held as a double and has to be converted to the datatype of the field
            // before it is stored.
            if (field != nullptr)
                feature->ChangeAttribute(key, DataStoreExtract::getVariantValue(field->Datatype(), extreme));
        }
        feature->SetGeometry(const_cast<Geometries::LineString*>(link.line(k)), false);
        feature->SetFID(-1);
        if (result->InsertFeature(feature) < 0) {
            StoreCore::LastError::setIfNone(StoreTopoSupport::storeName(result) + " " + kStep,
                                            "the joined line cannot be written");
            return false;
        }
    }
    return true;
}

} // namespace

bool DataStoreTopo::topolinkLine(DataStore* source, double tolerance, DataStore* result, bool optimise)
{
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(kStep, source == nullptr ? "no source layer was given"
                                                                   : "no result layer was given");
    // An empty source is an error, whereas a source whose features yield no line ends in success
    // further down.
    if (source->GetFeatureCount(true) == 0)
        return StoreCore::LastError::fail(StoreTopoSupport::storeName(source) + " " + kStep,
                                          "the layer holds no feature");
    // Each feature is released at the end of its loop step, so its geometry must be cloned. The
    // copies, inputs and fids lists grow together, which lets writeLinked turn an input index into
    // a FID.
    std::vector<GeometryHolder> copies;
    std::vector<const Geometry*> inputs;
    std::vector<int> fids;
    {
        // Attributes are ignored only inside these braces; writeLinked later reads the
        // representatives back and needs their attributes.
        StoreTopoSupport::IgnoredAttributes ignored(source);
        source->ResetReading();
        while (Feature* read = source->GetNextFeature()) {
            FeatureHolder feature(read);
            if (feature->GetGeometry() == nullptr)
                continue;
            copies.emplace_back(feature->GetGeometry()->clone());
            inputs.push_back(copies.back().get());
            fids.push_back(feature->FID());
        }
    }
    source->ResetReading();

    IndexUpdatesOff updatesOff(result);
    LinkLineEngine::ProcessorHolder processor = LinkLineEngine::makeProcessor(source, optimise);
    LinkResult link;
    LinkLineEngine::linkLineGeometries(link, processor.get(), inputs, tolerance);
    // The copies are dropped before writing to free memory. The pointers in inputs are dead from
    // here on and must not be used again.
    copies.clear();
    if (link.size() == 0)
        return true;
    return LinkLineEngine::writeLinked(source, result, link, fids);
}

namespace {

// What the two class overloads share once the class list is known.
struct ClassJoin {
    DataStore* source;
    DataStore* result;
    double tolerance;
    // An empty list turns off the special treatment of the empty class, whose features are then
    // joined like those of any other class.
    std::vector<int> aidKeys;
    // Borrowed from the caller for the length of the run; null is compared as an empty text.
    const char* emptyValue;
    // True joins the empty class separately per aid key, false copies its features unjoined.
    bool linkEmpty;
    // Both keys are negative when the field is not given or not found, and linkFeatureGroup then
    // leaves it out.
    int minKey;
    int maxKey;
    // Affects only how many features splitByAid holds at once, not how they are grouped.
    bool readEmptyInBlocks;
    // Not owned; null selects end-to-end joining.
    RoadNetworkProcessor* processor;

    // The FIDs of the empty-value class by aid key, read with only the aid
    // fields.
    std::map<std::string, std::vector<int> > splitByAid(const std::vector<int>& fids) const
    {
        std::map<std::string, std::vector<int> > byAid;
        // Must come before the loop below, which switches the aid fields back on. In the opposite
        // order they would be ignored again and the keys built without them.
        StoreTopoSupport::IgnoredAttributes ignored(source);
        StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
        for (int key : aidKeys)
            if (StoreCore::Field* field = schema->GetField(static_cast<std::uint64_t>(key)))
                field->SetIgnored(false);
        // Without blocks the whole list is read in one step. An empty list gives a block of 0, but
        // then the loop does not start.
        const std::size_t block = readEmptyInBlocks ? kReadBlock : fids.size();
        for (std::size_t begin = 0; begin < fids.size(); begin += block) {
            StoreCoreVectorT<int> ids;
            for (std::size_t i = begin; i < std::min(fids.size(), begin + block); ++i)
                ids.push_back(fids[i]);
            StoreCoreVectorT<Feature*> read;
            source->GetFeature(ids, read);
            for (Feature* raw : read) {
                // The holder takes each feature at once, so it is freed after its FID is filed,
                // and null entries are passed over.
                FeatureHolder feature(raw);
                if (feature)
                    byAid[StoreTopoSupport::nameKeyOf(feature.get(), aidKeys)].push_back(feature->FID());
            }
        }
        return byAid;
    }

    // The three lists run parallel by class index. A class beyond the end of counts or fidTexts is
    // tolerated: its count falls back to the number of FIDs, and a missing FID text makes it be
    // skipped.
    bool run(const TextList& values, const StoreCoreVectorT<int>& counts, const TextList& fidTexts) const
    {
        // Gathers the classes of one feature across the whole run, so that they are copied in a
        // single call after the joined lines. A failure before that leaves them unwritten.
        std::vector<int> singles;
        {
            // Index updates are suspended only within these braces, so the copying of the singles
            // runs after the suspension has ended.
            IndexUpdatesOff updatesOff(result);
            for (std::size_t c = 0; c < values.texts.size(); ++c) {
                const std::vector<int> fids =
                    LinkLineEngine::parseFidText(c < fidTexts.texts.size() ? fidTexts.texts[c] : nullptr);
                if (fids.empty())
                    continue;
                // A class of one has nothing to join with, whether the count or the FID list says
                // so.
                if ((c < counts.size() ? counts[c] : static_cast<int>(fids.size())) == 1 || fids.size() == 1) {
                    singles.insert(singles.end(), fids.begin(), fids.end());
                    continue;
                }
                const char* value = values.texts[c] != nullptr ? values.texts[c] : "";
                // Features with an empty class value need not belong together, so they are set
                // apart when aid fields exist to tell them apart.
                const bool emptyClass =
                    !aidKeys.empty() && std::strcmp(value, emptyValue != nullptr ? emptyValue : "") == 0;
                if (!emptyClass) {
                    if (!linkFeatureGroup(source, result, fids, tolerance, minKey, maxKey, processor))
                        return false;
                } else if (!linkEmpty) {
                    StoreCoreVectorT<int> ids;
                    for (int fid : fids)
                        ids.push_back(fid);
                    StoreCoreVectorT<Feature*> read;
                    source->GetFeature(ids, read);
                    // The owners free the features after the insert, while the second list only
                    // lends the pointers to the batch call.
                    std::vector<FeatureHolder> owners;
                    StoreCoreVectorT<Feature*> features;
                    for (Feature* feature : read)
                        if (feature != nullptr) {
                            owners.emplace_back(feature);
                            feature->SetFID(-1);
                            features.push_back(feature);
                        }
                    if (!features.empty() && !result->InsertFeature(features))
                        return StoreCore::LastError::fail(StoreTopoSupport::storeName(result) + " " + kStep,
                                                          "the features of the empty class cannot be written");
                } else {
                    // The map runs in key order, so the groups are joined and written in the order
                    // of their aid keys. A group of one feature still goes through the join.
                    for (const auto& entry : splitByAid(fids))
                        if (!linkFeatureGroup(source, result, entry.second, tolerance, minKey, maxKey, processor))
                            return false;
                }
            }
        }
        if (!singles.empty()) {
            StoreCoreVectorT<int> list;
            for (int fid : singles)
                list.push_back(fid);
            if (!DataStoreSetup::convertDataStore(source, list, result)) {
                StoreCore::LastError::addContext(StoreTopoSupport::storeName(source) + " " + kStep);
                return false;
            }
        }
        return true;
    }
};

} // namespace

bool DataStoreTopo::topolinkLine(DataStore* source, double tolerance, const char* classField, DataStore* result,
                                 const char* aidField, const char* emptyValue, bool linkEmpty, const char* minField,
                                 const char* maxField, bool optimise)
{
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(kStep, source == nullptr ? "no source layer was given"
                                                                   : "no result layer was given");
    // Without a class field the whole source is joined end to end, whatever optimise says, and the
    // minimum and maximum fields play no part. A field name unknown to the schema takes the same
    // way below.
    if (classField == nullptr)
        return topolinkLine(source, tolerance, result, false);
    const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    if (schema == nullptr)
        return StoreCore::LastError::fail(StoreTopoSupport::storeName(source) + " " + kStep, "the layer has no schema");
    if (StoreTopoSupport::fieldKeyOf(schema, classField) < 0)
        return topolinkLine(source, tolerance, result, false);

    // ClassJoin holds only the bare pointer, so this holder has to stay in scope until run
    // returns.
    LinkLineEngine::ProcessorHolder processor = LinkLineEngine::makeProcessor(source, optimise);
    // The values follow the declaration order of the ClassJoin fields, so reordering those fields
    // means changing both initialisers. The true asks for block-wise reading of the empty class.
    ClassJoin join{source, result, tolerance, {}, emptyValue, linkEmpty,
                   StoreTopoSupport::fieldKeyOf(schema, minField), StoreTopoSupport::fieldKeyOf(schema, maxField),
                   true, processor.get()};
    // An unknown aid field leaves aidKeys empty, and the empty class is then joined as an ordinary
    // one.
    const int aidKey = StoreTopoSupport::fieldKeyOf(schema, aidField);
    if (aidKey >= 0)
        join.aidKeys.push_back(aidKey);

    TextList values;
    StoreCoreVectorT<int> counts;
    TextList fidTexts;
    // The classification returns the class values and fills the counts and FID texts beside them,
    // one entry per class.
    values.texts = DataStoreExtract::classifyField(source, classField, counts, fidTexts.texts, -1);
    return join.run(values, counts, fidTexts);
}

bool DataStoreTopo::topolinkLine(DataStore* source, double tolerance, const StoreCoreVectorT<const char*>& classFields,
                                 DataStore* result, const StoreCoreVectorT<const char*>& aidFields,
                                 const char* emptyValue, bool linkEmpty, const char* minField, const char* maxField,
                                 bool optimise)
{
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(kStep, source == nullptr ? "no source layer was given"
                                                                   : "no result layer was given");
    if (classFields.empty())
        return topolinkLine(source, tolerance, result, false);
    const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    if (schema == nullptr)
        return StoreCore::LastError::fail(StoreTopoSupport::storeName(source) + " " + kStep, "the layer has no schema");

    LinkLineEngine::ProcessorHolder processor = LinkLineEngine::makeProcessor(source, optimise);
    // Same field order as in the single-field overload, but here the empty class is read in one
    // step.
    ClassJoin join{source, result, tolerance, {}, emptyValue, linkEmpty,
                   StoreTopoSupport::fieldKeyOf(schema, minField), StoreTopoSupport::fieldKeyOf(schema, maxField),
                   false, processor.get()};
    for (const char* aid : aidFields) {
        const int key = StoreTopoSupport::fieldKeyOf(schema, aid);
        // Unknown names are dropped, and the remaining keys keep the order given, in which the aid
        // key is put together.
        if (key >= 0)
            join.aidKeys.push_back(key);
    }

    TextList values;
    StoreCoreVectorT<int> counts;
    TextList fidTexts;
    values.texts = DataStoreExtract::classifyField(source, classFields, counts, fidTexts.texts);
    return join.run(values, counts, fidTexts);
}

} // namespace OverlayOps
} // namespace Vel
