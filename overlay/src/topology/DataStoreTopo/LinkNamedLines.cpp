// DataStoreTopo: joining named lines per class and name, with the unnamed
// segments that continue them.

#include <OverlayOps/topology/DataStoreTopo.h>

#include "LinkLineEngine.h"

#include <OverlayOps/DataStoreExtract.h>

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::LineString;
using LinkLineEngine::LinkResult;
using RefineKernel::RoadNetworkProcessor;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;
using StoreTopoSupport::FeatureHolder;
using StoreTopoSupport::GeometryHolder;
using StoreTopoSupport::IndexUpdatesOff;
using StoreTopoSupport::TextList;
using StoreTopoSupport::TopologyHolder;

namespace {

// Joins lines of equal name and extra field values within each class, and lets unnamed segments
// extend the named lines. For each class, runClass reads the names and copies the geometries, then
// either joins the groups one by one or hands them to joinWithUnnamed. That step offers the
// unnamed segments to the groups in turn, keeps the lines that contain a group's own member, and
// joins the unused segments among themselves at the end. Before kept lines are written, writeKept
// looks for stretches they share. Geometry copies move out of the class map into the group that
// uses them.
const std::size_t kReadBlock = 512;
const char* const kStep = "named line join";

// The geometry copies of the features of a class by FID, kept from the
// reading of their names.
typedef std::map<int, GeometryHolder> ClassGeometries;

// Geometry copies of features with their FIDs; features without a geometry
// are left out.
struct Lines {
    // Both lists grow only together in take, so index i names the same feature in each.
    std::vector<GeometryHolder> copies;
    std::vector<int> fids;

    // Takes the copies of the wanted features over from the class.
    void take(ClassGeometries& geometries, const std::vector<int>& wanted)
    {
        for (int fid : wanted) {
            auto found = geometries.find(fid);
            // A copy already moved out leaves an empty holder in the map, so a FID asked for twice
            // is taken once.
            if (found == geometries.end() || !found->second)
                continue;
            copies.push_back(std::move(found->second));
            fids.push_back(fid);
        }
    }
    void inputsTo(std::vector<const Geometry*>& inputs) const
    {
        // Appends without clearing, which lets joinWithUnnamed put the unnamed segments behind a
        // group's own lines. The pointers stay owned by this object.
        for (const GeometryHolder& copy : copies)
            inputs.push_back(copy.get());
    }
};

bool writeWith(DataStore* source, DataStore* result, int fid, Geometry* line, bool takeOver)
{
    // When the line is taken over, the holder frees it if the feature cannot be read back;
    // otherwise it is released to the feature below. Without takeOver the line stays with the
    // caller.
    GeometryHolder owner(takeOver ? line : nullptr);
    FeatureHolder feature(source->GetFeature(fid));
    if (!feature)
        return StoreCore::LastError::fail(StoreTopoSupport::storeName(source) + " " + kStep,
                                          "feature " + std::to_string(fid) + " cannot be read back");
    feature->SetGeometry(owner ? owner.release() : line, takeOver);
    feature->SetFID(-1);
    if (result->InsertFeature(feature.get()) < 0) {
        StoreCore::LastError::setIfNone(StoreTopoSupport::storeName(result) + " " + kStep,
                                        "the joined line cannot be written");
        return false;
    }
    return true;
}

// A joined line waiting for the overlap check. It is a copy of its own because the link result it
// comes from ends with its group, and fid names the feature whose attributes it will carry.
struct KeptLine {
    GeometryHolder line;
    int fid;
};

// Keeps the settings that are the same for all classes. The stores and the processor are borrowed
// and must outlive the object, and no results are carried from one class to the next.
class NamedJoin {
public:
    NamedJoin(DataStore* source, DataStore* result, double tolerance, RoadNetworkProcessor* processor)
        : m_source(source), m_result(result), m_tolerance(tolerance), m_processor(processor)
    {
    }

