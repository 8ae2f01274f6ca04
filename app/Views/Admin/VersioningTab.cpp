/*
 * Mirrors a bucket's versioning state from the settings model and sends the two possible changes
 * back to it. The buttons call setVersioning() and touch no widget themselves; the model's changed
 * signal then runs refresh(), which reads the error, the status text and both enabled states anew.
 * The tab keeps no copy of the state, so the model alone decides what shows.
 */
#include "Views/Admin/VersioningTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Admin/BucketSettingsModel.h"
#include "Views/Admin/AdminParts.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

// The model is held by reference and used by the click handlers, so it must outlive the tab.
VersioningTab::VersioningTab(BucketSettingsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Style::kSpacing, Style::kSpacing, Style::kSpacing, Style::kSpacing);
  column->setSpacing(Style::kSpacingLoose);
  m_errorLine = AdminParts::infoLine(this, &m_errorText);
  column->addWidget(m_errorLine);

  auto* status = new QHBoxLayout;
  status->addWidget(new QLabel(QStringLiteral("Status"), this));
  // Starts empty; the refresh() at the end of the constructor fills it.
  m_status = plainLabel(QString(), this);  // the status as the service states it
  m_status->setAccessibleName(QStringLiteral("Status"));
  QFont bold = m_status->font();
  bold.setBold(true);
  m_status->setFont(bold);
  status->addWidget(m_status);
  status->addStretch(1);
  column->addLayout(status);

  column->addWidget(Style::secondaryLabel(
      QStringLiteral("With versioning on, overwritten and deleted objects keep their old "
                     "versions. S3 can suspend versioning but never turn it fully off; existing "
                     "versions stay until a lifecycle rule removes them."),
      this));

  auto* row = new QHBoxLayout;
  m_enable = new QPushButton(QStringLiteral("Enable Versioning"), this);
  m_suspend = new QPushButton(QStringLiteral("Suspend Versioning"), this);
  row->addWidget(m_enable);
  row->addWidget(m_suspend);
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);

  connect(m_enable, &QPushButton::clicked, this, [this] { m_model.setVersioning(true); });
  connect(m_suspend, &QPushButton::clicked, this, [this] { m_model.setVersioning(false); });
  connect(&m_model, &BucketSettingsModel::changed, this, &VersioningTab::refresh);
  // Fills the widgets with what the model already holds, as no changed signal need follow the
  // tab's construction.
  refresh();
}

void VersioningTab::refresh() {
  const std::optional<QString> error = m_model.partError(BucketSettingsModel::Part::Versioning);
  m_errorText->setText(error.value_or(QString()));
  // The line is hidden when there is no error, so its emptied text takes no room in the column.
  m_errorLine->setVisible(error.has_value());
  m_status->setText(m_model.versioningText());
  // The two conditions are asked separately and not derived from each other, so the model can
  // disable both buttons at once.
  m_enable->setEnabled(m_model.canEnableVersioning());
  m_suspend->setEnabled(m_model.canSuspendVersioning());
}

}  // namespace vfsapp
