// Lenient readers of one member of a JSON object, for answers of other programs (the library,
// sibling tools, web APIs) and our own records: a member that is missing, null or of another
// type reads as the fallback, never as an error. Where a wrong type must fail, use Decoder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"

namespace vfs {

// A string member; anything else is "".
std::string jsonText(const Json& obj, const char* key);
// A number member, a fraction cut off towards zero; anything else is the fallback.
int64_t jsonInt(const Json& obj, const char* key, int64_t fallback = 0);
// A number member as a double; anything else is 0.
double jsonReal(const Json& obj, const char* key);
// A boolean member that is true; anything else is false.
bool jsonFlag(const Json& obj, const char* key);
// The strings of an array member (other items left out); anything else is empty.
std::vector<std::string> jsonTexts(const Json& obj, const char* key);
// The string members of an object member (other members left out); anything else is empty.
std::map<std::string, std::string> jsonTextMap(const Json& obj, const char* key);

}  // namespace vfs
