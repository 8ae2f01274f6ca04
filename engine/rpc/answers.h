// Answers of method handlers: {"ok": true} or a record as JSON, each in place of a failure.
#pragma once

#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace vfs::rpc {

// The answer of a method that has nothing to tell but success.
inline Json ok() { return Json{{"ok", true}}; }

// {"ok": true}, or the failure.
inline Result<Json> okOr(const Status& s) {
  if (!s) return s.error();
  return ok();
}

// The record as JSON (its toJson), or the failure.
template <class T>
Result<Json> jsonOr(const Result<T>& r) {
  if (!r) return r.error();
  return toJson(*r);
}

// The records as a JSON array (each through its toJson), or the failure.
template <class T>
Result<Json> jsonOr(const Result<std::vector<T>>& r) {
  if (!r) return r.error();
  Json a = Json::array();
  for (const auto& item : *r) a.push_back(toJson(item));
  return a;
}

}  // namespace vfs::rpc
