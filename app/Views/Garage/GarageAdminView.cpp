/*
 * Builds a fixed-size dialog whose middle shows one of three panes. The constructor lays out the
 * header, tab buttons, empty body and footer, then calls setTab, which fills the body for the
 * first time. From then on a click on a tab button calls setTab again, which deletes the current
 * pane and builds the next. The panes are given the same m_admin, so the dialog holds the API
 * object while the panes do the work.
 */
#include "Views/Garage/GarageAdminView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/PlatformWords.h"
#include "Views/Garage/GarageBucketsPane.h"
#include "Views/Garage/GarageKeysPane.h"
#include "Views/Garage/GarageOverviewPane.h"
#include "Views/Garage/GarageParts.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

GarageAdminView::GarageAdminView(Engine& engine, const ConnectionItem& connection, QWidget* parent)
    : QDialog(parent), m_admin(engine, connection.id) {
  setWindowTitle(QStringLiteral("Garage: ") + connection.name);
  setFixedSize(920, 640);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  auto* mark = new QLabel(this);
  mark->setPixmap(
      Glyphs::icon(QStringLiteral("server.rack"), GarageParts::orange()).pixmap(28, 28));
  header->addWidget(mark);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  auto* title = plainText(Style::headlineLabel(QStringLiteral("Garage: ") + connection.name, this));
  title->setWordWrap(false);
  titles->addWidget(title);
  m_caption = Style::captionLabel(caption(connection.source), this);
  titles->addWidget(m_caption);
  header->addLayout(titles);
  header->addStretch(1);
  m_tabs = new QButtonGroup(this);
  m_tabs->setExclusive(true);
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  // Each pair is the visible label and the tab's value. The value becomes the button's object
  // name, which is what tabButton searches for.
  const std::pair<const char*, const char*> tabs[] = {
      {"Overview", "overview"}, {"Buckets", "buckets"}, {"Keys", "keys"}};
  for (const auto& [text, value] : tabs) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setCheckable(true);
    button->setAutoDefault(false);
    button->setObjectName(QString::fromLatin1(value));
    // Integer division gives 93, so the three buttons take at least 279 pixels together.
    button->setMinimumWidth(280 / 3);
    m_tabs->addButton(button);
    segments->addWidget(button);
    // The value is copied into the lambda as a QString because the loop variables are gone by the
    // time of a click.
    connect(button, &QPushButton::clicked, this,
            [this, tab = QString::fromLatin1(value)] { setTab(tab); });
  }
  header->addLayout(segments);
  column->addLayout(header);
  column->addWidget(Style::divider(this));
  m_body = new QVBoxLayout;
  m_body->setContentsMargins(0, 0, 0, 0);
  column->addLayout(m_body, 1);
  column->addWidget(Style::divider(this));
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(12, 12, 12, 12);
  footer->addStretch(1);
  m_done = new QPushButton(QStringLiteral("Done"), this);
  m_done->setAutoDefault(false);
  footer->addWidget(m_done);
  column->addLayout(footer);
  // "Done" is the sheet's cancel action: Escape closes it too.
  connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
  // This comes last because setTab uses m_tabs and m_body. m_pane is still null here, so the early
  // return isn't taken.
  setTab(QStringLiteral("buckets"));
}

QString GarageAdminView::caption(const QString& source) {
  if (source == QLatin1String("vantrel"))
    return QStringLiteral("Run by Vantrel ") + PlatformWords::word("on this Mac");
  if (source == QLatin1String("dodezazav"))
    return QStringLiteral("Run by DodezazAV ") + PlatformWords::word("on this Mac") +
           QStringLiteral(", managed through vantreldb");
  return QStringLiteral("Admin API");
}

QAbstractButton* GarageAdminView::tabButton(const QString& tab) const {
  for (QAbstractButton* b : m_tabs->buttons())
    if (b->objectName() == tab) return b;
  return nullptr;
}

void GarageAdminView::setTab(const QString& tab) {
  // Choosing the current tab again keeps its pane and state. Without the m_pane test, a tab name
  // that matches m_tab would leave the body empty when no pane exists.
  if (m_pane && tab == m_tab) return;
  m_tab = tab;
  // setChecked emits toggled but not clicked, so this doesn't call setTab again. The exclusive
  // group unchecks the previous button.
  if (QAbstractButton* button = tabButton(tab)) button->setChecked(true);
  if (m_pane) {
    m_pane->hide();
    delete m_pane;  // its loads are cancelled; its changes finish without it
  }
  if (tab == QLatin1String("overview"))
    m_pane = new GarageOverviewPane(m_admin, this);
  else if (tab == QLatin1String("keys"))
    m_pane = new GarageKeysPane(m_admin, this);
  else
    m_pane = new GarageBucketsPane(m_admin, this);
  m_body->addWidget(m_pane);
}

}  // namespace vfsapp
