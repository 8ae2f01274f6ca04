// The buckets pane of the Garage administration sheet: the cluster's buckets in name order (a
// ListModel, so a reload keeps the list's selection), its keys for the access picker, the
// selected bucket's information with the quota and website fields, and every change a bucket's
// form makes (names, key access, quotas, website, clean-up, deletion). One error text for the pane.
//
// The form works on the bucket it shows: its changes are sent only while the shown information is
// the selected bucket's (formEnabled()); while a newly selected bucket loads, or after its load
// failed, nothing is sent. A reply for a bucket that is no longer selected is dropped.
//
// Loads are tied to the model. Changes run to their end after the pane went (their replies then
// touch nothing). After each change the model reloads what it touched from Garage. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Garage/GarageListDetailModel.h"

namespace vfsapp::garage {

class GarageBucketsModel : public GarageListDetail<GBucketSummary, GBucketInfo> {
  Q_OBJECT

 public:
  explicit GarageBucketsModel(GarageAPI admin, QObject* parent = nullptr);

  // load(): ListBuckets (sorted), then ListKeys for the access picker.
  const QList<GBucketSummary>& buckets() const { return m_list->records(); }
  const QList<GKeySummary>& keys() const { return m_keys; }
  // "<n> buckets".
  QString countText() const override;

  // The summary of the bucket the form shows (info's bucket in the list); none: no form.
  std::optional<GBucketSummary> shown() const;
  // The shown bucket is the selected one, loaded: its form may send changes.
  bool formEnabled() const;

  // ---- the form's fields (texts as typed) ----
  const QString& maxSizeGB() const { return m_maxSizeGB; }
  const QString& maxObjects() const { return m_maxObjects; }
  const QString& index() const { return m_index; }
  const QString& errorDoc() const { return m_errorDoc; }
  void setMaxSizeGB(const QString& text) { m_maxSizeGB = text; }
  void setMaxObjects(const QString& text) { m_maxObjects = text; }
  void setIndex(const QString& text) { m_index = text; }
  void setErrorDoc(const QString& text) { m_errorDoc = text; }

  // ---- changes ----
  // CreateBucket with the trimmed name (a blank name sends nothing); reloads and selects it.
  void create(const QString& name);
  // AddBucketAlias or RemoveBucketAlias for the shown bucket; reloads the list and the bucket.
  void alias(const QString& name, bool add);
  // DeleteBucket; clears the selection and reloads (the first bucket is selected).
  void remove(const QString& bucketId);
  // AllowBucketKey or DenyBucketKey of a key on the shown bucket.
  void setPerms(const QString& keyId, const GPerms& flags, bool allow);
  // One permission check box switched: only that flag is sent.
  void togglePerm(const QString& keyId, int flag, bool on);
  // UpdateBucket with both quota fields; a field that doesn't read is a local error and nothing
  // goes out. Like setWebsite, it first reads the bucket again: when Garage's quotas are no
  // longer the ones loaded (another tool changed them), nothing is written and the error says
  // "The bucket's quotas changed since you opened it. Reload to see the new settings."
  void saveQuotas();
  // UpdateBucket with website access on (with the document fields) or off; refused the same way
  // when the bucket's website settings changed since they were loaded.
  void setWebsite(bool enabled);
  // CleanupIncompleteUploads of uploads older than a day.
  void cleanup();

  // What saveQuotas would send: the two limits, or the local error text.
  struct Quotas {
    std::optional<qint64> maxSize;
    std::optional<qint64> maxObjects;
    QString error;  // empty: both fields read
  };
  Quotas readQuotas() const;
  // The size field as bytes: a decimal text ("8.2", "1e3", "-1.5") read exactly from its digits,
  // times 10^9 and rounded toward zero (8.2 is 8,200,000,000 bytes); a hexadecimal floating-point
  // text read as a number. Empty: no limit, no error. A text that doesn't read, or a size that
  // doesn't fit a signed 64-bit count: the error text.
  struct SizeRead {
    std::optional<qint64> bytes;
    QString error;
  };
  static SizeRead readSizeGB(const QString& text);

  // ---- texts and rules of the form ----
  // "%g" of maxSize ÷ 10^9, in the C locale; empty for no limit.
  static QString sizeText(std::optional<qint64> maxSize);
  // A name's minus button: disabled for the only global name when no key has a local name.
  bool canRemoveName() const;
  // The keys of the cluster without a row in the shown bucket, in the cluster's order.
  QList<GKeySummary> keysWithoutAccess() const;
  // "as <names>" for a key with local names of this bucket; empty otherwise.
  static QString localNamesText(const GBucketKey& key);

 private:
  void loadMore(std::function<void(bool ok)> done) override;
  void infoLoaded() override;
  // GetBucketInfo of the shown bucket, then UpdateBucket with `body` only when the part `same`
  // compares is still as loaded; `words` names the part in the refusal.
  void updateUnchanged(const QString& words, bool (*same)(const GBucketInfo&, const GBucketInfo&),
                       Json body);
  static bool sameQuotas(const GBucketInfo& a, const GBucketInfo& b);
  static bool sameWebsite(const GBucketInfo& a, const GBucketInfo& b);

  QList<GKeySummary> m_keys;
  QString m_maxSizeGB;
  QString m_maxObjects;
  QString m_index = QStringLiteral("index.html");
  QString m_errorDoc;
  // The size limit as read, and the text it was shown as: sent back exactly while unchanged.
  std::optional<qint64> m_readMaxSize;
  QString m_readSizeText;
};

}  // namespace vfsapp::garage
