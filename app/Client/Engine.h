// The application's one road to the engine: runs `vantrelfs serve` as a child, writes one JSON
// request per line to its input, matches the replies on its output to the waiting calls, hands
// each event's data to the subscribers of its name, and starts the child again when it exits
// (app/ASYNC.md has the rules for callers). Every output line is parsed once, here: a long one
// (a large folder's listing) is parsed and decoded on a worker thread, and its reply reaches the
// main thread as the finished record, in the order of the output.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "Client/CallHandle.h"
#include "Client/Codec.h"
#include "Client/EngineError.h"
#include "Client/LineReader.h"
#include "Client/ListDecoder.h"
#include "Client/Reply.h"
#include "Records/Hello.h"
#include "Records/Listing.h"

namespace vfsapp {

namespace detail {
// A reply decoded for its caller (a Reply<Result>, type-erased).
using Decoded = std::shared_ptr<void>;
// One call waiting for its reply. `decode` turns the parsed reply line, or the error, into the
// caller's reply; it touches no object and may run on any thread. `deliver` hands that reply to
// the caller, on the main thread.
struct Waiter {
  qint64 id = 0;
  bool hasContext = false;
  QPointer<QObject> context;
  std::function<Decoded(const Json* line, const EngineError* error)> decode;
  // For a result read straight from a long line without a document tree (a listing): the
  // reply, or none where the line must be parsed and handed to `decode`. Any thread.
  std::function<Decoded(const QByteArray& line, qint64 id)> decodeLine;
  std::function<void(Decoded)> deliver;
  QMetaObject::Connection guard;  // cancels the call when the context is destroyed
  bool done = false;
};
}  // namespace detail

class Engine : public QObject {
  Q_OBJECT

 public:
  struct Status {
    enum Kind { Starting, Ready, Failed };
    Kind kind = Starting;
    QString text;  // only for Failed
    bool operator==(const Status&) const = default;
  };
  // Gets an event's `data` as parsed with its line; nullptr when the event carries none.
  using EventHandler = std::function<void(const Json* data)>;

  explicit Engine(QObject* parent = nullptr);
  // Never kills the child: closes its input, so it finishes the requests in hand and exits.
  ~Engine() override;

  // Launches a child unless one runs. A failed launch sets the status to failed.
  void start();

  // Sends `method` with `params` and calls `done` with the decoded result from the event loop.
  // `context` ties the call to an object: when the object is destroyed before the reply, the
  // request is cancelled and `done` never runs. nullptr ties it to the engine itself.
  // Result may be std::optional<Record> to accept a null result.
  template <class Result, class Params>
  CallHandle call(const QString& method, const Params& params, QObject* context,
                  std::function<void(Reply<Result>)> done);
  template <class Result>
  static std::function<detail::Decoded(const QByteArray&, qint64)> lineDecoder();

  const Status& status() const { return m_status; }
  const std::optional<Hello>& hello() const { return m_hello; }

  // Hands the data of every event named `name` to `handler`, in the order the events arrive,
  // while `context` lives (nullptr: for the engine's whole life). Subscribers of one name run
  // in the order they subscribed.
  void subscribe(const QString& name, QObject* context, EventHandler handler);
  // The same with the data decoded as `Record`: an event whose data is missing or doesn't
  // decode is dropped for this subscriber.
  template <class Record>
  void subscribe(const QString& name, QObject* context, std::function<void(const Record&)> handler);

  // VANTRELFS_BIN when it is set (even empty; relative to the working folder), else the engine
  // installed beside the application: <prefix>/lib/vantrelfs/bin/vantrelfs.
  static QString binaryPath();
  // The running child's process id, 0 without one.
  qint64 childPid() const;

  // The delay before a restart after the child exited.
  static constexpr int kRestartDelayMs = 1000;
  // Exits in a row without a successful "hello" that are restarted; one more gives up.
  static constexpr int kMaxRestarts = 3;
  // The one time-out of the client: a child that hasn't answered its first "hello" by then
  // (or answered it with a line that isn't JSON) is ended, and the status is failed.
  static constexpr int kHelloTimeoutMs = 30000;
  void setHelloTimeout(int ms) { m_helloTimeout->setInterval(ms); }
  // Output lines at least this long are parsed and decoded off the main thread.
  static constexpr qsizetype kWorkerLine = 64 * 1024;
  // After a line at least this long, the memory its parse took is handed back to the system.
  static constexpr qsizetype kTrimAfter = 4 << 20;

 Q_SIGNALS:
  void statusChanged();
  void helloChanged();

 private:
  friend class CallHandle;

