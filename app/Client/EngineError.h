// The error of every failed engine call. Its description, shown to the user, is `message`:
// for a refusal of the engine its text unchanged, never reworded.
#pragma once

#include <QString>

namespace vfsapp {

class EngineError {
 public:
  enum class Kind {
    Engine,      // the engine answered with an error
    NotRunning,  // "The engine isn't running." (the child couldn't be launched)
    Stopped,     // "The engine stopped (exit <code>)." (the child exited while the call waited)
    Write,       // the request couldn't be written to the child
    Encode,      // the params couldn't be written as JSON
    Decode,      // the reply's result doesn't fit the expected record
    Cancelled,   // the caller stopped waiting
  };

  EngineError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

  Kind kind() const { return m_kind; }
  const QString& message() const { return m_message; }
  const QString& description() const { return m_message; }
  bool isCancellation() const { return m_kind == Kind::Cancelled; }

 private:
  Kind m_kind;
  QString m_message;
};

}  // namespace vfsapp
