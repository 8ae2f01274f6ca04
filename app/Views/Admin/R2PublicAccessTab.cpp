/*
 * Shows and changes how an R2 bucket is reachable by the public: through the managed address and
 * through custom domains. R2PublicModel names the page to show, and refresh() switches a stack
 * between the token note, a spinner, an error and the form. The form is built anew on each refresh
 * that shows it, so its widgets hold no state of their own and pointers to them last only until
 * the next one. Clicks ask the model for a change, and the result becomes visible through its
 * changed signal. Showing the tab starts a load and hiding it stops one.
 */
#include "Views/Admin/R2PublicAccessTab.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Views/Admin/AdminParts.h"
#include "Views/Widgets/CopyButton.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"
#include "Views/Widgets/TextPrompt.h"

namespace vfsapp {

namespace {

const QColor kOrange(0xe6, 0x7e, 0x00);
const QString kManaged = QString::fromLatin1(R2PublicModel::kManagedName);

// A grouped section: a header (a widget, or a bold text), a framed body and a footer.
QVBoxLayout* section(QVBoxLayout* form, QWidget* parent, QWidget* header, const QString& footer) {
  form->addWidget(header);
  auto* box = new QFrame(parent);
  box->setFrameShape(QFrame::StyledPanel);
  auto* body = new QVBoxLayout(box);
  body->setContentsMargins(Style::kSpacingLoose, Style::kSpacing, Style::kSpacingLoose,
                           Style::kSpacing);
  form->addWidget(box);
  if (!footer.isEmpty()) {
    auto* note = Style::captionLabel(footer, parent);
    note->setWordWrap(true);
    form->addWidget(note);
  }
  form->addSpacing(Style::kSpacingLoose);
  return body;
}

QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = plainText(new QLabel(text, parent));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

// A switch that shows only what was read back: a click asks for the change and puts the box
// back until the reload shows the new state.
QCheckBox* readBackSwitch(const QString& text, bool on, QWidget* parent,
                          std::function<void(bool)> change) {
  auto* box = new QCheckBox(text, parent);
  box->setChecked(on);
  QObject::connect(box, &QCheckBox::clicked, box, [box, change](bool wanted) {
    // Qt has already flipped the box when clicked arrives. Clicking an off box gives wanted =
    // true: the box goes back to off, then change(true) asks for the switch. setChecked() doesn't
    // emit clicked, so this handler isn't entered again.
    box->setChecked(!wanted);
    change(wanted);
  });
  return box;
}

}  // namespace

// Makes the token and loading pages at once; the error page and the form are made by refresh()
// when first needed. The closing refresh() picks the page to start with.
R2PublicAccessTab::R2PublicAccessTab(Engine& engine, const QString& connection,
                                     const QString& bucket, bool hasToken, QWidget* parent)
    : QWidget(parent), m_model(new R2PublicModel(engine, connection, bucket, hasToken, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  m_pages = new QStackedWidget(this);
  column->addWidget(m_pages);
  m_tokenPage = AdminParts::emptyState(
      QStringLiteral("key"), QStringLiteral("Needs a Cloudflare API token"),
      QStringLiteral("Public access is managed through Cloudflare's API. Add an API token with "
                     "Workers R2 Storage Write (and Zone Read, for custom domains) to this "
                     "connection."),
      m_pages);
  m_pages->addWidget(m_tokenPage);
  m_loadingPage = new QWidget(m_pages);
  auto* loading = new QVBoxLayout(m_loadingPage);
  loading->addWidget(AdminParts::spinner(m_loadingPage), 0, Qt::AlignCenter);
  m_pages->addWidget(m_loadingPage);
  connect(m_model, &R2PublicModel::changed, this, &R2PublicAccessTab::refresh);
  refresh();
}

// Loads on each show, not just the first, so coming back to the tab reads the state again.
void R2PublicAccessTab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_model->load();
}

// A load nobody is looking at is stopped; the next show starts a new one.
void R2PublicAccessTab::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_model->stopLoad();
}

