/*
 * Numbers tickets from one atomic counter, pre-incremented so that 0 stays the stale value.
 */
#include "Async/Latest.h"

#include <atomic>

namespace vfsapp {

namespace {

std::atomic<quint64> issued{0};

}  // namespace

Latest::Latest() : m_current(++issued) {}

Latest::Ticket Latest::next() {
  m_current = ++issued;
  return Ticket(m_current);
}

}  // namespace vfsapp
