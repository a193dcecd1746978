#pragma once

// Test support of the style classes: a fixture that starts and ends every
// test with fresh, empty pools (switch on unless the test turns it off),
// owners that release styles through the factory, and a dash pattern of
// given values.

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace StyleCheck {

using namespace Vel::GraphicsKit;

inline PropertyPoolManage& pools() { return *Context_Vel_Underground::getPropertyPoolManager(); }

class StyleFixture : public ::testing::Test {
protected:
    void SetUp() override { Context_Vel_Underground::destroyAll(); }
    void TearDown() override { Context_Vel_Underground::destroyAll(); }

    // Empty pools, switch off: every holder owns its sub-properties.
    static void poolOff() { ASSERT_TRUE(pools().setUsePool(false)); }
};

struct LineRelease {
    void operator()(LineProperties* line) const { PropertyFactory::destroyProperties(line); }
};
struct FillRelease {
    void operator()(FillProperties* fill) const { PropertyFactory::destroyProperties(fill); }
};
// For holders that own their sub-properties.
struct OwnedGraphicsRelease {
    void operator()(GraphicsProperties* graphics) const { PropertyFactory::destroyProperties(graphics, false); }
};
struct OwnedPatternRelease {
    void operator()(PatternProperties* pattern) const { PropertyFactory::destroyProperties(pattern, false); }
};

template <typename T = LineProperties>
using LinePtr = std::unique_ptr<T, LineRelease>;
template <typename T = FillProperties>
using FillPtr = std::unique_ptr<T, FillRelease>;
template <typename T = GraphicsProperties>
using OwnedGraphicsPtr = std::unique_ptr<T, OwnedGraphicsRelease>;
using OwnedPatternPtr = std::unique_ptr<PatternProperties, OwnedPatternRelease>;

// A dash line of the values (the count set first, then copied in).
inline DashLineProperties* dashLine(const std::vector<double>& values)
{
    DashLineProperties* dash = PropertyFactory::createDashLineProperties();
    std::vector<double> copy(values);
    dash->setDashPatternLength(static_cast<int>(copy.size()));
    dash->setDashPattern(copy.data(), false);
    return dash;
}

inline std::vector<double> dashValues(const DashLineProperties& dash)
{
    const double* values = dash.getDashPattern();
    return values ? std::vector<double>(values, values + dash.heldDashValues()) : std::vector<double>();
}

} // namespace StyleCheck
