// The look pickers and the two look sheets of the sidebar: the icon grid with its image import
// button, the colour row headed by the inherit swatch, the connection look sheet (group, icon,
// colour) and the group sheet (name, parent, icon, colour, colour for everything inside). The
// rules live in Sidebar/LookSheetRules.h; these only draw and forward.
#pragma once

#include <QDialog>
#include <QList>
#include <QWidget>

#include "Records/ConnectionItem.h"
#include "Sidebar/LookSheetRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vfsapp {

class ConnectionsStore;
class SidebarStore;

class LookIconPicker : public QWidget {
  Q_OBJECT

 public:
  explicit LookIconPicker(QWidget* parent = nullptr);
  void setIcons(const QStringList& icons);  // the offered look names, in order
  void setIcon(const QString& icon);
  const QString& icon() const { return m_icon; }
  void setTint(const QColor& tint);
  QToolButton* imageButton() const { return m_imageButton; }
  QLabel* errorLabel() const { return m_error; }
  QList<QToolButton*> cells() const { return m_cells; }
  // Imports an image file as the image button does after its file dialog.
  void importImage(const QString& path);

 Q_SIGNALS:
  void iconChanged(const QString& icon);

 private:
  void rebuild();
  void refresh();

  QStringList m_icons;
  QString m_icon;
  QColor m_tint;
  QList<QToolButton*> m_cells;
  QToolButton* m_imageButton;
  QLabel* m_error;
  QWidget* m_grid;
};

class LookColorPicker : public QWidget {
  Q_OBJECT

 public:
  explicit LookColorPicker(QWidget* parent = nullptr);
  void setColor(const QString& color);  // empty: none of its own
  const QString& color() const { return m_color; }
  void setInherited(const QColor& color, const QString& help);
  QToolButton* inheritSwatch() const { return m_inherit; }
  QList<QToolButton*> swatches() const { return m_swatches; }

 Q_SIGNALS:
  void colorChanged(const QString& color);

 private:
  void refresh();

  QString m_color;
  QColor m_inherited;
  QToolButton* m_inherit;
  QList<QToolButton*> m_swatches;
};

class ConnectionLookSheet : public QDialog {
  Q_OBJECT

 public:
  ConnectionLookSheet(SidebarStore& sidebar, const ConnectionsStore& connections,
                      ConnectionItem connection, QWidget* parent = nullptr);
  QComboBox* groupPicker() const { return m_group; }  // none for rclone.conf remotes
  LookIconPicker* iconPicker() const { return m_icons; }
  LookColorPicker* colorPicker() const { return m_colors; }
  QPushButton* resetButton() const { return m_reset; }
  QPushButton* saveButton() const { return m_save; }

 private:
  void updateTint();
  LookSheetRules::Values values() const;

  SidebarStore& m_sidebar;
  ConnectionItem m_connection;
  QComboBox* m_group = nullptr;
  LookIconPicker* m_icons;
  LookColorPicker* m_colors;
  QPushButton* m_reset;
  QPushButton* m_save;
};

class GroupSheet : public QDialog {
  Q_OBJECT

 public:
  GroupSheet(SidebarStore& sidebar, const ConnectionsStore& connections, GroupPrompt prompt,
             QWidget* parent = nullptr);
  QLineEdit* nameField() const { return m_name; }
  QComboBox* parentPicker() const { return m_parent; }  // none when no group may be the parent
  LookIconPicker* iconPicker() const { return m_icons; }
  LookColorPicker* colorPicker() const { return m_colors; }
  QCheckBox* applyInside() const { return m_inside; }  // none when nothing lies inside
  QPushButton* confirmButton() const { return m_confirm; }

 private:
  void updateTint();
  void updateConfirm();
  LookSheetRules::Values values() const;

  SidebarStore& m_sidebar;
  const ConnectionsStore& m_connections;
  GroupPrompt m_prompt;
  QLineEdit* m_name;
  QComboBox* m_parent = nullptr;
  LookIconPicker* m_icons;
  LookColorPicker* m_colors;
  QCheckBox* m_inside = nullptr;
  QPushButton* m_confirm;
};

}  // namespace vfsapp
