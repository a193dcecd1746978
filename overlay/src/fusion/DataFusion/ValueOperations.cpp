/*
 * Does arithmetic on a feature's field values in two shapes: a left-to-right reduction to one
 * number, and a change of each value in place. The reducing functions go through
 * valuesThenConstants or constantsThenValues, which feed a Chain, so the feeding order decides
 * what a subtraction or division means. The in-place functions hand a small lambda to inPlace,
 * which pairs or folds the constants. Operands are turned into doubles on the way in, and
 * setNumber turns the double back into the target's type on the way out.
 */
#include "ValueOperations.h"

#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>

namespace Vel {
namespace OverlayOps {
namespace FusionValueOperations {

using StoreCore::Variant;

namespace {

bool nearZero(double value)
{
    return std::fabs(value) < Algorithm::GeometryAlgorithm::GeoALG_ZERO;
}

void setNumber(Variant& target, double number)
{
    // The type is read from the target before the assignment replaces it, so a caller picks the
    // output type through what the result variant holds on entry.
    target = StoreTools::DataStoreStream::getVariantValue(target.type(), number);
}

enum class Step { Add, Subtract, Multiply, Divide };

// running (op) operand, a divisor near zero skipped.
double apply(Step step, double running, double operand)
{
    switch (step) {
    case Step::Add:
        return running + operand;
    case Step::Subtract:
        return running - operand;
    case Step::Multiply:
        return running * operand;
    case Step::Divide:
        // A skipped divisor leaves the running number alone and the chain goes on: 12, 0, 4 gives
        // 12, then 12, then 3.
        return nearZero(operand) ? running : running / operand;
    }
    return running;
}

// The operands in order: first the values then the constants, or the other
// way round; the first operand starts, each following one is applied.
class Chain {
public:
    // A sum starts from 0, the others from their first operand.
    explicit Chain(Step step) : m_step(step), m_started(step == Step::Add) {}

