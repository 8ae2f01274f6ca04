// One card of "Show VantrelFS in": a miniature screen (a menu-bar strip with the tray symbol, a
// dock with four squares; the symbol and the fourth square lit in the accent colour where that
// presence shows them) over the card's title. Checked = the stored presence.
#pragma once

#include <QAbstractButton>

namespace vfsapp {

class PresenceCard : public QAbstractButton {
  Q_OBJECT

 public:
  // value: "both", "menuBar" or "dock".
  PresenceCard(QString value, const QString& title, QWidget* parent = nullptr);
  const QString& value() const { return m_value; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintPreview(QPainter& painter, const QRectF& at) const;
  QString m_value;
};

}  // namespace vfsapp
