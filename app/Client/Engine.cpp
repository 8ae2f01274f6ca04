#include "Client/Engine.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <atomic>

#include "Async/OffThread.h"
#include "Client/Empty.h"
#include "Platform/PlatformWords.h"

namespace vfsapp {

namespace {

struct CancelParams {
  qint64 ID = 0;  // the engine matches params keys without regard to case
  static void members(auto& self, auto& v) { v("ID", self.ID); }
};

// The id of a reply line as the engine writes it ({"id":<n>,...}), read without parsing the
// line; none for anything else (the line is then parsed in full to find out).
// The bytes of a line peekId() needs at most: the head, 18 digits and the comma.
constexpr qsizetype kIdHead = 32;

std::optional<qint64> peekId(const QByteArray& line) {
  static const QByteArray head = QByteArrayLiteral("{\"id\":");
  if (!line.startsWith(head)) return std::nullopt;
  qint64 id = 0;
  qsizetype i = head.size();
  const qsizetype digits = i;
  for (; i < line.size() && i - digits < 18 && line[i] >= '0' && line[i] <= '9'; ++i)
    id = id * 10 + (line[i] - '0');
  if (i == digits || i >= line.size() || line[i] != ',') return std::nullopt;
  return id;
}

// The envelope of an output line: id (integer), error {message}, event (text); absent or null is
// none. `valid` is false for a line that is dropped (wrong types, an error without a message).
struct Envelope {
  bool valid = false;
  std::optional<qint64> id;
  std::optional<QString> errorMessage;
  std::optional<QString> event;
};

Envelope envelopeOf(const Json& j) {
  Envelope e;
  if (!j.is_object()) return e;
  try {
    if (auto it = j.find("id"); it != j.end() && !it->is_null()) e.id = codec::decode<qint64>(*it);
    if (auto it = j.find("error"); it != j.end() && !it->is_null()) {
      if (!it->is_object()) return e;
      const auto message = it->find("message");
      if (message == it->end() || message->is_null()) return e;
      e.errorMessage = codec::decode<QString>(*message);
    }
    if (auto it = j.find("event"); it != j.end() && !it->is_null())
      e.event = codec::decode<QString>(*it);
  } catch (const DecodeError&) {
    return e;
  }
  e.valid = true;
  return e;
}

}  // namespace

struct Engine::Prepared {
  std::atomic<bool> ready{false};
  std::shared_ptr<Json> json;  // none when the line isn't JSON
  detail::Decoded decoded;     // the reply, decoded for `decodedFor`
  // Never owned here: a waiter is let go of only on the main thread.
  std::weak_ptr<detail::Waiter> decodedFor;
  qint64 id = 0;
};

// ---- CallHandle ---------------------------------------------------------------------------------

CallHandle::CallHandle(Engine* engine, std::shared_ptr<detail::Waiter> waiter)
    : m_engine(engine), m_waiter(waiter), m_id(waiter ? waiter->id : 0) {}

void CallHandle::cancel() {
  auto waiter = m_waiter.lock();
  if (!waiter || waiter->done || !m_engine) return;
  m_engine->cancelRequest(waiter->id, true);
}

bool CallHandle::isWaiting() const {
  auto waiter = m_waiter.lock();
  return waiter && !waiter->done;
}

qint64 CallHandle::id() const { return m_id; }

// ---- Engine -------------------------------------------------------------------------------------

Engine::Engine(QObject* parent)
    : QObject(parent), m_restartTimer(new QTimer(this)), m_helloTimeout(new QTimer(this)) {
  m_restartTimer->setSingleShot(true);
  m_restartTimer->setInterval(kRestartDelayMs);
  // Does nothing when a request has started a child in the meantime.
  connect(m_restartTimer, &QTimer::timeout, this, &Engine::start);
  m_helloTimeout->setSingleShot(true);
  m_helloTimeout->setInterval(kHelloTimeoutMs);
  connect(m_helloTimeout, &QTimer::timeout, this, [this] {
    if (!m_process) return;
    giveUp(QStringLiteral("The engine didn't answer within %1 seconds.")
               .arg(qMax(1, m_helloTimeout->interval() / 1000)));
  });
}

namespace {
// Engines let go of by a client that ended. Kept here for the life of the process so that no
// destructor kills them and none is lost track of; each goes once it has exited.
QList<QProcess*>& releasedEngines() {
  static auto* engines = new QList<QProcess*>;
  return *engines;
}
}  // namespace

Engine::~Engine() {
  if (!m_process) return;
  // QProcess's destructor kills the child. Let it end by itself instead: its input ends, it
  // answers what it has in hand and exits.
  QProcess* process = m_process;
  m_process = nullptr;
  process->disconnect(this);
  process->setParent(nullptr);
  releasedEngines().append(process);
  QObject::connect(process, &QProcess::finished, process, [process] {
    releasedEngines().removeOne(process);
    process->deleteLater();
  });
  process->closeWriteChannel();
}

QString Engine::binaryPath() {
  if (qEnvironmentVariableIsSet("VANTRELFS_BIN"))
    return QDir::current().absoluteFilePath(qEnvironmentVariable("VANTRELFS_BIN"));
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../lib/vantrelfs/bin/vantrelfs"));
}

qint64 Engine::childPid() const { return m_process ? m_process->processId() : 0; }

void Engine::setStatus(Status status) {
  if (status == m_status) return;
  m_status = std::move(status);
  Q_EMIT statusChanged();
}

void Engine::start() {
  if (m_process) return;
  setStatus({Status::Starting, {}});

  const QString path = binaryPath();
  // The window never waits for the launch: a path that can't run fails here, and a launch that
  // fails all the same reports through errorOccurred. Requests written meanwhile wait in the
  // process's buffer.
  const QFileInfo binary(path);
  if (!binary.isFile() || !binary.isExecutable()) {
    const QString reason = !binary.exists() ? QStringLiteral("No such file or directory")
                           : binary.isDir() ? QStringLiteral("Is a directory")
                                            : QStringLiteral("Permission denied");
    setStatus(
        {Status::Failed, QStringLiteral("Couldn't start the engine at %1: %2").arg(path, reason)});
    return;
  }
  auto* process = new QProcess(this);
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  connect(process, &QProcess::errorOccurred, this,
          [this, process, path](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart || process != m_process) return;
            giveUp(QStringLiteral("Couldn't start the engine at %1: %2")
                       .arg(path, process->errorString()));
          });
  process->start(path, {QStringLiteral("serve")}, QIODevice::ReadWrite);
  if (process->state() == QProcess::NotRunning) {  // refused before it was launched
    const QString reason = process->errorString();
    delete process;  // never started: there is no child to kill
    setStatus(
        {Status::Failed, QStringLiteral("Couldn't start the engine at %1: %2").arg(path, reason)});
    return;
  }

