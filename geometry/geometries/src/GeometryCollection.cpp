#include <Geometries/GeometryCollection.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace Geometries {

GeometryCollection::GeometryCollection()
{
}

// The list constructors delegate to the default one so that, should a clone
// throw, the destructor releases the members already added.
GeometryCollection::GeometryCollection(const GeoVectorT<Geometry*>& members, bool takeOver) : GeometryCollection()
{
    m_members.reserve(members.size());
    for (Geometry* g : members) {
        addGeometry(g, takeOver);
        setSRID(g->getSRID());
    }
}

GeometryCollection::GeometryCollection(const GeometryCollection& other) : GeometryCollection()
{
    m_members.reserve(other.m_members.size());
    for (const Geometry* g : other.m_members) {
        if (g)
            m_members.push_back(g->clone());
    }
    setSRID(other.getSRID());
}

GeometryCollection::~GeometryCollection()
{
    clear(true);
}

DimensionType GeometryCollection::getDimension() const
{
    int dimension = DimensionType_Empty;
    for (const Geometry* g : m_members) {
        if (g && static_cast<int>(g->getDimension()) > dimension)
            dimension = g->getDimension();
    }
    return static_cast<DimensionType>(dimension);
}

Envelope GeometryCollection::getEnvelope() const
{
    // Members without vertices have the empty envelope, which adds nothing.
    Envelope envelope;
    for (const Geometry* g : m_members) {
        if (g)
            envelope.expandToInclude(g->getEnvelope());
    }
    return envelope;
}

Envelope* GeometryCollection::getPreparedEnvelope()
{
    return m_preparedEnvelope.prepare(*this);
}

GeometryCollection* GeometryCollection::clone() const
{
    return new GeometryCollection(*this);
}

void GeometryCollection::clear(bool deleteMembers)
{
    if (deleteMembers) {
        for (Geometry* g : m_members)
            GeometryFactory::destoryGeometry(g);
    }
    m_members.clear();
}

void GeometryCollection::addGeometry(Geometry* g, bool takeOver)
{
    if (!g || takeOver)
        m_members.push_back(g);
    else
        m_members.push_back(g->clone());
}

void GeometryCollection::addGeometries(const GeometryCollection& other)
{
    // Indexed up to the count at the start, so that adding a collection to
    // itself clones each original member once.
    const std::uint64_t count = other.m_members.size();
    m_members.reserve(m_members.size() + count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const Geometry* g = other.m_members[i];
        m_members.push_back(g ? g->clone() : nullptr);
    }
}

void GeometryCollection::addGeometries(GeometryCollection&& other)
{
    // Moving a collection into itself would leave it empty: refused.
    if (&other == this)
        return;
    m_members.reserve(m_members.size() + other.m_members.size());
    for (Geometry* g : other.m_members)
        m_members.push_back(g);
    other.m_members.clear();
}

void GeometryCollection::addGeometries(const GeoVectorT<Geometry*>& members, bool takeOver)
{
    if (&members == &m_members) {
        // Taking over our own entries would hold each pointer twice and
        // delete it twice; clones of the entries present at the start are
        // made instead.
        const std::uint64_t count = m_members.size();
        for (std::uint64_t i = 0; i < count; ++i) {
            Geometry* g = m_members[i];
            m_members.push_back(g ? g->clone() : nullptr);
        }
        return;
    }
    m_members.reserve(m_members.size() + members.size());
    for (Geometry* g : members)
        addGeometry(g, takeOver);
}

void GeometryCollection::removeGeometry(std::uint64_t index, bool deleteMember)
{
    if (index >= m_members.size())
        return;
    if (deleteMember)
        GeometryFactory::destoryGeometry(m_members[index]);
    m_members.erase(m_members.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace Geometries
} // namespace Vel
