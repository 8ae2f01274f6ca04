// The outcome of one engine call: the decoded result, or the EngineError.
#pragma once

#include <optional>
#include <utility>

#include "Services/EngineError.h"

namespace vfsapp {

template <class T>
class Reply {
 public:
  static Reply success(T value) {
    Reply r;
    r.m_value.emplace(std::move(value));
    return r;
  }
  static Reply failure(EngineError error) {
    Reply r;
    r.m_error.emplace(std::move(error));
    return r;
  }

  bool ok() const { return m_value.has_value(); }
  const T& value() const { return *m_value; }
  T& value() { return *m_value; }
  // Only when !ok().
  const EngineError& error() const { return *m_error; }
  // A cancelled call: loads that a newer load or a closing view cancelled ignore it.
  bool cancelled() const { return m_error && m_error->isCancellation(); }

 private:
  Reply() = default;
  std::optional<T> m_value;
  std::optional<EngineError> m_error;
};

}  // namespace vfsapp
