// The help window: one at a time, brought forward when it is asked for again. Its pages come
// with the help viewer; until then it says where help stands.
#pragma once

#include <QWidget>

namespace vfsapp {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
};

}  // namespace vfsapp
