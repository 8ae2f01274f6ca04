// One provider card of the editor's picker: the preset's icon, its label and a four-line
// description on a rounded panel; the whole card is the button.
#pragma once

#include <QAbstractButton>

#include "Records/Preset.h"

namespace vfsapp {

class PresetCard : public QAbstractButton {
  Q_OBJECT

 public:
  PresetCard(const Preset& preset, QWidget* parent = nullptr);
  const Preset& preset() const { return m_preset; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Return and Enter choose the card, as Space does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Preset m_preset;
};

}  // namespace vfsapp
