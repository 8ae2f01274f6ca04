// The Public Access tab of an R2 bucket: the managed public domain's switch and address, the
// custom domains with their status lines, connecting, switching and disconnecting them.
//
// The read ("r2.public") is tied to the model; a change runs to its end even when the tab is
// gone and then reloads while the model still exists. The switches show what was read back, so
// a refused change leaves them where they were. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "Client/Api/R2.h"
#include "Client/CallHandle.h"
#include "Records/R2Public.h"

namespace vfsapp {

class Engine;

class R2PublicModel : public QObject {
  Q_OBJECT

 public:
  // The R2 managed public domain, as the tab names it.
  static constexpr const char* kManagedName = "r2.dev";

  R2PublicModel(Engine& engine, QString connection, QString bucket, bool hasToken,
                QObject* parent = nullptr);

  bool hasToken() const { return m_hasToken; }
  const QString& bucket() const { return m_bucket; }
  const std::optional<R2Public>& info() const { return m_info; }
  const std::optional<QString>& error() const { return m_error; }
  bool working() const { return m_working; }
  // What the tab shows: "token" (no API token), "form", "error" or "loading".
  QString page() const;

  // Reads the bucket's public access; nothing without a token.
  void load();
  // Cancels a read under way (the tab left the screen).
  void stopLoad();
  void setManaged(bool enabled);
  // The domain trimmed of spaces and tabs; an empty one goes to the engine, which says why not.
  void addDomain(const QString& domain);
  void setDomain(const QString& domain, bool enabled);
  void removeDomain(const QString& domain);

  // The managed address row shows: switched on with a name.
  bool showsAddress() const;
  // "https://<managedDomain>".
  QString address() const;

  // Usable: DNS and certificate both "active" (an absent state counts as active).
  static bool isActive(const R2Domain& domain);
  // "Active" / "Off" when usable, else "DNS <ownership> · certificate <ssl>" with "?" for none.
  static QString status(const R2Domain& domain);

 Q_SIGNALS:
  void changed();

 private:
  void run(api::r2::Change change, api::r2::Params params);

  Engine& m_engine;
  QString m_connection;
  QString m_bucket;
  bool m_hasToken;
  std::optional<R2Public> m_info;
  std::optional<QString> m_error;
  bool m_working = false;
  bool m_loaded = false;
  CallHandle m_load;
};

}  // namespace vfsapp
