// The widgets that draw the help pages' blocks: code with its copy button, tinted asides, grid
// tables, quotes and dividers, and the styles they share.
#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <vector>

class QAbstractButton;
class QScrollArea;
class QToolButton;

namespace vfsapp {

struct MDBlock;
class MarkdownView;

namespace HelpStyle {
// The palette's text colour at `opacity` (0…1).
QColor primary(const QWidget* widget, double opacity = 1.0);
// Secondary text: the text colour at half strength.
QColor secondary(const QWidget* widget, double opacity = 1.0);
// The user's accent colour, else the desktop's highlight colour.
QColor accent(const QWidget* widget);
// `color` at `opacity` laid over the widget's background, as an opaque colour.
QColor over(const QWidget* widget, const QColor& color, double opacity);
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospaceFont(int pixelSize);
// A label drawing inline Markdown (links go to linkActivated), not selectable.
QLabel* inlineLabel(const QString& markdown, const QFont& font, QWidget* parent,
                    const QColor& color = {});
}  // namespace HelpStyle

// A thin horizontal line.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent = nullptr, int spaceAbove = 0, int spaceBelow = 0);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int m_above;
};

// Code, verbatim and selectable, scrolling sideways, with a copy button.
class CodeBlock : public QFrame {
  Q_OBJECT

 public:
  explicit CodeBlock(QString code, QWidget* parent = nullptr);
  const QString& code() const { return m_code; }
  // The check mark shows for 1.2 s after a copy.
  bool copied() const { return m_copied; }
  QAbstractButton* copyButton() const;
  QLabel* textLabel() const { return m_text; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void copy();
  void setCopied(bool copied);
  void fitHeight();

  QString m_code;
  bool m_copied = false;
  QLabel* m_text = nullptr;
  QScrollArea* m_scroll = nullptr;
  QToolButton* m_copy = nullptr;
};

// A tinted box with a title and the blocks inside it.
class AsideBlock : public QFrame {
  Q_OBJECT

 public:
  AsideBlock(const QString& kind, const QString& title, const std::vector<MDBlock>& blocks,
             QWidget* parent = nullptr);
  // The tint and symbol of an aside's kind ("tip", "caution", "danger"; others: the accent).
  static QString symbol(const QString& kind);
  QColor tint() const;
  MarkdownView* content() const { return m_content; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_kind;
  MarkdownView* m_content = nullptr;
};

// A grid with a header row, a divider under every row and a rounded outline.
class TableBlock : public QWidget {
  Q_OBJECT

 public:
  TableBlock(const QStringList& headers, const QList<QStringList>& rows, QWidget* parent = nullptr);
  int columns() const { return m_columns; }

 signals:
  void linkActivated(const QString& address);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int m_columns = 0;
};

// Quoted text in the secondary colour behind a bar.
class QuoteBlock : public QWidget {
  Q_OBJECT

 public:
  QuoteBlock(const QString& markdown, QWidget* parent = nullptr);

 signals:
  void linkActivated(const QString& address);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace vfsapp
