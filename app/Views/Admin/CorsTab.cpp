/*
 * Builds a box of editors for a CORS rule and supplies RuleListTab with the calls that count, add,
 * revert and save rules. The rules live in the BucketSettingsModel; the editors hold just an index
 * into them. An edit copies the rule, changes one field and stores it back, and leaving a field
 * rewrites its text from the stored rule.
 */
#include "Views/Admin/CorsTab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Admin/BucketSettingsModel.h"
#include "Admin/RuleFields.h"
#include "Views/Admin/AdminParts.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

// The rows are separate layouts, so the shared width of 130 is what lines their fields up.
QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFixedWidth(130);
  return label;
}

}  // namespace

CorsTab::CorsTab(BucketSettingsModel& model, QWidget* parent)
    : RuleListTab(
          model,
          {BucketSettingsModel::Part::Cors, QStringLiteral("Save CORS"),
           QStringLiteral("No CORS rules: browsers on other sites can't read from this bucket."),
           [&model] { return model.cors().size(); }, [&model] { return model.corsEdited(); },
           [&model] { return model.canSaveCors(); }, &BucketSettingsModel::addCorsRule,
           &BucketSettingsModel::revertCors, &BucketSettingsModel::saveCors},
          parent) {
  // Called here and not from the base constructor, where a virtual call wouldn't reach this
  // class's ruleEditor().
  start();
}

// `rule` is read only while the box is being built. The connected lambdas outlive this call and
// fetch the rule by index each time, since storing an edit may replace the object it refers to.
QWidget* CorsTab::ruleEditor(qsizetype index) {
  auto* box = new QGroupBox(rulesPage());
  auto* column = new QVBoxLayout(box);
  column->setSpacing(6);
  const CORSRule& rule = m_model.cors()[index];

  // One list field: shows the entries joined by ", "; every edit stores the parsed list, and the
  // normalised text shows once the field loses focus.
  using Getter = std::function<QStringList(const CORSRule&)>;
  using Setter = std::function<void(CORSRule&, const QStringList&)>;
  auto listField = [&](const QString& label, const QString& placeholder, const Getter& get,
                       const Setter& set) {
    auto* row = new QHBoxLayout;
    row->addWidget(fieldLabel(label, box));
    const QString text = RuleFields::joinList(get(rule));
    auto* field = new QLineEdit(RuleFields::shownText(text), box);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(label);
    // A text too long to show whole is shown cut and can't be edited: an edit would store the cut.
    field->setReadOnly(RuleFields::isCut(text));
    row->addWidget(field, 1);
    column->addLayout(row);
    // textEdited isn't emitted by setText(), so the rewrite on leaving the field doesn't store the
    // rule again. With GET and HEAD stored, that rewrite shows "GET, HEAD" however the user spaced
    // them.
    connect(field, &QLineEdit::textEdited, this, [this, index, set](const QString& text) {
      CORSRule changed = m_model.cors()[index];
      set(changed, RuleFields::parseList(text));
      m_model.setCorsRule(index, changed);
    });
    connect(field, &QLineEdit::editingFinished, this, [this, index, field, get] {
      // Losing focus also ends editing, which can happen after the rule has been removed, so the
      // index is checked first. A read-only field keeps its cut text.
      if (index < m_model.cors().size() && !field->isReadOnly())
        field->setText(RuleFields::joinList(get(m_model.cors()[index])));
    });
  };
  listField(
      QStringLiteral("Allowed origins"), QStringLiteral("https://app.example.com, *"),
      [](const CORSRule& r) { return r.allowedOrigins; },
      [](CORSRule& r, const QStringList& l) { r.allowedOrigins = l; });
  listField(
      QStringLiteral("Allowed methods"), QStringLiteral("GET, HEAD, PUT"),
      [](const CORSRule& r) { return r.allowedMethods; },
      [](CORSRule& r, const QStringList& l) { r.allowedMethods = l; });
  // A rule without this list shows an empty field. An edit sets the optional, so clearing the
  // field again doesn't make the list absent.
  listField(
      QStringLiteral("Allowed headers"), QStringLiteral("*"),
      [](const CORSRule& r) { return r.allowedHeaders.value_or(QStringList()); },
      [](CORSRule& r, const QStringList& l) { r.allowedHeaders = l; });
  listField(
      QStringLiteral("Expose headers"), QStringLiteral("ETag"),
      [](const CORSRule& r) { return r.exposeHeaders.value_or(QStringList()); },
      [](CORSRule& r, const QStringList& l) { r.exposeHeaders = l; });

  auto* row = new QHBoxLayout;
  row->addWidget(fieldLabel(QStringLiteral("Max age (seconds)"), box));
  auto* maxAge = new QLineEdit(RuleFields::maxAgeText(rule.maxAgeSeconds), box);
  maxAge->setPlaceholderText(QStringLiteral("not set"));
  maxAge->setAccessibleName(QStringLiteral("Max age (seconds)"));
  maxAge->setFixedWidth(100);
  row->addWidget(maxAge);
  row->addStretch(1);
  auto* remove = new QPushButton(QStringLiteral("Remove Rule"), box);
  QPalette red = remove->palette();
  red.setColor(QPalette::ButtonText, ErrorText::color());
  remove->setPalette(red);
  row->addWidget(remove);
  column->addLayout(row);
  // The age is stored at each keystroke, but the text is rewritten only when editing ends, so
  // half-typed input doesn't change under the cursor.
  connect(maxAge, &QLineEdit::textEdited, this, [this, index](const QString& text) {
    CORSRule changed = m_model.cors()[index];
    changed.maxAgeSeconds = RuleFields::readMaxAge(text);
    m_model.setCorsRule(index, changed);
  });
  connect(maxAge, &QLineEdit::editingFinished, this, [this, index, maxAge] {
    if (index < m_model.cors().size())
      maxAge->setText(RuleFields::maxAgeText(m_model.cors()[index].maxAgeSeconds));
  });
  // Removing a rule moves the later ones down: of rules 0, 1 and 2, removing 1 makes the old 2 the
  // new 1. Boxes built earlier keep their old index, so they match their rules only once built
  // anew.
  connect(remove, &QPushButton::clicked, this, [this, index] { m_model.removeCorsRule(index); });
  return box;
}

}  // namespace vfsapp
