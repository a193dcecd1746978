// Road layers selected store to store, or graded into classes.

#include <RoadGraphOps/Select/RoadNetworkSelector.h>

#include <RoadGraphOps/Select/RoadNetworkSelect.h>
#include <RoadGraphOps/Select/RoadSelectMeasureText.h>

#include <Algorithm/topology/TopoArc.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace Vel {
namespace RoadGraphOps {

// Runs the stroke selection from layer to layer. process prepares the network and lets the kernel
// weigh the strokes and then delete the weak ones or grade them, and exportDataResult rebuilds the
// destination layers. In grading mode the export also sorts the grades into numbered classes,
// using the rates collected by addClassifyRate, and writes class and value to the arcs.
RoadNetworkSelector::RoadNetworkSelector() : RoadSelectorCore(RoadNetworkSelect::create()) {}

RoadNetworkSelector::~RoadNetworkSelector() { reset(); }

RoadNetworkSelector* RoadNetworkSelector::create() { return new RoadNetworkSelector(); }

void RoadNetworkSelector::destroy(RoadNetworkSelector*& selector)
{
    delete selector;
    selector = nullptr;
}

RoadNetworkSelect* RoadNetworkSelector::getKernel() const { return static_cast<RoadNetworkSelect*>(m_kernel); }

// Rates are cumulative shares of the ranking, so they must lie within 0 to 1. Others, NaN
// included, are dropped silently.
void RoadNetworkSelector::addClassifyRate(double rate)
{
    if (rate >= 0 && rate <= 1)
        m_classifyRates.push_back(rate);
}

void RoadNetworkSelector::process()
{
    if (m_selectLayerIDs.empty() || !prepareNetwork())
        return;
    // The order is fixed: this call writes the node weights by which selectProcess ranks the
    // strokes.
    getKernel()->classifyProcess();
    getKernel()->selectProcess();
}

// Turns the rates into upper limits on the rank and gives each position the first class whose
// limit lies above it. With n = 8 and rates 0.25 and 0.5 the limits are 2, 4 and 8, so ranks 0-1
// get class 1, 2-3 class 2 and 4-7 class 3. The list of rates is sorted in place.
std::vector<int> RoadNetworkSelector::gradeClasses(std::size_t n, std::vector<double>& rates)
{
    std::sort(rates.begin(), rates.end());
    std::vector<std::size_t> limits;
    for (double rate : rates)
        limits.push_back(static_cast<std::size_t>(std::floor(static_cast<double>(n) * rate)));
    // A last limit of n gives the remaining ranks a class too. It is not added when a rate of 1
    // already reaches n.
    if (limits.empty() || limits.back() != n)
        limits.push_back(n);
    std::vector<int> classes(n, 0);
    for (std::size_t g = 0; g < n; ++g)
        for (std::size_t k = 0; k < limits.size(); ++k)
            if (g < limits[k]) {
                classes[g] = static_cast<int>(k) + 1;
                break;
            }
    return classes;
}

bool RoadNetworkSelector::exportDataResult()
{
    const char* subject = "road network selection";
    if (!exportReady(subject))
        return false;
    OverlayOps::TopologyArcBuilder builder;
    if (m_isOnlyClassify) {
        RoadSelectKernel::TopoArcVector arcs;
        Algorithm::AlgorithmVectorT<double> grades;
        getKernel()->getArcGrades(arcs, grades);
        if (!arcs.empty() && arcs.size() == grades.size()) {
            if (!m_gradeField.empty())
                builder.addFlagField(m_gradeField.c_str());
            if (!m_gradeValueField.empty())
                builder.addFlagField(m_gradeValueField.c_str());
            builder.setFlagArcs(arcs);
            // Highest grade first, so class 1 holds the strongest roads. Arcs of equal grade share
            // one entry, which means that the rates divide the distinct grades, not the arcs.
            std::map<double, std::vector<Algorithm::TopoArc*>, std::greater<double> > byGrade;
            for (std::size_t i = 0; i < arcs.size(); ++i)
                byGrade[grades[i]].push_back(arcs[i]);
            const std::vector<int> classes = gradeClasses(byGrade.size(), m_classifyRates);
            std::size_t position = 0;
            for (const auto& group : byGrade) {
                // Only the declared fields get a value: the builder splits
                // the text into them in order.
                std::string text;
                if (!m_gradeField.empty())
                    text = std::to_string(classes[position]);
                // The comma goes in only when a class was written before it, so a lone value does
                // not land in a second field.
                if (!m_gradeValueField.empty())
                    text += (text.empty() ? "" : ",") + roadMeasureText(group.first);
                for (Algorithm::TopoArc* arc : group.second)
                    builder.addFlagArcContent(arc, text.c_str());
                ++position;
            }
        }
    }
    if (!rebuild(builder)) {
        StoreCore::LastError::setIfNone(subject, "the destination layers could not be rebuilt");
        return false;
    }
    return true;
}

void RoadNetworkSelector::reset()
{
    resetNetwork();
    getKernel()->reset();
    // Rates pile up over calls of addClassifyRate, so a new classification has to start from an
    // empty list.
    m_classifyRates.clear();
}

} // namespace RoadGraphOps
} // namespace Vel