  m_process = process;
  m_reader.reset();
  m_incoming.clear();
  m_exitCode.reset();
  const quint64 generation = ++m_generation;
  connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
    if (process == m_process) readOutput();
  });
  connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus) {
    if (process != m_process) return;
    // On a crash exit, exitCode holds the signal number. Handled after the lines read before.
    QMetaObject::invokeMethod(
        this,
        [this, exitCode] {
          if (m_incoming.empty())
            terminated(exitCode);
          else
            m_exitCode = exitCode;
        },
        Qt::QueuedConnection);
  });
  // A failed write (the child closed its input or died) needs nothing here: the exit follows.

  QMetaObject::invokeMethod(
      this, [this, generation] { sendHello(generation); }, Qt::QueuedConnection);
}

void Engine::sendHello(quint64 generation) {
  // Only for the child it was queued for: a child that already exited must not be replaced here.
  if (!m_process || generation != m_generation) return;
  m_helloTimeout->start();
  call<Hello>(QStringLiteral("hello"), Empty{}, this, [this, generation](Reply<Hello> reply) {
    if (generation == m_generation) m_helloTimeout->stop();
    if (reply.ok()) {
      m_hello = reply.value();
      m_restarts = 0;
      Q_EMIT helloChanged();
      setStatus({Status::Ready, {}});
    } else if (reply.error().kind() != EngineError::Kind::Stopped) {
      // An exit decides the status itself (restart or give up).
      setStatus({Status::Failed, reply.error().description()});
    }
  });
}