  // A line parsed (and, for a reply whose caller was known, decoded) on a worker thread.
  struct Prepared;
  // An output line waiting its turn: handled in order, a prepared one once its worker is done.
  struct Incoming {
    QByteArray line;          // a short line
    LineReader::Line pieces;  // a long one, in the pieces it was read in: joined on a worker
    std::shared_ptr<Prepared> prepared;
  };

  CallHandle send(const QString& method, const Json& params, QObject* context,
                  std::function<detail::Decoded(const Json*, const EngineError*)> decode,
                  std::function<void(detail::Decoded)> deliver,
                  std::function<detail::Decoded(const QByteArray&, qint64)> decodeLine = {});
  void finish(const std::shared_ptr<detail::Waiter>& waiter, std::shared_ptr<const Json> line,
              std::optional<EngineError> error, bool inLineTask = false);
  void readOutput();
  void prepare(Incoming& incoming);
  void schedulePump();
  void pump();
  void handle(const QByteArray& line);
  void handleParsed(std::shared_ptr<Json> json);
  // A reply decoded on a worker, handed to its call in this line's task.
  void deliverDecoded(qint64 id, const std::shared_ptr<detail::Waiter>& decodedFor,
                      const detail::Decoded& decoded);
  // Ends the child as a failure: waiting calls fail with `reason`, the status is failed with it,
  // and nothing restarts by itself (the banner's restart starts a new child).
  void giveUp(const QString& reason);
  void terminated(int code);
  void cancelRequest(qint64 id, bool tellCaller);
  void sendHello(quint64 generation);
  void setStatus(Status status);

  Status m_status;
  std::optional<Hello> m_hello;
  struct Subscriber {
    bool hasContext = false;
    QPointer<QObject> context;
    EventHandler handler;
  };
  QHash<QString, QList<Subscriber>> m_subscribers;
  QProcess* m_process = nullptr;
  quint64 m_generation = 0;  // counts launched children
  qint64 m_nextId = 1;
  QHash<qint64, std::shared_ptr<detail::Waiter>> m_pending;
  qint64 m_restarts = 0;
  QTimer* m_restartTimer;  // one pending restart at most
  QTimer* m_helloTimeout;  // runs from a child's start until its first "hello" is answered
  LineReader m_reader;
  std::deque<Incoming> m_incoming;
  bool m_pumpQueued = false;
  std::optional<int> m_exitCode;  // the child exited while lines of it wait in m_incoming
};

template <class Record>
void Engine::subscribe(const QString& name, QObject* context,
                       std::function<void(const Record&)> handler) {
  subscribe(name, context, [handler = std::move(handler)](const Json* data) {
    if (!data) return;
    std::optional<Record> record;
    try {
      record.emplace(codec::decode<Record>(*data, QStringLiteral("data")));
    } catch (const DecodeError&) {
      return;
    }
    handler(*record);
  });
}

template <class Result, class Params>
CallHandle Engine::call(const QString& method, const Params& params, QObject* context,
                        std::function<void(Reply<Result>)> done) {
  using Out = Reply<Result>;
  return send(
      method, codec::encode(params), context,
      [](const Json* line, const EngineError* error) -> detail::Decoded {
        if (error) return std::make_shared<Out>(Out::failure(*error));
        try {
          const auto it = line->find("result");
          if (it == line->end())
            codec::fail(QStringLiteral("result"), QStringLiteral("is missing"));
          return std::make_shared<Out>(
              Out::success(codec::decode<Result>(*it, QStringLiteral("result"))));
        } catch (const DecodeError& e) {
          return std::make_shared<Out>(Out::failure(
              EngineError(EngineError::Kind::Decode, QString::fromStdString(e.what()))));
        }
      },
      [done = std::move(done)](detail::Decoded reply) {
        done(std::move(*static_cast<Out*>(reply.get())));
      },
      lineDecoder<Result>());
}

// A listing's long reply line is read without a document tree; other results have no such
// reader.
template <class Result>
std::function<detail::Decoded(const QByteArray&, qint64)> Engine::lineDecoder() {
  constexpr bool optional = std::is_same_v<Result, std::optional<Listing>>;
  if constexpr (std::is_same_v<Result, Listing> || optional) {
    return [](const QByteArray& line, qint64 id) -> detail::Decoded {
      Listing listing;
      switch (ListDecoder::decodeReply(line, id, listing)) {
        case ListDecoder::Outcome::Decoded:
          return std::make_shared<Reply<Result>>(Reply<Result>::success(std::move(listing)));
        case ListDecoder::Outcome::Null:
          if constexpr (optional)
            return std::make_shared<Reply<Result>>(Reply<Result>::success({}));
          return nullptr;
        case ListDecoder::Outcome::Other:
          return nullptr;
      }
      return nullptr;
    };
  } else {
    return {};
  }
}

}  // namespace vfsapp