// Switches to the page the model names. A name other than the three tested here shows the spinner.
void R2PublicAccessTab::refresh() {
  const QString page = m_model->page();
  if (page == QLatin1String("token")) {
    m_pages->setCurrentWidget(m_tokenPage);
  } else if (page == QLatin1String("form")) {
    QWidget* old = m_form;
    // info() is dereferenced without a test, so the model must hold its data whenever it names the
    // "form" page.
    m_form = buildForm(*m_model->info());
    m_pages->addWidget(m_form);
    m_pages->setCurrentWidget(m_form);
    // The old form goes only after the new one is in front, so no other page appears in between.
    // deleteLater() matters because a click in the old form may have led here, and its button must
    // outlive its own signal.
    if (old) {
      m_pages->removeWidget(old);
      old->deleteLater();
    }
  } else if (page == QLatin1String("error")) {
    // The error page is built once and then reused; only its text changes.
    if (!m_errorPage) {
      m_errorPage = new QWidget(m_pages);
      auto* layout = new QVBoxLayout(m_errorPage);
      layout->addWidget(AdminParts::emptyState(QStringLiteral("exclamationmark.triangle"),
                                               QStringLiteral("Couldn't read public access"),
                                               QString(), m_errorPage));
      m_errorText = plainText(Style::secondaryLabel(QString(), m_errorPage));
      m_errorText->setAlignment(Qt::AlignCenter);
      m_errorText->setWordWrap(true);
      m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
      layout->addWidget(m_errorText);
      layout->addStretch(1);
      m_pages->addWidget(m_errorPage);
    }
    m_errorText->setText(m_model->error().value_or(QString()));
    m_pages->setCurrentWidget(m_errorPage);
  } else {
    m_pages->setCurrentWidget(m_loadingPage);
  }
}

// Builds the whole form from `info` and points m_managed, m_address, m_connect and m_error at the
// new widgets.
QWidget* R2PublicAccessTab::buildForm(const R2Public& info) {
  auto* scroll = new QScrollArea(m_pages);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  auto* form = new QVBoxLayout(content);
  form->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);

  // The managed public domain.
  QVBoxLayout* managed = section(
      form, content, heading(kManaged, content),
      QStringLiteral("Anyone with the address can read every file in the bucket. Cloudflare "
                     "rate-limits %1 and suggests it for testing; use a custom domain in "
                     "production.")
          .arg(kManaged));
  // The switch's callback holds a guarded pointer, so a click after the model is gone does
  // nothing.
  QPointer<R2PublicModel> model(m_model);
  m_managed = readBackSwitch(QStringLiteral("Public through ") + kManaged, info.managedEnabled,
                             content, [model](bool on) {
                               if (model) model->setManaged(on);
                             });
  managed->addWidget(m_managed);
  // Cleared first because the old label belongs to the form being replaced; without an address the
  // member would otherwise point at a deleted widget.
  m_address = nullptr;
  if (m_model->showsAddress()) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Address"), content));
    row->addStretch(1);
    m_address = plainText(new QLabel(m_model->address(), content));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_address);
    auto* copy = new CopyButton(m_model->address(), false, content);
    copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(copy);
    managed->addLayout(row);
  }

  // Custom domains.
  auto* header = new QWidget(content);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(heading(QStringLiteral("Custom domains"), header));
  headerRow->addStretch(1);
  m_connect = new QPushButton(QStringLiteral("Connect Domain…"), header);
  m_connect->setFlat(true);
  headerRow->addWidget(m_connect);
  connect(m_connect, &QPushButton::clicked, this, &R2PublicAccessTab::promptConnect);
  QVBoxLayout* custom = section(
      form, content, header,
      QStringLiteral("The domain must be in a zone of this Cloudflare account. Cloudflare adds "
                     "its DNS record and certificate; a new domain is usable once both are "
                     "active."));
  if (info.custom.isEmpty())
    custom->addWidget(Style::secondaryLabel(QStringLiteral("No custom domains."), content));
  for (const R2Domain& d : info.custom) custom->addWidget(domainRow(d, content));

  // With the form on screen an error appears below the sections, so the settings stay readable.
  // The separate error page is for when the model has no form to show.
  m_error = ErrorText::label(content);
  m_error->setText(m_model->error().value_or(QString()));
  m_error->setVisible(m_model->error().has_value());
  form->addWidget(m_error);
  form->addStretch(1);
  // No second change can be started while one is running. Only the content is disabled, so the
  // area around it still scrolls.
  content->setEnabled(!m_model->working());
  scroll->setWidget(content);
  return scroll;
}

