// DataStoreTopo: splitting the lines of stores at their crossings and joining
// lines at the nodes that carry their value.

#include <OverlayOps/topology/DataStoreTopo.h>

#include "StoreTopoSupport.h"

#include <CartoKernel/reshape/PolylinePlastic.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <StoreCore/LastError.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include "../../SqlQuoting.h"

namespace Vel {
namespace OverlayOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using CartoKernel::PolylinePlastic;
using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;
using StoreTopoSupport::FeatureHolder;
using StoreTopoSupport::GeometryHolder;
using StoreTopoSupport::TextList;
using StoreTopoSupport::TopologyHolder;

namespace {

// Owns the geometries of a kernel geometry list; entries handed on are nulled.
struct OwnedList {
    // An entry whose geometry has been given to a feature must be set to null first, or the
    // destructor would free it a second time.
    PolylinePlastic::GeometryList items;
    OwnedList() = default;
    // A copy would hold the same raw pointers, and both destructors would free them.
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList()
    {
        for (Geometry*& geometry : items)
            Geometries::GeometryFactory::destoryGeometry(geometry);
    }
};

// Decides whether equalityCondition writes a value bare or in single quotes. Types that are not
// listed are handled as text.
bool isNumericType(StoreCore::DataType type)
{
    switch (type) {
    case StoreCore::DataType_Boolean:
    case StoreCore::DataType_Byte:
    case StoreCore::DataType_Decimal:
    case StoreCore::DataType_Double:
    case StoreCore::DataType_Int16:
    case StoreCore::DataType_Int32:
    case StoreCore::DataType_Int64:
    case StoreCore::DataType_UInt16:
    case StoreCore::DataType_UInt32:
    case StoreCore::DataType_UInt64:
    case StoreCore::DataType_Single:
        return true;
    default:
        return false;
    }
}

// Accepts a text only if all of it is one finite number: "12.5" passes, "12a" stops at the a, and
// "1e999" overflows. The empty text is refused first.
bool isNumberText(const std::string& text)
{
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an older error would otherwise
    // reject a good number.
    errno = 0;
    const double value = std::strtod(begin, &end);
    // The tests complement each other: something was read, nothing is left over, and the range was
    // kept. isfinite turns down "nan" and "inf", which strtod reads without an error.
    return end != begin && *end == '\0' && errno == 0 && std::isfinite(value);
}

// The condition selecting the features whose field holds the value: the name
// quoted with its double quotes doubled, the value as a literal of the
// field's type (a number as it is, a text in single quotes with its quotes
// doubled). Empty when the value cannot be a literal of the type (a numeric
// field's empty value): no feature is selected then.
std::string equalityCondition(const StoreCore::Field* field, const std::string& value)
{
    // A text field no with the value O'Neil gives "no" = 'O''Neil'; a numeric field with the value
    // 12 gives "no" = 12. The field's type decides, not the look of the value, so 12 in a text
    // field is quoted as well.
    const std::string condition = SqlQuoting::identifier(field->Name()) + " = ";
    if (isNumericType(field->Datatype())) {
        // The value is appended without quotes, so it has to be a number from start to end before
        // it may enter the condition.
        if (!isNumberText(value))
            return std::string();
        return condition + value;
    }
    return condition + SqlQuoting::literal(value);
}

// The point a node feature stands at: the point itself, else the minimum
// corner of its envelope.
Geometries::Point nodePointOf(const Geometry* geometry)
{
    if (geometry->getGeometryType() == Geometries::GeometryType_Point)
        return *static_cast<const Geometries::Point*>(geometry);
    return geometry->getEnvelope().getMin();
}

// The topology of the store's lines, cleaned as the node join needs it.
Topology* lineTopology(DataStore* lineStore, double tolerance)
{
    // The caller owns the returned topology; topoLinkWithNode puts it into a holder at once.
    Topology* topology = Topology::createTopology();
    topology->setFuzzyTolerance(tolerance);
    {
        // The inner block ends the guard once the lines are read, before the cleaning steps start.
        StoreTopoSupport::IgnoredAttributes ignored(lineStore);
        while (Feature* read = lineStore->GetNextFeature()) {
            FeatureHolder feature(read);
            if (feature->GetGeometry() != nullptr)
                topology->addGeometry(feature->GetGeometry(), feature->FID(), 0, 0, -1);
        }
    }
    // Each step works on what the one before it left behind. Moving one can change the nodes and
    // spokes that the join finds later.
    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    topology->dealRedundancyVertex();
    topology->dealNodeFitting();
    topology->dealPsudoNode();
    topology->dealDuplicateArcs();
    topology->dealLongDangleArcExtend();
    topology->dealShortDangleArc(true);
    return topology;
}

// Writes the feature with the geometry (taken over) as a new feature.
bool insertWith(DataStore* result, Feature* feature, Geometry* geometry)
{
    // The geometry belongs to the feature from here on, even if the insert is refused, so callers
    // must not free it.
    feature->SetGeometry(geometry, true);
    // The feature was read from another store and still carries its id from there; -1 marks it as
    // new.
    feature->SetFID(-1);
    return result->InsertFeature(feature) >= 0;
}

} // namespace

bool DataStoreTopo::topoSplitLine(DataStore* source, DataStore* result)
{
    // A null source is passed on as well; the overload skips it and then has nothing to split.
    StoreCoreVectorT<DataStore*> sources;
    sources.push_back(source);
    return topoSplitLine(sources, result);
}

bool DataStoreTopo::topoSplitLine(const StoreCoreVectorT<DataStore*>& sources, DataStore* result)
{
    if (result == nullptr)
        return StoreCore::LastError::fail("line split", "no result layer was given");
    struct Origin {
        DataStore* store;
        int fid;
    };
    // Runs parallel to copies.items: entry k names the store and feature of geometry k. Both lists
    // grow together, after the test for a missing geometry, and must stay that way.
    std::vector<Origin> origins;
    OwnedList copies;
    for (DataStore* store : sources) {
        if (store == nullptr)
            continue;
        {
            // This pass keeps only geometries and ids. The features are fetched again when their
            // pieces are written.
            StoreTopoSupport::IgnoredAttributes ignored(store);
            while (Feature* read = store->GetNextFeature()) {
                FeatureHolder feature(read);
                if (feature->GetGeometry() == nullptr)
                    continue;
                copies.items.push_back(feature->GetGeometry()->clone());
                origins.push_back(Origin{store, feature->FID()});
            }
        }
        store->ResetReading();
    }

    OwnedList pieces;
    PolylinePlastic::IntList counts;
    // All lines are split in one call, so crossings between lines of different stores count too.
    PolylinePlastic::splitLineString(copies.items, PolylinePlastic::GeometryList(), pieces.items, counts,
                                     CartoKernel::PLST_PiecesOfFirst);

    StoreTopoSupport::IndexUpdatesOff updatesOff(result);
    bool complete = true;
    std::size_t next = 0;
    for (std::size_t k = 0; k < origins.size() && k < counts.size(); ++k) {
        // A negative count is taken as 0; converted directly to an unsigned type it would become a
        // huge number.
        const std::size_t count = counts[k] > 0 ? static_cast<std::size_t>(counts[k]) : 0;
        const std::size_t first = next;
        next += count;
        if (count == 0)
            continue;
        FeatureHolder feature(origins[k].store->GetFeature(origins[k].fid));
        if (!feature) {
            StoreCore::LastError::setIfNone("line split", StoreTopoSupport::storeName(origins[k].store) +
                                                              ": feature " + std::to_string(origins[k].fid) +
                                                              " could not be read again");
            complete = false;
            // The pieces of this line stay in the list and are freed with it.
            continue;
        }
        for (std::size_t j = first; j < next && j < pieces.items.size(); ++j) {
            Geometry* piece = pieces.items[j];
            // Cleared before the insert because the feature takes the piece over in either case.
            pieces.items[j] = nullptr;
            if (!insertWith(result, feature.get(), piece)) {
                StoreCore::LastError::setIfNone("line split", StoreTopoSupport::storeName(result) +
                                                                  " refused a piece of feature " +
                                                                  std::to_string(origins[k].fid));
                complete = false;
            }
        }
    }
    return complete;
}

bool DataStoreTopo::topoLinkWithNode(DataStore* lineStore, const char* lineField, DataStore* nodeStore,
                                     double tolerance, const char* nodeField, DataStore* result)
{
    const char* const kStep = "line join at nodes";
    if (lineStore == nullptr || nodeStore == nullptr || result == nullptr)
        return StoreCore::LastError::fail(kStep, "a line, node or result layer is missing");
    if (lineField == nullptr || nodeField == nullptr)
        return StoreCore::LastError::fail(kStep, "a field name is missing");
    const int lineKey = StoreTopoSupport::fieldKeyOf(lineStore->GetFeatureSchema(), lineField);
    // The field's key is looked up before any topology is built, so a misspelt name costs little
    // and writes nothing.
    if (lineKey < 0)
        return StoreCore::LastError::fail(kStep, StoreTopoSupport::storeName(lineStore) + " has no field " +
                                                     lineField);
    const int nodeKey = StoreTopoSupport::fieldKeyOf(nodeStore->GetFeatureSchema(), nodeField);
    if (nodeKey < 0)
        return StoreCore::LastError::fail(kStep, StoreTopoSupport::storeName(nodeStore) + " has no field " +
                                                     nodeField);
    const StoreCore::Field* nodeFieldDef =
        nodeStore->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(nodeKey));
    if (nodeFieldDef == nullptr)
        return StoreCore::LastError::fail(kStep, StoreTopoSupport::storeName(nodeStore) + " has no field " +
                                                     nodeField);

