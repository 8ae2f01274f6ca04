// Spring-loaded folders: while a drag of browser items hovers over a folder, the folder lights up,
// and after 2 seconds of hovering it opens (the drag goes on inside it). Leaving, or moving to
// another item, stops the wait; coming back starts it again from zero; a drop stops it. Files
// never light up and never open. One per presentation: a drag hovers over one item at a time.
//
// The wait runs on a timer given to it (a test fires it by hand; the views use a monotonic
// single-shot QTimer).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Records/Listing.h"

class QTimer;

namespace vfsapp {

// A single-shot wait that can be stopped.
class SpringTimer {
 public:
  virtual ~SpringTimer() = default;
  virtual void start(int ms, std::function<void()> fire) = 0;
  virtual void stop() = 0;
};

// The views' timer: a precise single-shot QTimer.
class QtSpringTimer : public SpringTimer {
 public:
  QtSpringTimer();
  ~QtSpringTimer() override;
  void start(int ms, std::function<void()> fire) override;
  void stop() override;

 private:
  std::unique_ptr<QTimer> m_timer;
  std::function<void()> m_fire;
};

class FolderSpring : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDelayMs = 2000;

  // `open` is called with a folder that sprang open.
  explicit FolderSpring(std::function<void(const Entry&)> open,
                        std::unique_ptr<SpringTimer> timer = std::make_unique<QtSpringTimer>(),
                        QObject* parent = nullptr);

  // A drag hovers over `entry` (none: over no item, or it left the view).
  void hover(const std::optional<Entry>& entry);
  // The drag was dropped or ended: the wait stops, the light goes out.
  void stop();
  // The folder lit up now; none when none is.
  const std::optional<Entry>& targeted() const { return m_target; }
  // Waits on `timer` from now on (a test's hand-fired timer); a wait under way starts again on it.
  void setTimer(std::unique_ptr<SpringTimer> timer);

 Q_SIGNALS:
  void targetChanged();

 private:
  void fire();

  std::function<void(const Entry&)> m_open;
  std::unique_ptr<SpringTimer> m_timer;
  std::optional<Entry> m_target;
};

}  // namespace vfsapp