// One row for a connected domain: name and status, the switch, a copy button and the disconnect
// button.
QWidget* R2PublicAccessTab::domainRow(const R2Domain& d, QWidget* parent) {
  auto* row = new QWidget(parent);
  // The row's name carries the domain, while the widgets inside have the same names in each row.
  // The lookups below therefore find the row first and then the widget within it.
  row->setObjectName(QStringLiteral("domain:") + d.domain);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* name = plainText(new QLabel(d.domain, row));
  name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  names->addWidget(name);
  auto* status = plainText(Style::captionLabel(R2PublicModel::status(d), row));
  status->setObjectName(QStringLiteral("status"));
  // A domain that isn't active yet has its status in orange, whatever the switch says.
  if (!R2PublicModel::isActive(d)) {
    QPalette orange = status->palette();
    orange.setColor(QPalette::WindowText, kOrange);
    status->setPalette(orange);
  }
  names->addWidget(status);
  layout->addLayout(names);
  layout->addStretch(1);
  QPointer<R2PublicModel> model(m_model);
  // A copy of its own for the handlers, since `d` refers to data that a reload may replace.
  const QString domain = d.domain;
  auto* on = readBackSwitch(QString(), d.enabled, row, [model, domain](bool enabled) {
    if (model) model->setDomain(domain, enabled);
  });
  on->setObjectName(QStringLiteral("switch"));
  on->setAccessibleName(QStringLiteral("On"));
  on->setToolTip(d.enabled ? QStringLiteral("Serving the bucket")
                           : QStringLiteral("Connected but not serving"));
  layout->addWidget(on);
  // The button copies the domain as it is; the tooltip, which is for reading, shows it through
  // visibleName().
  auto* copy = new CopyButton(QStringLiteral("https://") + domain, false, row);
  copy->setToolTip(QStringLiteral("Copy https://") + visibleName(domain));
  layout->addWidget(copy);
  QAbstractButton* remove = AdminParts::symbolButton(
      QStringLiteral("minus.circle"), QStringLiteral("Disconnect ") + visibleName(domain), row);
  remove->setObjectName(QStringLiteral("disconnect"));
  connect(remove, &QAbstractButton::clicked, this, [this, domain] { confirmDisconnect(domain); });
  layout->addWidget(remove);
  return row;
}

// Null while there is no form or when the domain isn't listed. The result belongs to the current
// form, so look it up again after a refresh.
QCheckBox* R2PublicAccessTab::domainSwitch(const QString& domain) const {
  QWidget* row = m_form ? m_form->findChild<QWidget*>(QStringLiteral("domain:") + domain) : nullptr;
  return row ? row->findChild<QCheckBox*>(QStringLiteral("switch")) : nullptr;
}

// The same two-step lookup for the button that opens the disconnect question.
QWidget* R2PublicAccessTab::disconnectButton(const QString& domain) const {
  QWidget* row = m_form ? m_form->findChild<QWidget*>(QStringLiteral("domain:") + domain) : nullptr;
  return row ? row->findChild<QWidget*>(QStringLiteral("disconnect")) : nullptr;
}

// The same lookup for the line under the domain's name.
QLabel* R2PublicAccessTab::statusLabel(const QString& domain) const {
  QWidget* row = m_form ? m_form->findChild<QWidget*>(QStringLiteral("domain:") + domain) : nullptr;
  return row ? row->findChild<QLabel*>(QStringLiteral("status")) : nullptr;
}

// Asks for a domain and passes it to the model. The prompt doesn't block; its answer arrives
// through `committed`.
void R2PublicAccessTab::promptConnect() {
  auto* prompt = new TextPrompt(QStringLiteral("Connect a Custom Domain"), QStringLiteral("Domain"),
                                QString(), QStringLiteral("Connect"), this);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<R2PublicModel> model(m_model);
  connect(prompt, &TextPrompt::committed, this, [prompt, model](const QString& text) {
    // Closing with WA_DeleteOnClose defers the deletion to the event loop, so the prompt and its
    // text still exist for the next line.
    prompt->close();
    if (model) model->addDomain(text);
  });
  prompt->open();
  Q_EMIT sheetShown(prompt);
}

// Asks before disconnecting, with Cancel as the default. Only a click on the Disconnect button
// reaches the model.
void R2PublicAccessTab::confirmDisconnect(const QString& domain) {
  auto* box = new QMessageBox(this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  // The title shows the readable form of the name; the handler below captures the unchanged
  // domain, which the removal has to match.
  box->setText(QStringLiteral("Disconnect %1?").arg(visibleName(domain)));
  box->setInformativeText(QStringLiteral("The domain stops serving this bucket. Its files stay."));
  plainText(box);
  QPushButton* disconnect =
      box->addButton(QStringLiteral("Disconnect"), QMessageBox::DestructiveRole);
  box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(QMessageBox::Cancel);
  QPointer<R2PublicModel> model(m_model);
  // `domain` is captured by value because the handler runs after this function has returned and
  // the caller's string may be gone.
  connect(box, &QMessageBox::buttonClicked, this, [disconnect, domain, model](QAbstractButton* b) {
    if (b == disconnect && model) model->removeDomain(domain);
  });
  box->open();
  Q_EMIT sheetShown(box);
}

}  // namespace vfsapp
