/*
 * Searches and walks the shared areas in the order they were added.
 */
#include "Browser/Area.h"

namespace vfsapp {

// With duplicate ids the area added first wins; the list keeps ownership.
const Area* BrowserAreas::find(const QString& id) const {
  for (const auto& area : m_areas)
    if (area->id() == id) return area.get();
  return nullptr;
}

QList<const Area*> BrowserAreas::all() const {
  QList<const Area*> out;
  for (const auto& area : m_areas) out << area.get();
  return out;
}

// Checks only that both ids exist; appliesTo() is not asked here.
bool BrowserAreas::offers(const AreaRequest& request) const {
  const Area* area = find(request.area);
  if (!area) return false;
  for (const AreaCommand& c : area->commands())
    if (c.id == request.command) return true;
  return false;
}

void BrowserAreas::attachTo(BrowserView& view) const {
  for (const auto& area : m_areas) area->attach(view);
}

}  // namespace vfsapp
