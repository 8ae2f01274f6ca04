// The Public Access tab of an R2 bucket's settings sheet over an R2PublicModel: the managed
// r2.dev switch and address, the custom domains with their status lines, switches, copy and
// disconnect buttons, "Connect Domain…" with its prompt, and the last failure under the form.
// Without a Cloudflare API token only what the connection needs. The bucket's public access is
// read each time the tab comes on screen.
#pragma once

#include <QWidget>

#include "Admin/R2PublicModel.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace vfsapp {

class R2PublicAccessTab : public QWidget {
  Q_OBJECT

 public:
  R2PublicAccessTab(Engine& engine, const QString& connection, const QString& bucket, bool hasToken,
                    QWidget* parent = nullptr);

  R2PublicModel& model() const { return *m_model; }
  // The form's parts, while the form shows (nullptr otherwise).
  QCheckBox* managedSwitch() const { return m_managed; }
  QLabel* addressLabel() const { return m_address; }
  QPushButton* connectButton() const { return m_connect; }
  QLabel* errorLabel() const { return m_error; }
  // The switch, copy and disconnect buttons of a custom domain's row.
  QCheckBox* domainSwitch(const QString& domain) const;
  QWidget* disconnectButton(const QString& domain) const;
  QLabel* statusLabel(const QString& domain) const;

 Q_SIGNALS:
  // The connect prompt or the disconnect confirmation came on screen (tests).
  void sheetShown(QWidget* sheet);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  QWidget* buildForm(const R2Public& info);
  QWidget* domainRow(const R2Domain& domain, QWidget* parent);
  void promptConnect();
  void confirmDisconnect(const QString& domain);

  R2PublicModel* m_model;
  QStackedWidget* m_pages;
  QWidget* m_tokenPage;
  QWidget* m_loadingPage;
  QWidget* m_errorPage = nullptr;
  QLabel* m_errorText = nullptr;
  QWidget* m_form = nullptr;
  QCheckBox* m_managed = nullptr;
  QLabel* m_address = nullptr;
  QPushButton* m_connect = nullptr;
  QLabel* m_error = nullptr;
};

}  // namespace vfsapp