CallHandle Engine::send(const QString& method, const Json& params, QObject* context,
                        std::function<detail::Decoded(const Json*, const EngineError*)> decode,
                        std::function<void(detail::Decoded)> deliver,
                        std::function<detail::Decoded(const QByteArray&, qint64)> decodeLine) {
  auto waiter = std::make_shared<detail::Waiter>();
  waiter->decodeLine = std::move(decodeLine);
  waiter->hasContext = context != nullptr && context != this;
  waiter->context = context;
  waiter->decode = std::move(decode);
  waiter->deliver = std::move(deliver);

  if (!m_process) start();
  if (!m_process) {
    finish(waiter, nullptr,
           EngineError(EngineError::Kind::NotRunning, QStringLiteral("The engine isn't running.")));
    return CallHandle(this, waiter);
  }

  waiter->id = m_nextId++;
  Json request = Json::object();
  request["id"] = waiter->id;
  request["method"] = method.toStdString();
  request["params"] = params.is_null() ? Json::object() : params;
  std::string text;
  try {
    text = request.dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const std::exception& e) {
    finish(waiter, nullptr, EngineError(EngineError::Kind::Encode, QString::fromUtf8(e.what())));
    return CallHandle(this, waiter);
  }
  text.push_back('\n');

  m_pending.insert(waiter->id, waiter);
  if (waiter->hasContext) {
    const qint64 id = waiter->id;
    waiter->guard =
        connect(context, &QObject::destroyed, this, [this, id] { cancelRequest(id, false); });
  }
  if (m_process->write(text.data(), qint64(text.size())) != qint64(text.size())) {
    m_pending.remove(waiter->id);
    finish(waiter, nullptr, EngineError(EngineError::Kind::Write, m_process->errorString()));
  }
  return CallHandle(this, waiter);
}

void Engine::finish(const std::shared_ptr<detail::Waiter>& waiter, std::shared_ptr<const Json> line,
                    std::optional<EngineError> error, bool inLineTask) {
  if (waiter->done) return;
  waiter->done = true;
  QObject::disconnect(waiter->guard);
  // A reply handled in its own line task resumes right there: that task already runs from the
  // event loop, and resuming before the next line keeps replies and later events in engine order
  // (a transfer's "done" event must not overtake the reply that listed it).
  if (inLineTask) {
    if (waiter->hasContext && !waiter->context) return;
    auto deliver = std::move(waiter->deliver);
    deliver(waiter->decode(line.get(), error ? &*error : nullptr));
    return;
  }
  // Continuations always resume from the event loop, never inside the caller or the output
  // handler, and never once their context is gone.
  QObject* receiver = waiter->hasContext ? waiter->context.data() : this;
  if (!receiver) return;
  QMetaObject::invokeMethod(
      receiver,
      [waiter, line = std::move(line), error = std::move(error)] {
        if (waiter->hasContext && !waiter->context) return;
        auto deliver = std::move(waiter->deliver);
        deliver(waiter->decode(line.get(), error ? &*error : nullptr));
      },
      Qt::QueuedConnection);
}

void Engine::readOutput() {
  // A long line is never copied here: its pieces go to a worker, which joins and parses them.
  QList<LineReader::Line> lines = m_reader.take(m_process->readAllStandardOutput());
  for (LineReader::Line& line : lines) {
    if (line.size >= kWorkerLine) {
      m_incoming.push_back({{}, std::move(line), nullptr});
      prepare(m_incoming.back());
    } else {
      m_incoming.push_back({line.joined(), {}, nullptr});
    }
  }
  if (m_reader.overflowed()) {
    giveUp(QStringLiteral("The engine sent a line longer than %1 MiB.")
               .arg(LineReader::kMaxLine >> 20));
    return;
  }
  schedulePump();
}