    // The name and extra keys must be valid for the schema, because the fields are used without a
    // null test; the caller drops negative keys beforehand.
    bool runClass(const std::string& value, const std::vector<int>& classFids, int nameKey,
                  const std::vector<int>& extraKeys)
    {
        // Three views of the same features: byName serves to find the unnamed ones, byKey holds
        // the groups to join, and keyOf remembers the full key of a FID in case the unnamed ones
        // have to form groups themselves.
        std::map<std::string, std::vector<int> > byName;
        std::map<std::string, std::vector<int> > byKey;
        std::map<int, std::string> keyOf;
        ClassGeometries geometries;
        {
            // All attributes are ignored first, then the name and extra fields are switched back
            // on, so the order of these steps matters. The braces end this before features are
            // read back in full for writing.
            StoreTopoSupport::IgnoredAttributes ignored(m_source);
            StoreCore::FeatureSchema* schema = m_source->GetFeatureSchema();
            schema->GetField(static_cast<std::uint64_t>(nameKey))->SetIgnored(false);
            for (int key : extraKeys)
                schema->GetField(static_cast<std::uint64_t>(key))->SetIgnored(false);
            for (std::size_t begin = 0; begin < classFids.size(); begin += kReadBlock) {
                StoreCoreVectorT<int> ids;
                for (std::size_t i = begin; i < std::min(classFids.size(), begin + kReadBlock); ++i)
                    ids.push_back(classFids[i]);
                StoreCoreVectorT<Feature*> read;
                m_source->GetFeature(ids, read);
                for (Feature* raw : read) {
                    FeatureHolder feature(raw);
                    if (!feature)
                        continue;
                    const std::string name = StoreTopoSupport::valueText(feature.get(), nameKey);
                    std::string key = name;
                    // The extra values are appended even when empty: name "A1" with extras "N" and
                    // "" gives "A1,N,". Lines are grouped only if the whole key agrees.
                    for (int extra : extraKeys)
                        key += "," + StoreTopoSupport::valueText(feature.get(), extra);
                    byName[name].push_back(feature->FID());
                    keyOf[feature->FID()] = key;
                    // The feature is released at the end of the step, so the geometry is kept as a
                    // clone and no second reading is needed.
                    if (feature->GetGeometry() != nullptr)
                        geometries[feature->FID()] = GeometryHolder(feature->GetGeometry()->clone());
                    // Unnamed features are held back only in a class that has a value. In the
                    // class with the empty value they form ordinary groups.
                    if (!(name.empty() && !value.empty()))
                        byKey[key].push_back(feature->FID());
                }
            }
        }
        Lines unnamed;
        if (!value.empty()) {
            auto found = byName.find(std::string());
            if (found != byName.end()) {
                // With at least one named group the unnamed segments become candidates to extend
                // it. With none there is nothing to extend, so they are grouped by their full key
                // and the list of unnamed stays empty.
                if (!byKey.empty())
                    unnamed.take(geometries, found->second);
                else
                    for (int fid : found->second)
                        byKey[keyOf[fid]].push_back(fid);
            }
        }

        IndexUpdatesOff updatesOff(m_result);
        // Also true when the unnamed features have no geometry, since take leaves those out.
        if (unnamed.fids.empty()) {
            for (const auto& entry : byKey) {
                Lines lines;
                lines.take(geometries, entry.second);
                std::vector<const Geometry*> inputs;
                lines.inputsTo(inputs);
                LinkResult link;
                LinkLineEngine::linkLineGeometries(link, m_processor, inputs, m_tolerance);
                // Passes lines.fids and not the FIDs of the entry: features without a geometry are
                // missing from the inputs, and the indexes would no longer match.
                if (link.size() > 0 && !LinkLineEngine::writeLinked(m_source, m_result, link, lines.fids))
                    return false;
            }
            return true;
        }
        return joinWithUnnamed(byKey, geometries, unnamed);
    }

private:
    bool joinWithUnnamed(const std::map<std::string, std::vector<int> >& byKey, ClassGeometries& geometries,
                         const Lines& unnamed)
    {
        std::vector<KeptLine> kept;
        // Lives across all groups: it is enough that one group uses a segment wholly for it to be
        // left out of the final join.
        std::vector<bool> used(unnamed.fids.size(), false);
        for (const auto& entry : byKey) {
            Lines own;
            own.take(geometries, entry.second);
            if (own.fids.empty())
                continue;
            std::vector<const Geometry*> inputs;
            own.inputsTo(inputs);
            // The segments are only lent, so each group sees the full set. One segment can thus
            // end up in kept lines of several groups, which writeKept sorts out.
            unnamed.inputsTo(inputs);
            LinkResult link;
            LinkLineEngine::linkLineGeometries(link, m_processor, inputs, m_tolerance);
            // Own lines come first in the inputs, so this count separates the two kinds: with 3
            // own lines, index 2 is an own line and index 4 is unnamed segment 1.
            const int ownCount = static_cast<int>(own.fids.size());
            // An unnamed segment cut into pieces may lie partly in a kept
            // line and partly in a line that is not kept: it counts as used
            // only when every line it lies in is kept, so no stretch is lost.
            std::vector<int> inKept(unnamed.fids.size(), 0);
            std::vector<int> inDropped(unnamed.fids.size(), 0);
            for (std::size_t k = 0; k < link.size(); ++k) {
                // Kept when a member is one of the entry's own lines; it
                // carries the first such member's attributes.
                int first = -1;
                for (int index : link.groups[k])
                    if (index < ownCount) {
                        first = index;
                        break;
                    }
                // Needs a second pass, because whether the line is kept is known only after the
                // search above. The counter is chosen per line, and the own count is subtracted to
                // get the segment's position.
                for (int index : link.groups[k])
                    if (index >= ownCount)
                        ++(first >= 0 ? inKept : inDropped)[static_cast<std::size_t>(index - ownCount)];
                if (first >= 0)
                    kept.push_back(
                        KeptLine{GeometryHolder(link.line(k)->clone()), own.fids[static_cast<std::size_t>(first)]});
            }
            // A segment with one piece in a kept line and one in a dropped line has the counts 1
            // and 1 and stays unused, as does a segment that appears in no line.
            for (std::size_t i = 0; i < unnamed.fids.size(); ++i)
                if (inKept[i] > 0 && inDropped[i] == 0)
                    used[i] = true;
        }
        if (!writeKept(kept))
            return false;

        std::vector<std::pair<int, std::size_t> > left;
        for (std::size_t i = 0; i < used.size(); ++i)
            if (!used[i])
                left.emplace_back(unnamed.fids[i], i);
        // Sorting by FID makes the order of the inputs independent of the order of reading. The
        // second part of the pair still leads to the right geometry copy.
        std::sort(left.begin(), left.end());
        if (left.empty())
            return true;
        std::vector<const Geometry*> inputs;
        std::vector<int> fids;
        for (const auto& item : left) {
            inputs.push_back(unnamed.copies[item.second].get());
            fids.push_back(item.first);
        }
        LinkResult link;
        LinkLineEngine::linkLineGeometries(link, m_processor, inputs, m_tolerance);
        return link.size() == 0 || LinkLineEngine::writeLinked(m_source, m_result, link, fids);
    }

