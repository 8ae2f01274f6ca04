// One section of a settings tab: a bold header, the section's content in a framed box, and a
// footer in the secondary colour that wraps.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace vfsapp {

inline QLabel* settingsFooter(const QString& text, QWidget* parent) {
  auto* footer = new QLabel(text, parent);
  footer->setWordWrap(true);
  footer->setForegroundRole(QPalette::PlaceholderText);
  QFont small = footer->font();
  small.setPointSizeF(small.pointSizeF() * 0.92);
  footer->setFont(small);
  return footer;
}

// Adds header, box and footer to `column`; answers the box's layout for the content.
inline QVBoxLayout* addSettingsSection(QVBoxLayout* column, const QString& header,
                                       const QString& footer, QWidget* parent) {
  auto* title = new QLabel(header, parent);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  column->addWidget(title);
  auto* box = new QFrame(parent);
  box->setFrameShape(QFrame::StyledPanel);
  box->setAccessibleName(header);
  auto* content = new QVBoxLayout(box);
  content->setContentsMargins(10, 8, 10, 8);
  column->addWidget(box);
  if (!footer.isEmpty()) column->addWidget(settingsFooter(footer, parent));
  column->addSpacing(10);
  return content;
}

}  // namespace vfsapp
