/*
 * Shows the runs of one job in a read-only table inside a fixed-size dialog. Rows come from
 * HistoryModel and pass through JobsLookProxy, which turns their roles into icons, colours and
 * fonts, on the way to the table. The constructor builds everything first and asks for the runs
 * last, so the sheet can appear before they arrive; loaded() reports the model's state.
 */
#include "Views/Jobs/HistorySheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "Jobs/HistoryModel.h"
#include "Views/Jobs/JobsTableParts.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

HistorySheet::HistorySheet(Engine& engine, const Job& job, QWidget* parent)
    : QDialog(parent), m_model(new HistoryModel(this)) {
  setWindowTitle(QStringLiteral("History"));
  setFixedSize(680, 420);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* title = plainLabel(QStringLiteral("History: ") + job.name, this);
  title->setFont(Style::title(title->font()));
  title->setContentsMargins(16, 16, 16, 16);
  title->setAlignment(Qt::AlignHCenter);
  outer->addWidget(title);

  m_table = new QTableView(this);
  m_table->setAccessibleName(QStringLiteral("Runs"));
  auto* proxy = new JobsLookProxy(this);
  proxy->setSourceModel(m_model);
  m_table->setModel(proxy);
  m_table->setSelectionMode(QAbstractItemView::NoSelection);
  // Rows stay in the order the model gives them, since neither the user nor the view can re-sort.
  m_table->setSortingEnabled(false);
  m_table->setShowGrid(false);
  m_table->setWordWrap(false);
  m_table->verticalHeader()->hide();
  m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
  QHeaderView* header = m_table->horizontalHeader();
  header->setSectionResizeMode(HistoryModel::StartedColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(HistoryModel::ResultColumn, QHeaderView::Stretch);
  // The fixed columns take 70 + 90 + 80 = 240 of the 680 pixels, so Started and Result share about
  // 440, less any frame and scroll bar.
  for (auto [column, width] : {std::pair{int(HistoryModel::TriggerColumn), 70},
                               {int(HistoryModel::FilesColumn), 90},
                               {int(HistoryModel::BytesColumn), 80}}) {
    header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->resizeSection(column, width);
  }
  outer->addWidget(m_table, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(16, 16, 16, 16);
  bottom->addStretch(1);
  m_close = new QPushButton(QStringLiteral("Close"), this);
  m_close->setDefault(true);
  bottom->addWidget(m_close);
  outer->addLayout(bottom);
  connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

  // Comes after the proxy and view are attached, so whatever the model announces reaches the
  // table.
  m_model->load(engine, job.id);
}

bool HistorySheet::loaded() const { return m_model->isLoaded(); }

}  // namespace vfsapp
