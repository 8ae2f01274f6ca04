/*
 * Shows one connection's storage administration as a dialog whose content area moves from a
 * spinner to either an error page or the pane of the chosen tab. Showing the dialog starts the
 * model's load, and the model's changed signal drives refresh(), which copies labels and tab state
 * from the model and calls showPane() once admin() has a value. Tab clicks only tell the model, so
 * the picker and the pane follow the model's answer. At most one pane exists at a time.
 */
#include "Views/Admin/StorageAdminView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Looks/LookIcon.h"
#include "Views/Admin/AdminParts.h"
#include "Views/Admin/BucketsPane.h"
#include "Views/Admin/KeysPane.h"
#include "Views/Sidebar/LookIconPainter.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

StorageAdminView::StorageAdminView(Engine& engine, const ConnectionItem& connection,
                                   std::function<void(const QString&)> open, QWidget* parent)
    : QDialog(parent),
      m_model(new StorageAdminModel(engine, connection, this)),
      m_open(std::move(open)) {
  setWindowTitle(m_model->title());
  setFixedSize(860, 600);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  auto* icon = new QLabel(this);
  icon->setPixmap(lookPixmap(LookIcon{connection.symbol(), 20},
                             palette().color(QPalette::Highlight), devicePixelRatioF()));
  header->addWidget(icon);
  auto* names = new QVBoxLayout;
  names->setSpacing(Style::kSpacingTight);
  auto* title = plainText(Style::titleLabel(m_model->title(), this));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  names->addWidget(title);
  m_subtitle = Style::captionLabel(QString(), this);
  names->addWidget(m_subtitle);
  header->addLayout(names);
  header->addStretch(1);
  // The tab picker: two checkable buttons side by side, 220 wide.
  auto* picker = new QWidget(this);
  picker->setFixedWidth(220);
  auto* segments = new QHBoxLayout(picker);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  m_bucketsTab = new QPushButton(QStringLiteral("Buckets"), picker);
  m_keysTab = new QPushButton(picker);
  // A button group is exclusive by default, so checking one tab unchecks the other.
  auto* group = new QButtonGroup(picker);
  for (QPushButton* b : {m_bucketsTab, m_keysTab}) {
    b->setCheckable(true);
    b->setAutoDefault(false);
    group->addButton(b);
    segments->addWidget(b, 1);
  }
  m_bucketsTab->setChecked(true);
  header->addWidget(picker);
  column->addLayout(header);
  column->addWidget(Style::divider(this));

  m_content = new QStackedWidget(this);
  m_loading = new QWidget(m_content);
  auto* loading = new QVBoxLayout(m_loading);
  loading->addWidget(AdminParts::spinner(m_loading), 0, Qt::AlignCenter);
  m_content->addWidget(m_loading);
  column->addWidget(m_content, 1);

  column->addWidget(Style::divider(this));
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(Style::kSpacingLoose, Style::kSpacingLoose, Style::kSpacingLoose,
                             Style::kSpacingLoose);
  footer->addStretch(1);
  m_done = new QPushButton(QStringLiteral("Done"), this);
  // In a QDialog push buttons are auto-default, which would let Return press this one; the tab
  // buttons switch it off for the same reason.
  m_done->setAutoDefault(false);
  footer->addWidget(m_done);
  column->addLayout(footer);

  // reject() is also what QDialog runs for Escape, so both ways out end the same.
  connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_bucketsTab, &QPushButton::clicked, this,
          [this] { m_model->setTab(StorageAdminModel::Tab::Buckets); });
  connect(m_keysTab, &QPushButton::clicked, this,
          [this] { m_model->setTab(StorageAdminModel::Tab::Keys); });
  connect(m_model, &StorageAdminModel::changed, this, &StorageAdminView::refresh);
  refresh();
}

// The load starts here and not in the constructor, so a sheet that is built but not shown asks for
// nothing.
void StorageAdminView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_model->load();
}

// Goes by the page on screen first: m_failed stays allocated once built, so its mere existence
// doesn't mean the error shows.
QString StorageAdminView::content() const {
  if (m_content->currentWidget() == m_loading) return QStringLiteral("loading");
  if (m_failed && m_content->currentWidget() == m_failed) return QStringLiteral("error");
  return m_buckets ? QStringLiteral("buckets") : QStringLiteral("keys");
}

void StorageAdminView::refresh() {
  m_subtitle->setText(m_model->subtitle());
  m_keysTab->setText(m_model->keysTabLabel());
  const bool buckets = m_model->tab() == StorageAdminModel::Tab::Buckets;
  m_bucketsTab->setChecked(buckets);
  // An exclusive group ignores the unchecking of its checked button, so on a change to Keys it is
  // this call that clears Buckets. setChecked() doesn't emit clicked, so nothing loops back into
  // setTab().
  m_keysTab->setChecked(!buckets);
  // A loaded admin() wins over an error. Without one, the error page is built a single time,
  // however often changed arrives.
  if (m_model->admin()) {
    showPane();
  } else if (m_model->error() && !m_failed) {
    m_failed = AdminParts::emptyState(QStringLiteral("exclamationmark.triangle"),
                                      QStringLiteral("Can't manage this connection"),
                                      *m_model->error(), m_content);
    m_content->addWidget(m_failed);
    m_content->setCurrentWidget(m_failed);
  }
}

// The pane of the chosen tab; a pane that leaves loses its state, one that comes back starts
// afresh.
void StorageAdminView::showPane() {
  const bool buckets = m_model->tab() == StorageAdminModel::Tab::Buckets;
  // refresh() comes through here on every model change, and without this return each one would
  // throw away the pane and its state. With the keys pane up, m_buckets is null: tab Keys gives
  // false == false and returns, tab Buckets goes on to swap.
  if (m_pane && (m_buckets != nullptr) == buckets) return;
  if (m_pane) {
    m_content->removeWidget(m_pane);
    // Deletion waits for the event loop, but the pointers are cleared at once, so bucketsPane()
    // and keysPane() don't hand out a pane that is on its way out.
    m_pane->deleteLater();
    m_pane = nullptr;
    m_buckets = nullptr;
    m_keys = nullptr;
  }
  if (buckets) {
    // The callback is stored in the pane, and the guarded pointer turns a call after the dialog's
    // end into a no-op.
    QPointer<StorageAdminView> self(this);
    m_buckets = new BucketsPane(
        m_model->engine(), m_model->connection(), *m_model->admin(),
        [self](const QString& bucket) {
          if (!self) return;
          // Set before accept(), whose signals can lead a listener to ask openedBucket() straight
          // away.
          self->m_openedBucket = true;
          self->accept();
          if (self->m_open) self->m_open(bucket);
        },
        m_content);
    m_pane = m_buckets;
  } else {
    m_keys = new KeysPane(m_model->engine(), m_model->connection(), *m_model->admin(), m_content);
    m_pane = m_keys;
  }
  m_content->addWidget(m_pane);
  m_content->setCurrentWidget(m_pane);
}

}  // namespace vfsapp
