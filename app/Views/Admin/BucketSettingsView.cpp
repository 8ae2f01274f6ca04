/*
 * Shows one bucket's settings in a tabbed dialog of fixed size. The model does the loading and
 * holds the state; each change it signals leads to refresh(), which copies that state into the
 * widgets. Showing the dialog starts the load, and the tabs are built only once settings have
 * arrived. Until then a stack shows a spinner page, or a blank page if the load failed, with the
 * error text below.
 */
#include "Views/Admin/BucketSettingsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Views/Admin/AdminParts.h"
#include "Views/Admin/CorsTab.h"
#include "Views/Admin/LifecycleTab.h"
#include "Views/Admin/PolicyTab.h"
#include "Views/Admin/R2PublicAccessTab.h"
#include "Views/Admin/VersioningTab.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {
const QColor kGreen(0x2e, 0x9e, 0x44);
}

BucketSettingsView::BucketSettingsView(Engine& engine, const ConnectionItem& connection,
                                       const QString& bucket, QWidget* parent)
    : QDialog(parent), m_model(new BucketSettingsModel(engine, connection, bucket, this)) {
  setWindowTitle(bucket);
  setFixedSize(720, 600);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  auto* names = new QVBoxLayout;
  names->setSpacing(Style::kSpacingTight);
  auto* title = plainText(Style::titleLabel(bucket, this));
  names->addWidget(title);
  m_subtitle = plainText(Style::captionLabel(QString(), this));
  names->addWidget(m_subtitle);
  header->addLayout(names);
  header->addStretch(1);
  m_working = AdminParts::spinner(this);
  header->addWidget(m_working);
  column->addLayout(header);

  m_content = new QStackedWidget(this);
  m_loadingPage = new QWidget(m_content);
  auto* loading = new QVBoxLayout(m_loadingPage);
  loading->addWidget(AdminParts::spinner(m_loadingPage), 0, Qt::AlignCenter);
  m_content->addWidget(m_loadingPage);
  // The order matters: refresh() picks the loading page as index 0 and this blank one as index 1.
  // The tabs' page is added later, behind them.
  m_content->addWidget(new QWidget(m_content));  // a failed load: nothing
  column->addWidget(m_content, 1);

  auto* message = new QHBoxLayout;
  message->setContentsMargins(Style::kMargin, Style::kSpacing, Style::kMargin, 0);
  m_error = ErrorText::label(this);
  message->addWidget(m_error, 1);
  // The saved message shares its row with the error; refresh() never shows both.
  m_saved = new QWidget(this);
  auto* saved = new QHBoxLayout(m_saved);
  saved->setContentsMargins(0, 0, 0, 0);
  auto* check = new QLabel(m_saved);
  check->setPixmap(Glyphs::icon(QStringLiteral("checkmark.circle.fill"), kGreen).pixmap(16, 16));
  saved->addWidget(check);
  m_savedText = new QLabel(m_saved);
  saved->addWidget(m_savedText, 1);
  message->addWidget(m_saved, 1);
  column->addLayout(message);

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  m_reload = new QPushButton(QStringLiteral("Reload"), this);
  // Dialog buttons are auto-default unless told otherwise, and Enter in a field could then press
  // Reload.
  m_reload->setAutoDefault(false);
  footer->addWidget(m_reload);
  footer->addStretch(1);
  m_done = new QPushButton(QStringLiteral("Done"), this);
  m_done->setAutoDefault(false);
  footer->addWidget(m_done);
  column->addLayout(footer);
  connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_reload, &QPushButton::clicked, m_model, &BucketSettingsModel::reload);

  connect(m_model, &BucketSettingsModel::changed, this, &BucketSettingsView::refresh);
  // Fills the widgets once from the model's initial state, before any change is signalled.
  refresh();
}

// The load starts here rather than in the constructor, and the call is repeated each time the
// dialog is shown.
void BucketSettingsView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_model->load();
}

// Reports the header's spinner, not the one on the loading page.
bool BucketSettingsView::showsSpinner() const { return m_working->isVisibleTo(this); }

// Needs loaded settings and runs once, since refresh() calls it only while there are no tabs. All
// tabs but Public Access work on the shared model, so they need it to outlive them; as a child of
// the dialog it does.
void BucketSettingsView::buildTabs() {
  m_tabs = new QTabWidget(m_content);
  m_tabs->addTab(new CorsTab(*m_model, m_tabs), QStringLiteral("CORS"));
  m_tabs->addTab(new LifecycleTab(*m_model, m_tabs), QStringLiteral("Lifecycle"));
  m_tabs->addTab(new PolicyTab(*m_model, m_tabs), QStringLiteral("Policy"));
  m_tabs->addTab(new VersioningTab(*m_model, m_tabs), QStringLiteral("Versioning"));
  // This tab exists only for buckets where the model offers it. It gets the engine and the
  // bucket's details instead of the model.
  if (m_model->showsPublicAccess()) {
    auto* publicAccess = new R2PublicAccessTab(m_model->engine(), m_model->connection().id,
                                               m_model->bucket(), m_model->hasToken(), m_tabs);
    publicAccess->setObjectName(QStringLiteral("public"));
    m_tabs->addTab(publicAccess, QStringLiteral("Public Access"));
  }
  auto* page = new QWidget(m_content);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(Style::kSpacingLoose, 0, Style::kSpacingLoose, 0);
  layout->addWidget(m_tabs);
  m_content->addWidget(page);
  // Adding a page doesn't bring it to the front, so the stack is switched from the spinner to the
  // tabs here.
  m_content->setCurrentWidget(page);
}

// Safe to repeat, as it derives every widget's state from the model and keeps none of its own
// apart from the tabs.
void BucketSettingsView::refresh() {
  m_subtitle->setText(m_model->subtitle());
  m_working->setVisible(m_model->working());
  if (m_model->settings() && !m_tabs) buildTabs();
  // The stack is switched back only while there are no settings. If an error comes when settings
  // are present, the tabs stay in view and the error appears below them.
  if (!m_model->settings()) m_content->setCurrentIndex(m_model->error() ? 1 : 0);
  m_error->setText(m_model->error().value_or(QString()));
  m_error->setVisible(m_model->error().has_value());
  m_savedText->setText(m_model->saved().value_or(QString()));
  // An error takes precedence: the saved message shows only when there is one and no error.
  m_saved->setVisible(!m_model->error() && m_model->saved());
  m_reload->setEnabled(m_model->canReload());
}

}  // namespace vfsapp
