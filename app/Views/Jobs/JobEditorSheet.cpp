/*
 * Builds the form for one job and ties each input to JobEditorModel, which holds the edited
 * values. User input goes into the model through its setters, and the model's changed signal runs
 * showModel, which updates the pickers, the schedule rows, the error and the save button. The text
 * fields, the checkbox and the time are filled once, in the constructor, and are not rewritten by
 * showModel, so typing is not disturbed. Saving is asynchronous: the sheet accepts itself only
 * from the callback given to the model's save.
 */
#include "Views/Jobs/JobEditorSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "Stores/ConnectionsStore.h"
#include "Stores/JobsService.h"
#include "Jobs/JobEditorModel.h"
#include "Jobs/JobTexts.h"
#include "Views/Jobs/LocationField.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {
namespace {

// Section headings span both form columns, because they are added as rows of their own without a
// field.
QLabel* header(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// A pattern field that grows from two to five lines.
QPlainTextEdit* patterns(const QString& name, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setAccessibleName(name);
  // Tab moves on to the next field; by default it would insert a tab character into a pattern.
  edit->setTabChangesFocus(true);
  const int line = edit->fontMetrics().lineSpacing();
  edit->setFixedHeight(2 * line + 14);
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, line] {
    // Blocks are the paragraphs between line breaks, so a long wrapped pattern still counts once
    // and an empty field counts as one, raised to two. With a 16-pixel line, three patterns give 3
    // * 16 + 14 = 62 pixels, and seven are held at 5 * 16 + 14 = 94, after which the field
    // scrolls.
    const int lines = std::clamp(int(edit->document()->blockCount()), 2, 5);
    edit->setFixedHeight(lines * line + 14);
  });
  return edit;
}

}  // namespace

