// An application area that plugs into the file browsers and the sidebar (the item actions,
// Buckets & Keys, bucket settings, Garage administration, the disk tools): it describes its
// commands (titles, glyphs, keys and where they show), says where it applies, carries out its
// commands in a browser and attaches its part of each browser (menus, drops, the inspector).
//
// The shell builds one BrowserAreas list (Views/Shell/Areas.cpp) and hands it to every browser,
// its toolbar and the sidebar: a command shows only while an area of the list has it and applies
// to what is shown, so no button or menu item ever leads to nothing. The description and the
// rule live here, without widgets; an area's attach() and run() are written beside its views.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "Records/AreaRequest.h"
#include "Records/ConnectionItem.h"

namespace vfsapp {

class BrowserView;

// One command of an area.
struct AreaCommand {
  QString id;            // unique within its area
  QString title;         // the toolbar button's text
  QString glyph;         // its symbol (Views/Widgets/Glyphs.h)
  QString help;          // its tooltip
  QKeySequence key;      // its shortcut; none for most
  bool toolbar = false;  // shows in the browser's toolbar
  QString sidebarTitle;  // the item of a connection's sidebar menu; empty: not in the sidebar
};

// The folder a browser shows, as far as an area's rule asks about it.
struct ShownFolder {
  bool s3 = false;                // the listing's storage speaks S3
  std::optional<QString> bucket;  // the bucket the folder is in, if any
};

class Area {
 public:
  virtual ~Area() = default;

  virtual QString id() const = 0;
  virtual QList<AreaCommand> commands() const { return {}; }
  // Whether the area's commands apply to `connection`. With `folder`, the browser showing it asks
  // (its toolbar, its requests); without, the sidebar asks about the connection alone.
  virtual bool appliesTo(const ConnectionItem& connection,
                         const std::optional<ShownFolder>& folder) const = 0;
  // Makes the area's part of one browser (a controller that is the view's child: menus, drops,
  // the inspector), once, at the end of the browser's construction.
  virtual void attach(BrowserView& view) const { (void)view; }
  // Carries out `command` in `view`.
  virtual void run(const QString& command, BrowserView& view, const QString& argument) const {
    (void)command, (void)view, (void)argument;
  }
};

// The application's areas in order: the toolbar shows their commands in this order, after
// Download and before Info, and the sidebar its items. Copies share the areas.
class BrowserAreas {
 public:
  void add(std::shared_ptr<const Area> area) { m_areas.append(std::move(area)); }
  template <class A>
  void add() {
    add(std::make_shared<const A>());
  }
  const Area* find(const QString& id) const;
  bool has(const QString& id) const { return find(id) != nullptr; }
  QList<const Area*> all() const;
  // Whether `request` names a command of an area of the list.
  bool offers(const AreaRequest& request) const;
  // Every area attaches its part of `view`.
  void attachTo(BrowserView& view) const;

 private:
  QList<std::shared_ptr<const Area>> m_areas;
};

}  // namespace vfsapp