void Engine::prepare(Incoming& incoming) {
  // A reply goes to the worker with its caller's decoder, so that the record (a folder's
  // listing) is made there too; the main thread only hands it over.
  auto prepared = std::make_shared<Prepared>();
  std::function<detail::Decoded(const Json*, const EngineError*)> decode;
  std::function<detail::Decoded(const QByteArray&, qint64)> decodeLine;
  if (const auto id = peekId(incoming.pieces.head(kIdHead))) {
    if (const auto waiter = m_pending.value(*id)) {
      prepared->decodedFor = waiter;
      prepared->id = *id;
      decode = waiter->decode;
      decodeLine = waiter->decodeLine;
    }
  }
  incoming.prepared = prepared;
  offThread::run(
      this,
      [prepared, decode = std::move(decode), decodeLine = std::move(decodeLine),
       pieces = std::exchange(incoming.pieces, {})]() mutable {
        // Joined with room after the line for a reader that looks ahead (ListDecoder::kPadding).
        QByteArray line = pieces.joined(ListDecoder::kPadding);
        pieces = {};
        // A listing is read straight into its record; any other line, or a listing's line that
        // isn't plainly one, is parsed into a document first.
        if (decodeLine) prepared->decoded = decodeLine(line, prepared->id);
        if (!prepared->decoded) {
          try {
            prepared->json = std::make_shared<Json>(Json::parse(line.begin(), line.end()));
          } catch (const std::exception&) {}
        }
        if (prepared->json && decode) {
          const Envelope e = envelopeOf(*prepared->json);
          if (e.valid && !e.event && !e.errorMessage && e.id == prepared->id) {
            prepared->decoded = decode(prepared->json.get(), nullptr);
            prepared->json.reset();  // a large document goes here, not on the main thread
          }
        }
        // What the parse of a long line took goes back to the system, not to this thread's
        // heap, where it would stay as resident memory of the application.
        const bool large = line.size() >= kTrimAfter;
        line = QByteArray();
        if (large) malloc_trim(0);
        prepared->ready = true;
      },
      [this] { schedulePump(); });
}

void Engine::schedulePump() {
  if (m_pumpQueued || m_incoming.empty()) return;
  m_pumpQueued = true;
  QMetaObject::invokeMethod(this, &Engine::pump, Qt::QueuedConnection);
}

void Engine::pump() {
  // Each line is handled as a task of its own, in order; a line still being prepared holds
  // back the lines after it.
  m_pumpQueued = false;
  if (m_incoming.empty()) return;
  Incoming& head = m_incoming.front();
  if (head.prepared && !head.prepared->ready) return;
  Incoming next = std::move(head);
  m_incoming.pop_front();
  if (next.prepared && next.prepared->decoded)
    deliverDecoded(next.prepared->id, next.prepared->decodedFor.lock(), next.prepared->decoded);
  else if (next.prepared)
    handleParsed(std::move(next.prepared->json));
  else
    handle(next.line);
  if (m_incoming.empty() && m_exitCode) {
    // The child's exit, held back until the lines it wrote before were handled.
    terminated(*std::exchange(m_exitCode, std::nullopt));
    return;
  }
  if (!m_incoming.empty() && (!m_incoming.front().prepared || m_incoming.front().prepared->ready))
    schedulePump();
}

void Engine::handle(const QByteArray& line) {
  std::shared_ptr<Json> json;
  try {
    json = std::make_shared<Json>(Json::parse(line.begin(), line.end()));
  } catch (const std::exception&) {
    return;
  }
  handleParsed(std::move(json));
}

