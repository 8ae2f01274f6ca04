/*
 * Shows a window-modal dialog with two faces, a grid of preset cards and the form for the chosen
 * preset. One EditorModel holds the state: clicks change the model, and its signals refill the
 * cards, switch the face and update the buttons. The face depends only on whether the model has a
 * preset, so choosing a card and going back take the same path. Testing and saving are handed to
 * EditorActions, and a save that succeeds accepts the dialog. Closing it emits closed() once.
 */
#include "Views/Editor/ConnectionEditorView.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Editor/EditorActions.h"
#include "Editor/EditorModel.h"
#include "Stores/ConnectionsStore.h"
#include "Views/Editor/EditorForm.h"
#include "Views/Editor/PresetCard.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

// The target is copied into m_target and then moved into the model. Members are initialised in the
// order of their declaration, so m_target must stay declared before m_model, or it would copy a
// moved-from target.
ConnectionEditorView::ConnectionEditorView(const EditorServices& services, EditorTarget target,
                                           QWidget* parent)
    : QDialog(parent),
      m_services(services),
      m_target(target),
      m_model(new EditorModel(std::move(target), this)) {
  setWindowModality(Qt::WindowModal);
  setWindowTitle(m_target.edited() ? tr("Edit Connection") : tr("New Connection"));
  setFixedSize(560, 600);
  setAccessibleName(tr("Connection editor"));

  m_model->setPresets(services.connections.presets());
  // The presets may arrive or change while the dialog is open. The model is the connection's
  // context, so the connection ends with it.
  connect(&services.connections, &ConnectionsStore::presetsChanged, m_model,
          [this] { m_model->setPresets(m_services.connections.presets()); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_faces = new QStackedWidget(this);
  // The order matters: showFace() takes index 0 for the picker and 1 for the form.
  m_faces->addWidget(makePicker());
  m_faces->addWidget(makeFormPage());
  layout->addWidget(m_faces);

  // Connected once the pages exist, because these slots use their widgets. What the model
  // signalled before this point is made up for by the two direct calls below.
  connect(m_model, &EditorModel::cardsChanged, this, &ConnectionEditorView::fillCards);
  connect(m_model, &EditorModel::shapeChanged, this, &ConnectionEditorView::showFace);
  connect(m_model, &EditorModel::statusChanged, this, &ConnectionEditorView::updateButtons);
  connect(m_model, &EditorModel::valuesChanged, this, &ConnectionEditorView::updateButtons);
  fillCards();
  showFace();
}

ConnectionEditorView::~ConnectionEditorView() = default;

QWidget* ConnectionEditorView::makePicker() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* title = new QLabel(tr("New Connection"), page);
  title->setObjectName(QStringLiteral("pickerTitle"));
  QFont f = title->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.45);
  title->setFont(f);
  title->setContentsMargins(20, 20, 20, 0);
  v->addWidget(title);
  auto* subtitle = Style::secondaryLabel(tr("Choose what to connect to."), page);
  subtitle->setContentsMargins(20, 4, 20, 12);
  v->addWidget(subtitle);

  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always shown, so the cards keep their width whether or not they fill more than the visible
  // height.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_cardsHolder = new QWidget(scroll);
  m_cards = new QGridLayout(m_cardsHolder);
  m_cards->setContentsMargins(20, 0, 20, 12);
  m_cards->setHorizontalSpacing(10);
  m_cards->setVerticalSpacing(10);
  m_cards->setColumnStretch(0, 1);
  m_cards->setColumnStretch(1, 1);
  scroll->setWidget(m_cardsHolder);
  v->addWidget(scroll, 1);
  v->addWidget(Style::divider(page));

  auto* bar = new QWidget(page);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(16, 16, 16, 16);
  h->addWidget(
      Style::captionLabel(tr("Remotes in rclone.conf appear in the sidebar automatically."), bar),
      1);
  m_pickerCancel = new QPushButton(tr("Cancel"), bar);
  // Push buttons in a QDialog are auto-default, so Enter could press one that merely has the
  // focus. Turning it off here, and on the form's secondary buttons, prevents that.
  m_pickerCancel->setAutoDefault(false);
  connect(m_pickerCancel, &QPushButton::clicked, this, &QDialog::reject);
  h->addWidget(m_pickerCancel);
  v->addWidget(bar);
  return page;
}

