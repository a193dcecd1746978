#pragma once

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

// Mission texts to values. Every mission setting reaches its operator through
// these, so their reading rules are the rules of every mission parameter.
//
// Each skips leading white space (space, tab, line feed, vertical tab, form
// feed, carriage return), reads the longest prefix that forms a value and
// ignores what follows ("2.5mm" is 2.5, "-12abc" is -12). Reading does not
// depend on the process locale: the decimal point is always a full stop.
//
// A text that holds no value of the kind (empty, "abc", the missing-value
// marker "<..>", an int out of range) gives the fixed value false, 0 or 0.0,
// and sets *accepted to false when the caller asks; an accepted text sets it
// to true.

// "true" or "false", lower case, as the start of the text ("trueness" is
// true); 1, 0, "True" and "yes" are not accepted.
bool stringToBool(const std::string& text, bool* accepted = nullptr);

// Optional sign and decimal digits ("0x10" is 0, "12.7" is 12, "+5" is 5).
int stringToInt(const std::string& text, bool* accepted = nullptr);

// Optional sign, digits with an optional decimal point, optional exponent
// ("1e3" is 1000, ".5" is 0.5). An "e" that no exponent digits follow is
// not part of the number ("3em" is 3).
double stringToDouble(const std::string& text, bool* accepted = nullptr);

// A copy of the text; null gives the empty string.
std::string textToString(const char* text);
std::string stringToStringCopy(const std::string& text);

// Whether part occurs in text; an empty (or null) part always occurs, a null
// text holds only the empty part.
bool containsText(const char* text, const char* part);

// A copy in which the ASCII letters A to Z become a to z and every other byte
// stays. A text in a double-byte data code page (GBK) keeps its second bytes
// as they are, even where they fall in the range of A to Z: lower-casing
// them would change the character.
std::string toLowerString(const std::string& text);

// Copies without leading, trailing or both kinds of white space (the six
// characters above); white space only gives the empty string.
std::string trimLeft(const std::string& text);
std::string trimRight(const std::string& text);
std::string trimString(const std::string& text);

// With a comma in the text: the runs between commas, in order, empty runs
// dropped ("a,,b," gives a and b; "," gives nothing). Without a comma: the
// whole text as the only element (the empty text gives one empty element).
std::vector<std::string> splitByComma(const std::string& text);

} // namespace TaskRunner
} // namespace Vel
