#pragma once

#include <string>
#include <thread>

namespace Vel {
namespace RefFrame {

// How a reference text is read: an EPSG code ("EPSG:4326" or "4326"), a
// PROJ string, or WKT (any dialect) and failing that a PROJ string.
enum class ReferenceForm { Epsg, Proj4, WktOrProj4 };

// What PROJ makes of a reference text: whether it was read, its EPSG code
// (0 when PROJ names none for certain) and its definition as WKT (empty when
// none could be written).
struct ReferenceIdentity {
    bool read = false;
    int epsgCode = 0;
    std::string wkt;
};

// The identity of the text, worked out once per process: looking a
// reference up in PROJ's database takes tens of milliseconds, PROJ's
// loading included, and the layers written by a process mostly share one
// reference. A call for a text that another thread is identifying waits for
// that answer.
ReferenceIdentity identifyReference(const std::string& text, ReferenceForm form);

// Identifies a text on a thread of its own while the caller goes on (a
// text known or under way already starts nothing), so that a later
// identifyReference finds the answer ready. Destroying it waits for the
// thread.
class ReferenceIdentificationAhead {
public:
    ReferenceIdentificationAhead(const std::string& text, ReferenceForm form);
    ~ReferenceIdentificationAhead();
    ReferenceIdentificationAhead(const ReferenceIdentificationAhead&) = delete;
    ReferenceIdentificationAhead& operator=(const ReferenceIdentificationAhead&) = delete;

private:
    std::thread m_thread;
};

} // namespace RefFrame
} // namespace Vel
