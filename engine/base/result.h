// Errors travel as values: every fallible engine function returns Result<T> (or Status).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vfs {

struct Error {
  std::string message;
  bool cancelled = false;  // set when the failure is a request's cancellation

  // Puts "<prefix>: " in front of the message, keeping the cause.
  Error wrap(const std::string& prefix) const {
    Error e = *this;
    e.message = prefix + ": " + message;
    return e;
  }
};

inline Error err(std::string message) { return Error{std::move(message), false}; }
inline Error cancelledError() { return Error{"cancelled", true}; }

// A value or the failure of computing it; E is the failure's type (Error for most engine code).
template <class T, class E = Error>
class [[nodiscard]] BasicResult {
 public:
  BasicResult(T value) : m_v(std::move(value)) {}
  BasicResult(E e) : m_v(std::move(e)) {}

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(m_v); }
  const T& value() const& { return std::get<0>(m_v); }
  T&& value() && { return std::get<0>(std::move(m_v)); }
  T* operator->() { return &std::get<0>(m_v); }
  const T* operator->() const { return &std::get<0>(m_v); }
  T& operator*() & { return std::get<0>(m_v); }
  const T& operator*() const& { return std::get<0>(m_v); }

  const E& error() const { return std::get<1>(m_v); }

 private:
  std::variant<T, E> m_v;
};

template <class T>
using Result = BasicResult<T, Error>;

// Status is the result of an operation that only succeeds or fails.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e) : m_e(std::move(e)) {}
  static Status success() { return Status(); }

  bool ok() const { return !m_e.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *m_e; }

 private:
  std::optional<Error> m_e;
};

}  // namespace vfs

// Returns the error of a failed Result/Status (anything with ok() and error()) from the
// enclosing function.
#define VFS_TRY(expr)                                \
  do {                                               \
    auto&& vfs_try_r_ = (expr);                      \
    if (!vfs_try_r_.ok()) return vfs_try_r_.error(); \
  } while (0)
