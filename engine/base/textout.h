// Terminal output: JSON results, column-aligned text and byte counts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace vfs {

// Writes the value as JSON indented by two spaces, then a newline.
Status emit(const Json& value, FILE* out = stdout);

// Rows of tab-separated cells, aligned with blanks: every cell but the last of its line is
// padded to the widest cell of its column plus two blanks.
std::string alignColumns(const std::vector<std::string>& rows);

// "999 B", "1.0 kB", "1.2 GB"; "-" below zero.
std::string humanBytes(int64_t n);

}  // namespace vfs
