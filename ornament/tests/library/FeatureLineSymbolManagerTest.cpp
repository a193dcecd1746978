/*
 * Exercises a symbol library that keeps its children sorted by name and owns those it accepts. The
 * first test runs a table of independent cases, each building its own manager, so no state passes
 * from one to the next. Ownership is checked in two ways: by a symbol that counts destructor
 * calls, and by comparing pointers before and after an operation. The second test leaves the
 * library aside and compares the kind stored in a symbol with the kind its class reports.
 */
#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>
#include <OrnamentKernel/library/FeatureLineSymbolManager.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Vel::OrnamentKernel;

namespace {

// A symbol that reports its destruction, to tell deleted from kept.
class CountedSymbol : public FeatureLineSymbol {
public:
    explicit CountedSymbol(int* deaths) : m_deaths(deaths) {}
    ~CountedSymbol() override { ++*m_deaths; }
    // The clone shares the same counter, so the death of a copy counts as well.
    FeatureLineSymbol* clone() const override { return new CountedSymbol(m_deaths); }

private:
    // Borrowed: the counter must outlive every symbol that points to it, because the destructor
    // writes through it.
    int* m_deaths;
};

std::vector<std::string> names(const FeatureLineSymbolManager& manager)
{
    std::vector<std::string> out;
    // Each test symbol carries its entry's name.
    for (std::uint64_t i = 0; i < manager.getChildCount(); ++i)
        out.push_back(manager.getChild(i)->getSymbolName());
    return out;
}

// The caller owns the returned symbol until a manager accepts it.
FeatureLineSymbol* named(const char* name)
{
    FeatureLineSymbol* symbol = FeatureLineSymbol::create();
    symbol->setSymbolName(name);
    return symbol;
}

} // namespace

