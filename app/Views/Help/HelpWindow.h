// The help window: one at a time, brought forward when it is asked for again. It shows the help
// pages that ship with the application (HelpView) and needs nothing else of the application.
#pragma once

#include <QWidget>

namespace vfsapp {

class HelpView;

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  HelpView* view() const { return m_view; }

 private:
  HelpView* m_view = nullptr;
};

}  // namespace vfsapp