    TextList values;
    values.texts = DataStoreExtract::classifyField(nodeStore, nodeField, -1);
    // Built once for all values. It serves only to find which lines meet at a node; the geometries
    // that are joined come from the store.
    TopologyHolder topology(lineTopology(lineStore, tolerance));

    StoreTopoSupport::IndexUpdatesOff updatesOff(result);
    bool complete = true;
    // The ids of lines already taken into a join. It keeps a line from being joined twice, even
    // under another value, and tells the last loop which lines are still to be copied.
    std::set<int> used;
    for (const char* valueText : values.texts) {
        const std::string value = valueText != nullptr ? valueText : "";
        const std::string condition = equalityCondition(nodeFieldDef, value);
        // Lines are not touched for such a value; the last loop copies them unless another value
        // claims them.
        if (condition.empty())
            continue;
        StoreCoreVectorT<int> nodeFids =
            DataStoreExtract::filterQuery(nodeStore, condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);

        OwnedList lines;
        std::vector<int> memberFids;
        FeatureHolder templateFeature;
        for (int nodeFid : nodeFids) {
            FeatureHolder node(nodeStore->GetFeature(nodeFid));
            if (!node || node->GetGeometry() == nullptr)
                continue;
            const Algorithm::AlgorithmVectorT<TopoNode*> found =
                topology->findTopoNode(nodePointOf(node->GetGeometry()), tolerance);
            // Of the nodes found within the tolerance, only the first is used.
            if (found.empty() || found[0] == nullptr)
                continue;
            for (TopoArc* arc : found[0]->getArcSpokes()) {
                // Splitting may leave several arcs with the id of one line. Once the line is
                // taken, its further arcs are passed over here.
                if (arc == nullptr || used.count(arc->getID()) != 0)
                    continue;
                FeatureHolder line(lineStore->GetFeature(arc->getID()));
                if (!line || line->GetGeometry() == nullptr)
                    continue;
                // A line joins only if its own value equals the node's, compared as text. At a
                // node with value A and spokes valued A, B and A, the two A lines are collected
                // and B stays for the last loop.
                if (StoreTopoSupport::valueText(line.get(), lineKey) != value)
                    continue;
                lines.items.push_back(line->GetGeometry()->clone());
                // Parallel to lines.items, so that an index into the lines, as in heads, also
                // leads to the line's id.
                memberFids.push_back(line->FID());
                used.insert(line->FID());
                // The first collected line lends its attributes to the first joined line. The move
                // empties line, so it has to be the last use in this round.
                if (!templateFeature)
                    templateFeature = std::move(line);
            }
        }
        if (!templateFeature)
            continue;

        Geometries::MultiLineString* joinedRaw = nullptr;
        const PolylinePlastic::IndexList heads = PolylinePlastic::linkLineStringTopo(lines.items, tolerance, joinedRaw);
        // The holder frees the joined geometry; the raw pointer stays in use for its line-specific
        // methods.
        GeometryHolder joined(joinedRaw);
        const std::uint64_t joinedCount = joinedRaw != nullptr ? joinedRaw->getCount() : 0;
        // Every joined line is written: a value whose lines form several
        // chains would otherwise lose the lines of all chains but the first.
        // The first carries the template's attributes, each further one
        // those of the member line it starts from.
        for (std::uint64_t j = 0; j < joinedCount; ++j) {
            const Geometries::LineString* line = joinedRaw->getLineString(j);
            if (line == nullptr)
                continue;
            FeatureHolder representative;
            Feature* attributes = templateFeature.get();
            // With member ids {11, 14, 20} and heads {0, 2}, the second chain takes its attributes
            // from feature 20. If the index is out of range or the feature can't be read, the
            // template's attributes are used instead.
            if (j > 0 && j < heads.size() && heads[j] < memberFids.size()) {
                representative.reset(lineStore->GetFeature(memberFids[static_cast<std::size_t>(heads[j])]));
                if (representative)
                    attributes = representative.get();
            }
            // A clone, because the joined geometry still owns its lines while the feature takes
            // over what it gets.
            if (!insertWith(result, attributes, line->clone())) {
                StoreCore::LastError::setIfNone(kStep, StoreTopoSupport::storeName(result) +
                                                           " refused a joined line of value " + value);
                complete = false;
            }
        }
    }

    // Earlier reads moved the position, so the pass starts again from the first line. Lines that
    // no join has taken are copied with their geometry and attributes unchanged.
    lineStore->ResetReading();
    while (Feature* read = lineStore->GetNextFeature()) {
        FeatureHolder line(read);
        if (used.count(line->FID()) != 0)
            continue;
        line->SetFID(-1);
        if (result->InsertFeature(line.get()) < 0) {
            StoreCore::LastError::setIfNone(kStep, StoreTopoSupport::storeName(result) + " refused a line");
            complete = false;
        }
    }
    return complete;
}

} // namespace OverlayOps
} // namespace Vel
