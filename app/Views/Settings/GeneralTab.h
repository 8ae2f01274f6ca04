// The settings' General tab: where VantrelFS shows itself (three presence cards), the
// application icon, the accent colour and the update settings. Makes no engine request.
#pragma once

#include <QScrollArea>

class QCheckBox;
class QPushButton;

namespace vfsapp {

class PresenceCard;
class Updater;

class GeneralTab : public QScrollArea {
  Q_OBJECT

 public:
  GeneralTab(Updater& updater, QWidget* parent = nullptr);

  // The card of a presence value ("both", "menuBar", "dock").
  PresenceCard* card(const QString& value) const;
  // Checks the card of the stored presence again (it may have changed elsewhere).
  void showPresence();
  QPushButton* checkNow() const { return m_checkNow; }

 Q_SIGNALS:
  // The presence preference was written with a new value.
  void presenceChanged();

 private:
  QList<PresenceCard*> m_cards;
  QPushButton* m_checkNow = nullptr;
};

}  // namespace vfsapp
