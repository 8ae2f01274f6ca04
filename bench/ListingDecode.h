// The decode of a folder's "list" reply, apart from the rest of the road: the reply line as the
// engine writes it (a `vantrelfs serve` of its own, timed until the line is in), then the line
// decoded three ways on this thread:
// - the client's reader without a document tree (ListDecoder, simdjson On Demand);
// - the general codec: a nlohmann::ordered_json document, then the record from it;
// - nlohmann's SAX interface parsing the line with a handler that keeps nothing: a lower bound
//   for any record made through it.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <cstdio>

#include "Client/Codec.h"
#include "Client/ListDecoder.h"
#include "Heartbeat.h"
#include "Records/Listing.h"

namespace benchsupport {

// A figure and the load average when it was taken (best of the rounds).
struct Timed {
  double ms = 1e18;
  QString load;
  void best(double value) {
    if (value < ms) {
      ms = value;
      load = loadAverage();
    }
  }
};

struct DecodeFigures {
  Timed serve, simdjson, tree, sax;
  qsizetype bytes = 0, entries = 0;
  bool ok = false;
};

// The reply line of "list" for `folder` of `connection` from a `vantrelfs serve` of its own.
inline QByteArray serveListLine(const QString& connection, const QString& folder, double& ms) {
  QProcess serve;
  serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer t;
  t.start();
  serve.start(QString::fromUtf8(qgetenv("VANTRELFS_BIN")), {QStringLiteral("serve")});
  if (!serve.waitForStarted(-1)) return {};
  vfsapp::Json request{
      {"id", 1},
      {"method", "list"},
      {"params", {{"connection", connection.toStdString()}, {"path", folder.toStdString()}}}};
  serve.write(QByteArray::fromStdString(request.dump() + "\n"));
  QByteArray out;
  while (!out.contains('\n') && serve.waitForReadyRead(-1)) out += serve.readAllStandardOutput();
  ms = double(t.nsecsElapsed()) / 1e6;
  serve.closeWriteChannel();
  serve.waitForFinished(-1);
  return out.left(out.indexOf('\n'));
}

// Keeps nothing: what the SAX interface costs before any record is made.
struct NullSax : nlohmann::json_sax<vfsapp::Json> {
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

inline DecodeFigures decodeFigures(const QString& connection, const QString& folder, int rounds) {
  using namespace vfsapp;
  DecodeFigures f;
  QByteArray line;
  for (int r = 0; r < rounds; ++r) {
    double ms = 0;
    line = serveListLine(connection, folder, ms);
    f.serve.best(ms);
  }
  f.bytes = line.size();
  QByteArray padded;
  padded.reserve(line.size() + ListDecoder::kPadding);
  padded.append(line);
  line = QByteArray();
  for (int r = 0; r < rounds; ++r) {
    QElapsedTimer t;
    t.start();
    {
      Listing listing;
      f.ok = ListDecoder::decodeReply(padded, 1, listing) == ListDecoder::Outcome::Decoded;
      f.entries = listing.entries.size();
      f.simdjson.best(double(t.nsecsElapsed()) / 1e6);
    }
    t.restart();
    try {
      const Json j = Json::parse(padded.begin(), padded.end());
      const Listing listing = codec::decode<Listing>(j.at("result"));
      f.tree.best(double(t.nsecsElapsed()) / 1e6);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the general codec failed: %s\n", e.what());
    }
    t.restart();
    NullSax sax;
    Json::sax_parse(padded.begin(), padded.end(), &sax);
    f.sax.best(double(t.nsecsElapsed()) / 1e6);
  }
  return f;
}

}  // namespace benchsupport