    void add(double operand)
    {
        // The first operand of a subtraction, product or quotient is stored without passing
        // through apply, so a leading zero is kept as the dividend. For 10, 3, 2 under Subtract
        // the running number is 10, 7, 5.
        m_running = m_started ? apply(m_step, m_running, operand) : operand;
        m_started = true;
    }
    void addValues(const Values& values)
    {
        for (const Variant& value : values)
            add(numberFromValue(value));
    }
    void addConstants(const Constants& constants)
    {
        for (const char* constant : constants)
            add(numberFromText(constant));
    }
    double number() const { return m_running; }

private:
    Step m_step;
    double m_running = 0.0;
    bool m_started;
};

void valuesThenConstants(Step step, const Values& values, const Constants* constants, Variant& result)
{
    // Constants alone do not make a result: without values the target is not touched, even when a
    // sum of the constants could be formed.
    if (values.empty())
        return;
    Chain chain(step);
    chain.addValues(values);
    if (constants != nullptr)
        chain.addConstants(*constants);
    setNumber(result, chain.number());
}

void constantsThenValues(Step step, const Values& values, const Constants& constants, Variant& result)
{
    if (values.empty())
        return;
    Chain chain(step);
    // The constants go in first and so supply the starting operand. Constants 100 and 5 with the
    // value 4 give 100 / 5 / 4 = 5 under Divide.
    chain.addConstants(constants);
    chain.addValues(values);
    setNumber(result, chain.number());
}

// One in-place operation: how a value v and its constant c combine, and
// whether the constants fold by product (otherwise by sum).
using Combine = bool (*)(double v, double c, double& out);

void inPlace(Values& values, const Constants& constants, bool foldByProduct, Combine combine)
{
    if (values.empty() || constants.empty())
        return;
    // Equal counts pair by position, any other count folds. Three values with the constants 2 and
    // 5 each meet 7 in an additive operation and 10 in a multiplying one.
    const bool pairwise = constants.size() == values.size();
    // The fold starts from the neutral element of its operation; a product started at 0 would stay
    // 0.
    double folded = foldByProduct ? 1.0 : 0.0;
    if (!pairwise) {
        for (const char* constant : constants) {
            const double k = numberFromText(constant);
            folded = foldByProduct ? folded * k : folded + k;
        }
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const double c = pairwise ? numberFromText(constants[i]) : folded;
        double out = 0.0;
        // When combine returns false the value is not written at all, so it does not even pass
        // through the type conversion.
        if (combine(numberFromValue(values[i]), c, out))
            setNumber(values[i], out);
    }
}

} // namespace

void sumValues(const Values& values, Variant& result)
{
    valuesThenConstants(Step::Add, values, nullptr, result);
}

void subtractValues(const Values& values, Variant& result)
{
    valuesThenConstants(Step::Subtract, values, nullptr, result);
}

void multiplyValues(const Values& values, Variant& result)
{
    valuesThenConstants(Step::Multiply, values, nullptr, result);
}

void divideValues(const Values& values, Variant& result)
{
    valuesThenConstants(Step::Divide, values, nullptr, result);
}

void sumValuesAndConstants(const Values& values, const Constants& constants, Variant& result)
{
    valuesThenConstants(Step::Add, values, &constants, result);
}

void subtractConstantsFromValues(const Values& values, const Constants& constants, Variant& result)
{
    valuesThenConstants(Step::Subtract, values, &constants, result);
}

void subtractValuesFromConstants(const Values& values, const Constants& constants, Variant& result)
{
    constantsThenValues(Step::Subtract, values, constants, result);
}

void multiplyValuesAndConstants(const Values& values, const Constants& constants, Variant& result)
{
    valuesThenConstants(Step::Multiply, values, &constants, result);
}

void divideValuesByConstants(const Values& values, const Constants& constants, Variant& result)
{
    valuesThenConstants(Step::Divide, values, &constants, result);
}

void divideConstantsByValues(const Values& values, const Constants& constants, Variant& result)
{
    constantsThenValues(Step::Divide, values, constants, result);
}

void percentComplement(const Values& values, const Constants&, Variant& result)
{
    if (values.empty())
        return;
    Chain chain(Step::Divide);
    chain.addValues(values);
    // The values reduce by division first: 30 and 120 give 0.25, so the result is 75. A single
    // value 0.2 is its own quotient and gives 80.
    setNumber(result, 100.0 - 100.0 * chain.number());
}

void addConstantsInPlace(Values& values, const Constants& constants)
{
    inPlace(values, constants, false, [](double v, double c, double& out) {
        out = v + c;
        return true;
    });
}

void constantsMinusValuesInPlace(Values& values, const Constants& constants)
{
    inPlace(values, constants, false, [](double v, double c, double& out) {
        out = c - v;
        return true;
    });
}

void valuesMinusConstantsInPlace(Values& values, const Constants& constants)
{
    inPlace(values, constants, false, [](double v, double c, double& out) {
        out = v - c;
        return true;
    });
}

void multiplyByConstantsInPlace(Values& values, const Constants& constants)
{
    inPlace(values, constants, true, [](double v, double c, double& out) {
        out = v * c;
        return true;
    });
}

void constantsOverValuesInPlace(Values& values, const Constants& constants)
{
    inPlace(values, constants, true, [](double v, double c, double& out) {
        if (nearZero(v))
            return false;
        // With a product fold of 2 and 3, a value 4 becomes 6 / 4 = 1.5. The constant is the
        // dividend here, so the zero test is made on the value.
        out = c / v;
        return true;
    });
}

void valuesOverConstantsInPlace(Values& values, const Constants& constants)
{
    inPlace(values, constants, true, [](double v, double c, double& out) {
        if (nearZero(c))
            return false;
        out = v / c;
        return true;
    });
}

void keepValuesInPlace(Values&) {}

} // namespace FusionValueOperations
} // namespace OverlayOps
} // namespace Vel
