// The transfers screen: every transfer the application knows of, newest first, with its state,
// route, progress, speed and remaining time; a row pauses, resumes, retries or cancels its
// transfer, the toolbar pauses, resumes or clears them all. Rows follow the transfers store row
// by row (a progress event redraws one row).
#pragma once

#include <QWidget>

namespace vfsapp {

class AppState;

class TransfersView : public QWidget {
  Q_OBJECT

 public:
  explicit TransfersView(AppState& state, QWidget* parent = nullptr);
  ~TransfersView() override;

 private:
  AppState& m_state;
};

}  // namespace vfsapp