TEST(FeatureLineSymbolManager, LibraryOperationsKeepNameOrderAndOwnership)
{
    // run returns void because the ASSERT macros leave the enclosing function with a plain return;
    // a failed one ends its own case and the loop goes on.
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"fresh manager is empty",
         [] {
             FeatureLineSymbolManager m;
             EXPECT_EQ(m.getChildCount(), 0u);
             EXPECT_EQ(m.getChild(0), nullptr);
             std::uint64_t index = 0;
             EXPECT_FALSE(m.find("a", index));
             EXPECT_FALSE(m.loadLineSymbolLibrary());
         }},
        {"b, a, ab come out in unsigned byte order",
         [] {
             FeatureLineSymbolManager m;
             m.addChild(named("b"), "b", true);
             m.addChild(named("a"), "a", true);
             m.addChild(named("ab"), "ab", true);
             m.addChild(named("\xC3\xA9"), "\xC3\xA9", true);  // a high byte sorts after ASCII
             // Were char compared as signed, 0xC3 would be negative and this entry would come
             // first.
             EXPECT_EQ(names(m), (std::vector<std::string>{"a", "ab", "b", "\xC3\xA9"}));
         }},
        {"insertChild lands by name, not at the index",
         [] {
             FeatureLineSymbolManager m;
             FeatureLineSymbol* early = named("zz");
             m.insertChild(0, early, "zz", true);  // empty library: nothing happens
             EXPECT_EQ(m.getChildCount(), 0u);
             m.addChild(named("a"), "a", true);
             m.addChild(named("b"), "b", true);
             // The same pointer can be offered again because the refused call did not take it.
             // Index 0 is asked for, but "zz" sorts after "a" and "b" and lands at 2.
             m.insertChild(0, early, "zz", true);
             EXPECT_EQ(m.getChild(2), early);
         }},
        {"a second symbol under a taken name stays the caller's",
         [] {
             FeatureLineSymbolManager m;
             FeatureLineSymbol* first = named("a");
             m.addChild(first, "a", true);
             FeatureLineSymbol* second = named("a2");
             m.addChild(second, "a", true);
             EXPECT_EQ(m.getChildCount(), 1u);
             EXPECT_EQ(m.getChild(0), first);
             FeatureLineSymbol::destroy(second);  // still ours to free
             EXPECT_EQ(second, nullptr);
         }},
        {"swapChild exchanges symbols, names stay",
         [] {
             FeatureLineSymbolManager m;
             FeatureLineSymbol* s1 = named("s1");
             FeatureLineSymbol* s2 = named("s2");
             m.addChild(s1, "a", true);
             m.addChild(s2, "b", true);
             m.swapChild(0, 1);
             std::uint64_t index = 0;
             // The name "a" still sits at index 0, while the symbol found there is now s2.
             ASSERT_TRUE(m.find("a", index));
             EXPECT_EQ(index, 0u);
             EXPECT_EQ(m.getChild(0), s2);
             EXPECT_EQ(m.getChild(1), s1);
             m.swapChild(0, 2);  // out of range: no change
             EXPECT_EQ(m.getChild(0), s2);
         }},
        {"find starts only below the count",
         [] {
             FeatureLineSymbolManager m;
             m.addChild(named("a"), "a", true);
             m.addChild(named("b"), "b", true);
             // The index is both input and output: 5 is not below the count of 2, so the call
             // fails and leaves it untouched.
             std::uint64_t index = 5;
             EXPECT_FALSE(m.find("a", index));
             EXPECT_EQ(index, 5u);
             index = 1;
             EXPECT_TRUE(m.find("a", index));  // the walk still starts at the first child
             EXPECT_EQ(index, 0u);
             // Back in range, so that the failures below come from the name and not from the start
             // index.
             index = 0;
             EXPECT_FALSE(m.find("c", index));
             EXPECT_FALSE(m.find(nullptr, index));
         }},
        {"remove of a foreign symbol keeps it alive",
         [] {
             // Declared before the manager, so it is still alive when the manager and its children
             // are destroyed.
             int deaths = 0;
             FeatureLineSymbolManager m;
             m.addChild(new CountedSymbol(&deaths), "a", true);
             // Lives on the stack, so a manager that deleted it would corrupt memory.
             CountedSymbol foreign(&deaths);
             EXPECT_FALSE(m.remove(&foreign));
             EXPECT_FALSE(m.remove(static_cast<FeatureLineSymbol*>(nullptr)));
             // Index 1 is just past the only child.
             EXPECT_FALSE(m.remove(std::uint64_t(1)));
             EXPECT_EQ(deaths, 0);
             EXPECT_TRUE(m.remove(m.getChild(0)));
             EXPECT_EQ(deaths, 1);
             EXPECT_EQ(m.getChildCount(), 0u);
         }},
        {"destroy frees every child through its virtual destructor",
         [] {
             int deaths = 0;
             FeatureLineSymbolManager* m = FeatureLineSymbolManager::create();
             m->addChild(new CountedSymbol(&deaths), "a", true);
             m->addChild(new CountedSymbol(&deaths), "b", true);
             m->addChild(LineLocationSymbol::create(), "c", true);
             FeatureLineSymbolManager::destroy(m);
             EXPECT_EQ(m, nullptr);
             // Two, not three: the LineLocationSymbol has no counter.
             EXPECT_EQ(deaths, 2);
             FeatureLineSymbolManager::destroy(m);  // null does nothing
         }},
        {"a copied library owns clones with their kinds and names",
         [] {
             FeatureLineSymbolManager m;
             m.setConnectionString("lib");
             LineLocationSymbol* line = LineLocationSymbol::create();
             line->setFeatureLineSymbolType(FeatureLineSymbolType_LineSimple);
             line->setSymbolName("dash");
             line->setSymbolInterval(4.0);
             m.addChild(line, "dash", true);
             FeatureLineSymbolManager copy(m);
             // Declared apart from the next line, so that assignment runs and not the copy
             // constructor.
             FeatureLineSymbolManager assigned;
             assigned = m;
             for (FeatureLineSymbolManager* c : {&copy, &assigned}) {
                 FeatureLineSymbol* child = c->getChild(0);
                 ASSERT_NE(child, nullptr);
                 EXPECT_NE(child, line);
                 // clone() alone leaves the stored kind Unknown, so copying a library has to carry
                 // it over as well.
                 EXPECT_EQ(child->getFeatureLineSymbolType(), FeatureLineSymbolType_LineSimple);
                 EXPECT_EQ(child->getSymbolName(), "dash");
                 EXPECT_EQ(static_cast<LineLocationSymbol*>(child)->getSymbolInterval(), 4.0);
                 EXPECT_STREQ(c->getConnectionString(), "lib");
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

TEST(FeatureLineSymbol, StoredKindAndClassKindAreTwoAnswers)
{
    LineLocationSymbol* symbol = LineLocationSymbol::create();
    // The static type picks the answer: through the base pointer the stored kind is read, which is
    // Unknown until set, while the derived type reports its class kind for the same object.
    EXPECT_EQ(static_cast<FeatureLineSymbol*>(symbol)->getFeatureLineSymbolType(), FeatureLineSymbolType_Unknown);
    EXPECT_EQ(symbol->getFeatureLineSymbolType(), FeatureLineSymbolType_LineSimple);
    // Set before cloning, so that Unknown in the clone shows a dropped value and not just the
    // default.
    symbol->setFeatureLineSymbolType(FeatureLineSymbolType_LineSimple);
    symbol->setSymbolName(nullptr);
    EXPECT_EQ(symbol->getSymbolName(), "");
    // A clone keeps parameters only: its stored kind is unknown again.
    FeatureLineSymbol* base = symbol;
    FeatureLineSymbol* copy = base->clone();
    EXPECT_EQ(copy->getFeatureLineSymbolType(), FeatureLineSymbolType_Unknown);
    EXPECT_NE(dynamic_cast<LineLocationSymbol*>(copy), nullptr);
    FeatureLineSymbol::destroy(copy);
    // base points to this same object, so it is freed once and base dangles afterwards.
    LineLocationSymbol::destroy(symbol);
    EXPECT_EQ(symbol, nullptr);
}