    // The kept lines whole when none shares an arc with another, else arc
    // by arc.
    bool writeKept(const std::vector<KeptLine>& kept)
    {
        if (kept.empty())
            return true;
        TopologyHolder topology(Topology::createTopology());
        topology->setLinkArcStyle(LinkLineEngine::kLinkArcStyle);
        // The position in kept is given as the ID, and the arcs are traced back to their line
        // through it.
        for (std::size_t i = 0; i < kept.size(); ++i)
            topology->addGeometry(kept[i].line.get(), static_cast<int>(i), -1, 0, -1);
        // The lines are split where they meet before duplicates are sought, because two lines that
        // overlap only in part can have equal arcs only once they are cut at the ends of the
        // shared stretch.
        topology->dealArcSelfIntersection();
        topology->dealArcsIntersection();
        topology->dealRedundancyVertex();
        topology->dealNodeFitting();
        topology->dealDuplicateArcs();

        std::set<int> overlapping;
        std::vector<TopoArc*> arcs;
        for (TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                arcs.push_back(arc);
        for (TopoArc* arc : arcs) {
            // A non-empty list marks an arc that stands for more than one line. The ids are taken
            // from the odd positions, so a list of four entries supplies those at 1 and 3.
            const auto& common = arc->getCommonFIDs();
            if (common.empty())
                continue;
            overlapping.insert(arc->getID());
            for (std::size_t j = 1; j < common.size(); j += 2)
                overlapping.insert(common[j]);
        }
        // Without overlaps the original lines are written, not the arcs, so lines that merely
        // cross are not cut at the crossing.
        if (overlapping.empty()) {
            for (const KeptLine& line : kept)
                if (!writeWith(m_source, m_result, line.fid, line.line.get(), false))
                    return false;
            return true;
        }
        // Line by line from the arcs: each kept line is rebuilt from the arcs
        // that carry its id (its own arcs and the shared arcs it keeps), and
        // every joined piece is written, so a shared stretch is written once,
        // with the first kept line that holds it, and a line covered wholly
        // by the stretches of others is not written again.
        std::map<int, std::vector<const Geometry*> > arcsOf;
        for (TopoArc* arc : arcs) {
            const int id = arc->getID();
            // The ID is used as an index into kept below, so anything outside that range is left
            // out.
            if (id >= 0 && static_cast<std::size_t>(id) < kept.size())
                arcsOf[id].push_back(arc->getLineString());
        }
        for (const auto& entry : arcsOf) {
            LinkResult link;
            // The arcs of one line are rejoined at exactly equal ends, hence the tolerance of 0,
            // and end to end even when the job uses strokes.
            LinkLineEngine::linkLineGeometries(link, nullptr, entry.second, 0.0);
            // The attributes come from the kept line. The representatives of this link are indexes
            // into the arcs and say nothing about features.
            const int fid = kept[static_cast<std::size_t>(entry.first)].fid;
            for (std::size_t k = 0; k < link.size(); ++k)
                if (!writeWith(m_source, m_result, fid, const_cast<LineString*>(link.line(k)), false))
                    return false;
        }
        return true;
    }

    DataStore* m_source;
    DataStore* m_result;
    // Applies to the joins of groups and leftovers, not to the rebuilding from arcs in writeKept.
    double m_tolerance;
    // Null selects end-to-end joining; otherwise the same processor serves the groups of all
    // classes in turn.
    RoadNetworkProcessor* m_processor;
};

} // namespace

bool DataStoreTopo::topolinkLine(DataStore* source, double tolerance, const char* classField, const char* nameField,
                                 const StoreCoreVectorT<const char*>& extraFields, DataStore* result, bool optimise)
{
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(kStep, source == nullptr ? "no source layer was given"
                                                                   : "no result layer was given");
    const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    if (schema == nullptr)
        return StoreCore::LastError::fail(StoreTopoSupport::storeName(source) + " " + kStep, "the layer has no schema");
    // Leaves a message and still joins the whole source end to end, so the message can be set
    // although the call returns true.
    if (classField == nullptr) {
        StoreCore::LastError::set("\nclass field: not give.\n");
        return topolinkLine(source, tolerance, result, false);
    }
    const int classKey = StoreTopoSupport::fieldKeyOf(schema, classField);
    const int nameKey = StoreTopoSupport::fieldKeyOf(schema, nameField);
    if (classKey < 0 || nameKey < 0) {
        // If both fields are missing, the class field is the one reported. A null name field is
        // shown as an empty text.
        const char* missing = classKey < 0 ? classField : (nameField != nullptr ? nameField : "");
        StoreCore::LastError::set("\n" + std::string(missing) + ": not exist.\n");
        return topolinkLine(source, tolerance, result, false);
    }
    std::vector<int> extraKeys;
    for (const char* extra : extraFields) {
        const int key = StoreTopoSupport::fieldKeyOf(schema, extra);
        // Extra fields unknown to the schema are dropped, so lines that differ only there are
        // joined together.
        if (key >= 0)
            extraKeys.push_back(key);
    }
    LinkLineEngine::ProcessorHolder processor = LinkLineEngine::makeProcessor(source, optimise);

    // The classes with their FIDs, straight from the classification: no
    // condition text is built from the values.
    TextList values;
    StoreCoreVectorT<int> counts;
    TextList fidTexts;
    values.texts = DataStoreExtract::classifyField(source, classField, counts, fidTexts.texts, -1);
    // Built once for all classes; the processor holder above must stay alive as long as this
    // object.
    NamedJoin join(source, result, tolerance, processor.get());
    for (std::size_t c = 0; c < values.texts.size(); ++c) {
        const std::vector<int> fids =
            LinkLineEngine::parseFidText(c < fidTexts.texts.size() ? fidTexts.texts[c] : nullptr);
        if (fids.empty())
            continue;
        // A null value counts as the empty class, where runClass treats unnamed features as
        // ordinary groups.
        const std::string value = values.texts[c] != nullptr ? values.texts[c] : "";
        // The first failing class ends the run, while lines of earlier classes have already been
        // inserted into the result.
        if (!join.runClass(value, fids, nameKey, extraKeys))
            return false;
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