// Empties the grid and builds it again from the model. takeAt() hands over the layout item but not
// its widget, so each is disposed of separately.
void ConnectionEditorView::fillCards() {
  while (QLayoutItem* item = m_cards->takeAt(0)) {
    // The refill may be set off by a click on one of these cards, so the card must outlive its own
    // signal.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const QList<Preset> cards = m_model->cards();
  QWidget* previous = nullptr;
  for (qsizetype i = 0; i < cards.size(); ++i) {
    auto* card = new PresetCard(cards[i], m_cardsHolder);
    // A "custom" preset in last place is named "card:other"; the other cards are named by their
    // preset id.
    card->setObjectName(QStringLiteral("card:") +
                        (i == cards.size() - 1 && cards[i].id == QLatin1String("custom")
                             ? QStringLiteral("other")
                             : cards[i].id));
    // The lambda keeps its own copy of the preset, because the list of cards ends with this
    // function.
    connect(card, &PresetCard::clicked, this,
            [this, preset = cards[i]] { m_model->choose(preset); });
    // Two cards to a row: card 3 goes to row 1, column 1.
    m_cards->addWidget(card, int(i / 2), int(i % 2));
    if (previous) setTabOrder(previous, card);
    previous = card;
  }
  // The first unused row takes the spare height, so the cards stay at the top. Five cards fill
  // rows 0 to 2, and (5 + 1) / 2 = 3.
  m_cards->setRowStretch(int((cards.size() + 1) / 2), 1);
  // New cards would otherwise come after Cancel in the tab order, as they are created later than
  // it.
  if (previous) setTabOrder(previous, m_pickerCancel);
}

QWidget* ConnectionEditorView::makeFormPage() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_form = new EditorForm(m_services.sidebar, m_services.connections, *m_model, scroll);
  scroll->setWidget(m_form);
  v->addWidget(scroll, 1);
  v->addWidget(Style::divider(page));

  auto* bar = new QWidget(page);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(16, 16, 16, 16);
  m_back = new QPushButton(tr("Back"), bar);
  m_back->setAutoDefault(false);
  // Read once, when the page is built, so the model's answer has to hold for as long as the dialog
  // lives.
  m_back->setVisible(m_model->offersBack());
  connect(m_back, &QPushButton::clicked, m_model, &EditorModel::back);
  h->addWidget(m_back);
  m_test = new QPushButton(tr("Test"), bar);
  m_test->setAutoDefault(false);
  connect(m_test, &QPushButton::clicked, this, &ConnectionEditorView::test);
  h->addWidget(m_test);
  m_busy = new QProgressBar(bar);
  // A range of 0 to 0 makes the bar a busy indicator without a percentage.
  m_busy->setRange(0, 0);
  m_busy->setFixedWidth(60);
  m_busy->setMaximumHeight(10);
  m_busy->setTextVisible(false);
  m_busy->setAccessibleName(tr("Working"));
  h->addWidget(m_busy);
  h->addStretch(1);
  auto* cancel = new QPushButton(tr("Cancel"), bar);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  h->addWidget(cancel);
  m_primary = new QPushButton(m_model->primaryLabel(), bar);
  m_primary->setObjectName(QStringLiteral("primary"));
  // Enter in a form field presses this button, as long as it is enabled.
  m_primary->setDefault(true);
  connect(m_primary, &QPushButton::clicked, this, &ConnectionEditorView::save);
  h->addWidget(m_primary);
  v->addWidget(bar);
  return page;
}

void ConnectionEditorView::showFace() {
  const bool form = m_model->preset().has_value();
  // The focus moves only when the face really changes. A change of shape while the form is already
  // shown must not take the cursor out of the field being edited.
  if (m_faces->currentIndex() != (form ? 1 : 0)) {
    m_faces->setCurrentIndex(form ? 1 : 0);
    if (form) {
      if (QWidget* name = m_form->findChild<QWidget*>(QStringLiteral("name"))) name->setFocus();
    } else if (m_cards->count() > 0) {
      m_cards->itemAt(0)->widget()->setFocus();
    }
  }
  updateButtons();
}

void ConnectionEditorView::updateButtons() {
  m_test->setEnabled(!m_model->working());
  m_primary->setEnabled(m_model->canSave());
  m_busy->setVisible(m_model->working());
}

// The model loads when the dialog is shown, not when it is constructed. The first card gets the
// focus only if the picker is showing and no widget in the dialog has it yet.
void ConnectionEditorView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_model->load();
  if (!m_model->preset() && m_cards->count() > 0 && !focusWidget())
    m_cards->itemAt(0)->widget()->setFocus();
}

void ConnectionEditorView::test() {
  // The button is disabled while work is running; this check also covers calls that don't come
  // from the button.
  if (m_model->working()) return;
  EditorActions::test(m_services, m_model);
}

void ConnectionEditorView::save() {
  if (!m_model->canSave()) return;
  // The callback may run after the dialog has been closed and deleted, so it holds a QPointer and
  // does nothing once that is null.
  QPointer<ConnectionEditorView> self(this);
  EditorActions::save(m_services, m_model, [self] {
    if (self) self->accept();
  });
}

// accept(), reject() and the window's close button all end up here, so this one place reports each
// way of closing. The base class runs first, so the dialog is hidden and its result set when
// closed() is emitted; the flag stops a second call from emitting it again.
void ConnectionEditorView::done(int result) {
  QDialog::done(result);
  if (!m_closed) {
    m_closed = true;
    Q_EMIT closed();
  }
}

}  // namespace vfsapp
