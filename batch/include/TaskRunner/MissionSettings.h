#pragma once

#include <TaskRunner/MissionReaders.h>

#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace TaskRunner {

// How mission handlers read the settings of a mission element and walk its
// layer elements.
//
// A setting given as a child element counts only when the child exists and
// its text is not empty; otherwise the handler's default applies. A text
// that holds no value of the setting's kind (a number that does not start
// with a digit, a flag word other than "true" or "false") counts as missing
// too, so a typing error never reaches an operator as 0 or false; it is
// logged as a warning of the mission (MissionReport) naming the element, the
// text and the default used. Every child asked for is recorded in the
// mission's report, so that the children nobody asked for can be logged as
// unknown settings.

// The child's text when the child is present with text; false otherwise,
// leaving text as it was.
bool readChildText(const MissionElement* parent, const char* name, std::string& text);

// The child's text read as a number, an int or a flag word; fallback when the
// child is missing, empty or holds no value of the kind.
double readChildNumber(const MissionElement* parent, const char* name, double fallback);
int readChildInt(const MissionElement* parent, const char* name, int fallback);
bool readChildFlagWord(const MissionElement* parent, const char* name, bool fallback);

// Range checks, made before a mission opens or creates anything: a setting
// whose text is a whole number (one too large for any integer included)
// that `allowed` refuses fails, with "<where> <text>: 超出范围，<range>" in
// LastError, where names the setting ("ParaIn/Parameter/LinkArcStyle") and
// range tells the values it takes. A missing setting passes, and so does a
// text that is no whole number: its reader warns about it and takes the
// default.
bool checkChildInteger(const MissionElement* parent, const char* name, const std::string& where,
    const std::function<bool(long long)>& allowed, const std::string& range);
// The same for a range from low to high, both included.
bool checkChildIntRange(const MissionElement* parent, const char* name, const std::string& where, long long low,
    long long high);

// The same for a length, an area, a scale or a tolerance, which has no
// negative meaning: a number below 0 fails with "<where> <text>: 超出范围，
// 应不小于 0". A missing setting or a text that is no number passes.
bool checkChildNotNegative(const MissionElement* parent, const char* name, const std::string& where);
// checkChildNotNegative for each named child of parent, where being
// "<wherePrefix><name>"; false at the first refused.
bool checkChildrenNotNegative(const MissionElement* parent, const std::vector<const char*>& names,
    const std::string& wherePrefix);

// Whether the layer of store holds lines or areas; false, with "<where>: 图层
// <layer> 的几何类型为点（<type>），本任务只处理线或面" in LastError, for a
// point layer, which a line or polygon operator would pass over feature by
// feature and report as done. A store without a schema passes.
bool checkNotPointLayer(StoreCore::DataStore* store, const std::string& where);

// Settings held in attributes (Paras, layer elements): the trimmed text,
// empty when the attribute is absent, empty or "<..>"; a number or an int,
// fallback when missing, and fallback with the unreadable-setting warning
// ("@name" under its element) when the text is no number.
std::string readAttributeText(const MissionElement* element, const char* name);
double readAttributeNumber(const MissionElement* element, const char* name, double fallback);
int readAttributeInt(const MissionElement* element, const char* name, int fallback);

// The child's text as a comma-separated list (splitByComma); empty when the
// child is missing or empty.
std::vector<std::string> readChildList(const MissionElement* parent, const char* name);

// Lengths and areas given in map millimetres, in the units of the data: with
// a scale above 0 a length is multiplied by scale * 0.001 and an area by
// scale * scale * 1e-6; otherwise the value stays.
double mapLengthToGround(double value, double scale);
double mapAreaToGround(double value, double scale);
// Degrees to radians.
double degreesToRadians(double degrees);

// The flat layout: the layer elements of ParaIn (or ParaOut) are the first
// child named "FilePath", else the first named "DataSource", and every
// following sibling of one of these two names.
bool isFlatLayerElement(const MissionElement* element);
std::vector<const MissionElement*> flatLayerElements(const MissionElement* parent);

// The layered layout: every child element of the element (for example
// ParaIn/Layers), whatever its name.
std::vector<const MissionElement*> childElements(const MissionElement* parent);

// The element's name.
std::string elementName(const MissionElement* element);

} // namespace TaskRunner
} // namespace Vel
