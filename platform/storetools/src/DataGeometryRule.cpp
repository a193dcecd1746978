/*
 * Reduces nested geometries to their simple members, copies or detects those of one kind, and
 * unites polygons into one geometry. walkMembers does the traversal for getPureGeometry and
 * hasPureGeometry, and kindOf decides for both which members match by folding rings and multi
 * types into point, line or polygon.
 */
#include <StoreTools/DataGeometryRule.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>

#include <memory>

namespace Vel {
namespace StoreTools {

using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryType;

namespace {

// walkMembers casts whatever passes here to GeometryCollection, so a type may be listed only if
// its class derives from that one.
bool isMulti(GeometryType type)
{
    return type == Geometries::GeometryType_MultiPoint || type == Geometries::GeometryType_MultiLineString
        || type == Geometries::GeometryType_MultiPolygon || type == Geometries::GeometryType_GeometryCollection;
}

// Walks the simple members of the geometry; visit returns false to stop.
// Collections are walked with an explicit stack: nesting depth comes from
// outside data.
template <class Visit>
void walkMembers(const Geometry* geometry, Visit visit)
{
    std::vector<const Geometry*> stack{geometry};
    while (!stack.empty()) {
        const Geometry* current = stack.back();
        stack.pop_back();
        if (current == nullptr)
            continue;
        if (isMulti(current->getGeometryType())) {
            const auto* collection = static_cast<const GeometryCollection*>(current);
            // Members are pushed last to first so that they come off in their own order: of three,
            // 2, 1, 0 are pushed and 0 is visited first. Using i - 1 keeps the unsigned counter
            // from wrapping on an empty collection.
            for (std::uint64_t i = collection->getCount(); i > 0; --i)
                stack.push_back(collection->getGeometry(i - 1));
            continue;
        }
        if (!visit(current))
            return;
    }
}

} // namespace

int DataGeometryRule::kindOf(int geometryType)
{
    switch (geometryType) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint:
        return Geometries::GeometryType_Point;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_MultiLineString:
        return Geometries::GeometryType_LineString;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        return Geometries::GeometryType_Polygon;
    // 0 stands for no kind. A geometry collection ends here too, so asking for that kind finds
    // nothing.
    default:
        return 0;
    }
}

int DataGeometryRule::getPureGeometry(const Geometry* geometry, GeometryType kind,
                                      Geometries::GeoVectorT<Geometry*>& out)
{
    const int wanted = kindOf(kind);
    if (geometry == nullptr || wanted == 0)
        return 0;
    int added = 0;
    walkMembers(geometry, [&](const Geometry* member) {
        if (kindOf(member->getGeometryType()) == wanted) {
            // The copies go after whatever out already holds, and releasing them falls to the
            // caller.
            out.push_back(member->clone());
            ++added;
        }
        return true;
    });
    return added;
}

bool DataGeometryRule::hasPureGeometry(const Geometry* geometry, GeometryType kind)
{
    const int wanted = kindOf(kind);
    if (geometry == nullptr || wanted == 0)
        return false;
    bool found = false;
    walkMembers(geometry, [&](const Geometry* member) {
        // The walk ends at the first match, so the last value written is the answer.
        found = kindOf(member->getGeometryType()) == wanted;
        return !found;
    });
    return found;
}

Geometry* DataGeometryRule::mergePolygons(const Geometries::GeoVectorT<Geometry*>& geometries)
{
    // The members are borrowed by the collection only for the union: it is
    // emptied without releasing them before it is destroyed.
    std::unique_ptr<GeometryCollection, void (*)(GeometryCollection*)> collection(
        Geometries::GeometryFactory::createGeometryCollection(), [](GeometryCollection* c) {
            c->clear(false);
            Geometries::GeometryFactory::destoryGeometry(c);
        });
    for (Geometry* member : geometries)
        if (member != nullptr)
            collection->addGeometry(member, true);
    // Null entries were left out above, so a list of nulls gives null just as an empty list does.
    if (collection->isEmpty())
        return nullptr;
    return GeosBridge::GeometryAlgo::unaryUnion(collection.get());
}

} // namespace StoreTools
} // namespace Vel
