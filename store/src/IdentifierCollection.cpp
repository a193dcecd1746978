#include <StoreCore/IdentifierCollection.h>

#include <cstring>

namespace Vel {
namespace StoreCore {

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

IdentifierCollection* IdentifierCollection::Create() { return new IdentifierCollection(); }

IdentifierCollection::IdentifierCollection() : IdentifierCollection(true) {}

IdentifierCollection::IdentifierCollection(bool caseSensitive) : m_caseSensitive(caseSensitive) {}

IdentifierCollection::IdentifierCollection(const IdentifierCollection& other)
    : Collection<Identifier>(other), m_caseSensitive(other.m_caseSensitive) {}

IdentifierCollection& IdentifierCollection::operator=(const IdentifierCollection& other) {
    if (this != &other) {
        Collection<Identifier>::operator=(other);
        m_caseSensitive = other.m_caseSensitive;
        m_index.reset();
    }
    return *this;
}

IdentifierCollection::~IdentifierCollection() = default;

void IdentifierCollection::Dispose() { delete this; }

std::string IdentifierCollection::keyOf(const char* text) const {
    std::string key(text);
    if (!m_caseSensitive)
        for (char& c : key)
            c = lowerAscii(c);
    return key;
}

// The first listed identifier of each key is entered, so that the index and
// the list scan agree on which of several same-named identifiers they give.
void IdentifierCollection::rebuildIndexIfPresent() {
    if (!m_index)
        return;
    m_index->clear();
    for (Identifier* item : m_items)
        if (item && item->GetText())
            m_index->emplace(keyOf(item->GetText()), item);
}

void IdentifierCollection::buildIndexIfLong() {
    if (m_index || m_items.size() <= static_cast<size_t>(kIndexThreshold))
        return;
    m_index = std::make_unique<NameIndex>();
    rebuildIndexIfPresent();
}

void IdentifierCollection::SetItem(int index, Identifier* item) {
    Collection<Identifier>::SetItem(index, item);
    rebuildIndexIfPresent();
}

int IdentifierCollection::Add(Identifier* item) {
    int position = Collection<Identifier>::Add(item);
    if (m_index && item && item->GetText())
        m_index->emplace(keyOf(item->GetText()), item); // an earlier one keeps the key
    return position;
}

void IdentifierCollection::Insert(int index, Identifier* item) {
    Collection<Identifier>::Insert(index, item);
    rebuildIndexIfPresent();
}

void IdentifierCollection::Clear() {
    Collection<Identifier>::Clear();
    m_index.reset();
}

void IdentifierCollection::Remove(Identifier* item) {
    Collection<Identifier>::Remove(item);
    rebuildIndexIfPresent();
}

void IdentifierCollection::RemoveAt(int index) {
    Collection<Identifier>::RemoveAt(index);
    rebuildIndexIfPresent();
}

Identifier* IdentifierCollection::FindItem(const char* text) {
    if (!text)
        return nullptr;
    buildIndexIfLong();
    if (m_index) {
        auto it = m_index->find(keyOf(text));
        if (it != m_index->end())
            return it->second;
    }
    for (Identifier* item : m_items)
        if (item && item->GetText() && Compare(item->GetText(), text) == 0)
            return item;
    return nullptr;
}

bool IdentifierCollection::Contains(const char* text) { return FindItem(text) != nullptr; }

bool IdentifierCollection::Contains(Identifier* item) {
    return item && item->GetText() && FindItem(item->GetText()) != nullptr;
}

int IdentifierCollection::IndexOf(const char* text) {
    if (!text)
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] && m_items[i]->GetText() && Compare(m_items[i]->GetText(), text) == 0)
            return static_cast<int>(i);
    return -1;
}

int IdentifierCollection::Compare(const char* a, const char* b) const {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(m_caseSensitive ? *a : lowerAscii(*a));
        unsigned char y = static_cast<unsigned char>(m_caseSensitive ? *b : lowerAscii(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

void IdentifierCollection::CheckDuplicate(Identifier*, int) {}

} // namespace StoreCore
} // namespace Vel
