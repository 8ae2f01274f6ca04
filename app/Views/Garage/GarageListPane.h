// What the Garage buckets and keys panes share: the model's items in a list on the left (a glyph
// before each, "New …" and the count below), the selected item's form on the right, or a
// placeholder ("Choose a …", or "Couldn't load …" with the error). The list loads the first time
// the pane shows; the list view's selection and the model's follow each other. The open prompt or
// confirmation is kept for the tests. Everything it does is the model's; the widgets only draw
// and forward.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "Garage/GarageListDetailModel.h"
#include "Views/Widgets/TextPrompt.h"

class QAbstractButton;
class QLabel;
class QListView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vfsapp {

class GarageListPane : public QWidget {
  Q_OBJECT

 public:
  QListView* list() const { return m_list; }
  QAbstractButton* newButton() const { return m_new; }
  QLabel* countLabel() const { return m_count; }
  // The form shown for the selected item; none while no form shows.
  QWidget* form() const;
  // The placeholder shown instead of a form, if any.
  QWidget* placeholder() const;
  // The open prompt or confirmation, if any.
  TextPrompt* prompt() const { return m_prompt; }
  QMessageBox* confirmation() const { return m_confirm; }

 protected:
  // The words of one pane: the rows' glyph, the list's name ("Buckets"), the new button's tooltip
  // ("New bucket") and the placeholders' titles ("Choose a bucket", "Couldn't load buckets").
  struct Words {
    QString glyph;
    QString listName;
    QString newItem;
    QString choose;
    QString failed;
  };
  // `model` becomes the pane's child; `dimmed` names the rows drawn in the secondary tone.
  GarageListPane(garage::GarageListDetailModel* model, Words words,
                 std::function<bool(int row)> dimmed, QWidget* parent);

  void showEvent(QShowEvent* event) override;
  // The count and the detail; derived panes call it once their own parts are built.
  virtual void refresh();
  // Builds the detail anew when what it shows changed.
  virtual void rebuildDetail() = 0;
  // Shows `form` (a scroll area keeps the scroll position of the one before), or the placeholder
  // for the model's error when `form` is null.
  void showDetail(QWidget* form);
  // The stack the detail's pages live in (their parent).
  QStackedWidget* detail() const { return m_detail; }

  // A form's page in a scroll area: `body` holds everything that sends a change (disabled unless
  // `enabled`) as a column of sections (`rows`).
  struct FormPage {
    QScrollArea* scroll;
    QWidget* page;
    QVBoxLayout* outer;
    QWidget* body;
    QVBoxLayout* rows;
  };
  FormPage startForm(bool enabled);
  // The last section: a destructive button named "delete" that runs `clicked`; returns the
  // section's column (for a note under the button).
  QVBoxLayout* deleteSection(const FormPage& form, const QString& text, bool enabled,
                             std::function<void()> clicked);
  // Ends the page: the model's error ("error") under the body; returns the scroll area.
  QWidget* finishForm(const FormPage& form);

  // A one-line prompt ("Create", "Add", "Rename"); `committed` gets the text as typed.
  void openPrompt(const QString& title, const QString& text, const QString& button,
                  std::function<void(const QString&)> committed);
  // A warning with a destructive button (the red trash glyph) and Cancel, the default.
  void confirm(const QString& title, const QString& informative, const QString& button,
               std::function<void()> confirmed);

 private:
  void syncSelection();

  garage::GarageListDetailModel* m_base;
  Words m_words;
  QListView* m_list;
  QAbstractButton* m_new;
  QLabel* m_count;
  QStackedWidget* m_detail;
  QPointer<QWidget> m_shown;            // the form or the placeholder
  std::optional<QString> m_shownError;  // the error text the shown form has
  bool m_loaded = false;
  bool m_syncing = false;
  QPointer<TextPrompt> m_prompt;
  QPointer<QMessageBox> m_confirm;
};

}  // namespace vfsapp