void Engine::handleParsed(std::shared_ptr<Json> json) {
  if (!json) return;
  const Envelope e = envelopeOf(*json);
  if (!e.valid) return;
  if (e.event) {
    const auto data = json->find("data");
    const Json* payload = data == json->end() || data->is_null() ? nullptr : &*data;
    // A copy: a subscriber may subscribe or go while the event is handed out.
    const QList<Subscriber> subscribers = m_subscribers.value(*e.event);
    for (const Subscriber& s : subscribers)
      if (!s.hasContext || s.context) s.handler(payload);
    return;
  }
  if (!e.id) return;
  const auto waiter = m_pending.take(*e.id);
  if (!waiter) return;
  if (e.errorMessage)
    finish(waiter, nullptr, EngineError(EngineError::Kind::Engine, *e.errorMessage), true);
  else
    finish(waiter, std::move(json), std::nullopt, true);
}

void Engine::deliverDecoded(qint64 id, const std::shared_ptr<detail::Waiter>& decodedFor,
                            const detail::Decoded& decoded) {
  // Only to the call it was decoded for, still waiting (not cancelled meanwhile).
  if (!decodedFor || m_pending.value(id) != decodedFor) return;
  m_pending.remove(id);
  if (decodedFor->done) return;
  decodedFor->done = true;
  QObject::disconnect(decodedFor->guard);
  if (decodedFor->hasContext && !decodedFor->context) return;
  auto deliver = std::move(decodedFor->deliver);
  deliver(decoded);
}

void Engine::subscribe(const QString& name, QObject* context, EventHandler handler) {
  QList<Subscriber>& list = m_subscribers[name];
  // Subscribers whose context is gone are dropped here, as new ones come.
  list.removeIf([](const Subscriber& s) { return s.hasContext && !s.context; });
  list.append({context != nullptr, context, std::move(handler)});
}

void Engine::terminated(int code) {
  if (m_process) {
    m_process->disconnect(this);
    m_process->deleteLater();  // already exited: nothing left to kill
    m_process = nullptr;
  }
  m_reader.reset();
  m_incoming.clear();
  m_exitCode.reset();
  m_helloTimeout->stop();

  const auto pending = std::exchange(m_pending, {});
  const QString stopped = QStringLiteral("The engine stopped (exit %1).").arg(code);
  for (const auto& waiter : pending)
    finish(waiter, nullptr, EngineError(EngineError::Kind::Stopped, stopped));

  ++m_restarts;
  if (m_restarts > kMaxRestarts) {
    m_restartTimer->stop();
    setStatus({Status::Failed,
               QStringLiteral("The engine keeps stopping (exit %1). See %2 for vantrelfs messages.")
                   .arg(code)
                   .arg(PlatformWords::word("Console"))});
    return;
  }
  setStatus({Status::Starting, {}});
  m_restartTimer->start();
}

void Engine::giveUp(const QString& reason) {
  m_helloTimeout->stop();
  m_restartTimer->stop();
  if (QProcess* process = std::exchange(m_process, nullptr)) {
    process->disconnect(this);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
  }
  m_reader.reset();
  m_incoming.clear();
  m_exitCode.reset();
  const auto pending = std::exchange(m_pending, {});
  for (const auto& waiter : pending)
    finish(waiter, nullptr, EngineError(EngineError::Kind::Stopped, reason));
  setStatus({Status::Failed, reason});
}

void Engine::cancelRequest(qint64 id, bool tellCaller) {
  const auto waiter = m_pending.take(id);
  if (!waiter) return;
  if (tellCaller) {
    finish(waiter, nullptr,
           EngineError(EngineError::Kind::Cancelled, QStringLiteral("The request was cancelled.")));
  } else {
    waiter->done = true;
    QObject::disconnect(waiter->guard);
  }
  // The engine's late reply finds no waiter and is dropped.
  call<std::optional<OK>>(QStringLiteral("request.cancel"), CancelParams{id}, this,
                          [](Reply<std::optional<OK>>) {});
}

}  // namespace vfsapp