// The order matters here: inputs get their starting values before most of them are connected to
// the model, so filling the form does not count as editing it. The jobs service is kept by
// reference and used on save, so it must outlive the sheet.
JobEditorSheet::JobEditorSheet(ConnectionsStore& connections, JobsService& jobs, const Job& job,
                               QWidget* parent)
    : QDialog(parent), m_jobs(jobs), m_model(new JobEditorModel(job, this)) {
  setWindowTitle(m_model->isNew() ? QStringLiteral("New Job") : QStringLiteral("Edit Job"));
  setFixedSize(560, 680);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* scroll = new QScrollArea(this);
  // Lets the body follow the viewport's width, so the fields fill the sheet and only the height
  // has to scroll.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* form = new QFormLayout(body);
  form->setContentsMargins(20, 16, 20, 16);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setVerticalSpacing(8);

  // 1. Name and mode.
  m_name = new QLineEdit(m_model->job().name, body);
  m_name->setAccessibleName(QStringLiteral("Name"));
  form->addRow(QStringLiteral("Name"), m_name);
  m_mode = new QComboBox(body);
  m_mode->setAccessibleName(QStringLiteral("Mode"));
  // Each item shows a label and carries the model's value as its data. The handlers below read
  // that data and showModel searches by it, so labels can change without affecting what is stored.
  for (const auto& c : JobTexts::modes()) m_mode->addItem(c.label, c.value);
  form->addRow(QStringLiteral("Mode"), m_mode);
  m_syncWarning = new QLabel(body);
  {
    const QColor orange = JobTexts::orange();
    m_syncWarning->setText(
        QStringLiteral("Sync deletes files in the destination that aren't in the source. "
                       "Preview before running."));
    m_syncWarning->setWordWrap(true);
    QFont font = m_syncWarning->font();
    font.setPointSizeF(font.pointSizeF() * 0.88);
    m_syncWarning->setFont(font);
    m_syncWarning->setStyleSheet(QStringLiteral("color: %1;").arg(orange.name()));
    // Icon and text share one container, so hiding the row removes both from the form. The label
    // itself is never hidden on its own.
    auto* row = new QWidget(body);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setPixmap(
        Glyphs::icon(QStringLiteral("exclamationmark.triangle"), orange).pixmap(14, 14));
    h->addWidget(icon, 0, Qt::AlignTop);
    h->addWidget(m_syncWarning, 1);
    form->addRow(row);
    // The row is the connection's context object, so the connection ends if the row is destroyed
    // first.
    connect(m_model, &JobEditorModel::changed, row,
            [this, row] { row->setVisible(m_model->syncWarning()); });
    // The signal only reports later changes, so the starting state has to be applied by hand.
    row->setVisible(m_model->syncWarning());
  }

  // 2, 3. From and To.
  form->addRow(header(QStringLiteral("From"), body));
  m_source = new LocationField(connections, m_model->job().source, QStringLiteral("From"), body);
  form->addRow(m_source);
  form->addRow(header(QStringLiteral("To"), body));
  m_destination =
      new LocationField(connections, m_model->job().destination, QStringLiteral("To"), body);
  form->addRow(m_destination);

  // 4. Filters.
  form->addRow(header(QStringLiteral("Filters"), body));
  // Each pattern field under its own label, so two filled fields can be told apart.
  for (auto [field, name] :
       {std::pair{&m_include, QStringLiteral("Include (one pattern per line)")},
        std::pair{&m_exclude, QStringLiteral("Exclude (one pattern per line)")}}) {
    *field = patterns(name, body);
    auto* label = new QLabel(name, body);
    label->setBuddy(*field);
    form->addRow(label);
    form->addRow(*field);
  }
  // Setting the text fires textChanged, which already resizes the field to fit the saved patterns
  // but is not yet connected to the model.
  m_include->setPlainText(m_model->include());
  m_exclude->setPlainText(m_model->exclude());
  m_checksum = new QCheckBox(QStringLiteral("Compare by checksum, not size and date"), body);
  m_checksum->setChecked(m_model->checksum());
  form->addRow(m_checksum);
  form->addRow(Style::captionLabel(
      QStringLiteral("rclone filter patterns, such as *.jpg, /logs/** or node_modules/**."), body));

  // 5. Schedule.
  form->addRow(header(QStringLiteral("Schedule"), body));
  m_run = new QComboBox(body);
  m_run->setAccessibleName(QStringLiteral("Run"));
  for (const auto& c : JobTexts::scheduleKinds()) m_run->addItem(c.label, c.value);
  form->addRow(QStringLiteral("Run"), m_run);
  m_every = new QComboBox(body);
  m_every->setAccessibleName(QStringLiteral("Every"));
  // Kept as a member, unlike the labels of the rows that stay, because showModel hides it together
  // with its picker.
  m_everyLabel = new QLabel(QStringLiteral("Every"), body);
  form->addRow(m_everyLabel, m_every);
  m_time = new QTimeEdit(body);
  m_time->setDisplayFormat(QStringLiteral("HH:mm"));
  m_time->setAccessibleName(QStringLiteral("Time"));
  m_timeLabel = new QLabel(QStringLiteral("Time"), body);
  form->addRow(m_timeLabel, m_time);

  // 6. The last failure.
  m_error = new QLabel(body);
  m_error->setWordWrap(true);
  // An error message may contain angle brackets; as plain text it is shown literally instead of
  // being read as markup.
  m_error->setTextFormat(Qt::PlainText);
  m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_error->setStyleSheet(QStringLiteral("color: #d70015;"));
  form->addRow(m_error);

  scroll->setWidget(body);
  outer->addWidget(scroll, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  outer->addWidget(line);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(16, 16, 16, 16);
  bottom->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // A focused auto-default button takes over Return in a dialog. With this off, Return still means
  // save while Cancel has the focus.
  m_cancel->setAutoDefault(false);
  m_save = new QPushButton(m_model->saveTitle(), this);
  m_save->setDefault(true);
  bottom->addWidget(m_cancel);
  bottom->addWidget(m_save);
  outer->addLayout(bottom);

  // Widgets write into the model; the model's state comes back through showModel.
  connect(m_name, &QLineEdit::textEdited, m_model, &JobEditorModel::setName);
  // activated reports a choice by the user, not setCurrentIndex. showModel can therefore move the
  // selection without calling the setter again, which would otherwise loop through changed.
  connect(m_mode, &QComboBox::activated, this,
          [this](int i) { m_model->setMode(m_mode->itemData(i).toString()); });
  connect(m_source, &LocationField::locationChanged, m_model, &JobEditorModel::setSource);
  connect(m_destination, &LocationField::locationChanged, m_model, &JobEditorModel::setDestination);
  // textChanged also fires for changes made by code, which is why this connection comes after the
  // saved patterns are filled in.
  connect(m_include, &QPlainTextEdit::textChanged, this,
          [this] { m_model->setInclude(m_include->toPlainText()); });
  connect(m_exclude, &QPlainTextEdit::textChanged, this,
          [this] { m_model->setExclude(m_exclude->toPlainText()); });
  connect(m_checksum, &QCheckBox::clicked, m_model, &JobEditorModel::setChecksum);
  connect(m_run, &QComboBox::activated, this,
          [this](int i) { m_model->setScheduleKind(m_run->itemData(i).toString()); });
  connect(m_every, &QComboBox::activated, this,
          [this](int i) { m_model->setEvery(m_every->itemData(i).toLongLong()); });
  connect(m_time, &QTimeEdit::timeChanged, m_model, &JobEditorModel::setDailyAt);
  connect(m_model, &JobEditorModel::changed, this, &JobEditorSheet::showModel);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The sheet stays open until the callback runs, and it can be cancelled and deleted meanwhile.
  // The QPointer is then null and the callback does nothing, where a captured this would dangle.
  connect(m_save, &QPushButton::clicked, this, [this] {
    QPointer<JobEditorSheet> self(this);
    m_model->save(m_jobs, [self] {
      if (self) self->accept();
    });
  });
  // Set after the connection above, so a time that differs from the widget's current one also
  // passes through setDailyAt, with the value just read from the model.
  m_time->setTime(m_model->dailyAt());
  showModel();
}

// Rebuilds the interval picker and selects the model's interval.
void JobEditorSheet::fillEvery() {
  // The seven choices, and a saved interval off the list as one more item.
  const qint64 every = m_model->every();
  m_every->clear();
  bool listed = false;
  for (int minutes : JobTexts::intervals()) {
    // Stored as qint64, the type of the model's interval, so findData below and toLongLong
    // elsewhere compare like with like.
    m_every->addItem(JobTexts::intervalLabel(minutes), qint64(minutes));
    listed = listed || minutes == every;
  }
  // If the list had no 45, for example, a job saved with 45 would get its own item at the end.
  // Without it findData would return -1 and the picker would look empty.
  if (!listed) m_every->addItem(JobTexts::intervalLabel(every), every);
  m_every->setCurrentIndex(m_every->findData(every));
}

// Brings the widgets in line with the model after every change and once at construction. It may
// run inside a picker's own handler, so it only sets selections, visibility and text, none of
// which call the model's setters. A value that no item carries gives index -1, which leaves that
// picker with nothing selected.
void JobEditorSheet::showModel() {
  m_mode->setCurrentIndex(m_mode->findData(m_model->job().mode));
  m_run->setCurrentIndex(m_run->findData(m_model->scheduleKind()));
  // Refills only when the picker disagrees with the model, so choosing a listed interval keeps the
  // items, including one that was off the list. The count matters on the first call: an empty
  // picker reads as 0, which would match an interval of 0 and leave it unfilled.
  if (m_every->currentData().toLongLong() != m_model->every() || m_every->count() == 0) fillEvery();
  const bool every = m_model->scheduleKind() == QLatin1String("every");
  const bool daily = m_model->scheduleKind() == QLatin1String("daily");
  // Label and field are switched together; for a kind other than every or daily both rows are
  // hidden.
  m_everyLabel->setVisible(every);
  m_every->setVisible(every);
  m_timeLabel->setVisible(daily);
  m_time->setVisible(daily);
  m_error->setText(m_model->error().value_or(QString()));
  m_error->setVisible(m_model->error().has_value());
  m_save->setEnabled(m_model->canSave());
}

}  // namespace vfsapp
