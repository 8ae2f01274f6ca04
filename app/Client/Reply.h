// The outcome of one engine call: the decoded result, or the EngineError.
#pragma once

#include <utility>
#include <variant>

#include "Client/EngineError.h"

namespace vfsapp {

template <class T>
class Reply {
 public:
  static Reply success(T value) { return Reply(std::in_place_index<0>, std::move(value)); }
  static Reply failure(EngineError error) {
    return Reply(std::in_place_index<1>, std::move(error));
  }

  bool ok() const { return m_outcome.index() == 0; }
  // Only when ok().
  const T& value() const { return std::get<0>(m_outcome); }
  T& value() { return std::get<0>(m_outcome); }
  // Only when !ok().
  const EngineError& error() const { return std::get<1>(m_outcome); }
  // A cancelled call: loads that a newer load or a closing view cancelled ignore it.
  bool cancelled() const { return !ok() && error().isCancellation(); }

 private:
  template <size_t I, class V>
  Reply(std::in_place_index_t<I> index, V&& v) : m_outcome(index, std::forward<V>(v)) {}
  std::variant<T, EngineError> m_outcome;
};

}  // namespace vfsapp
