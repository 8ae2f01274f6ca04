/*
 * Builds the browser's context menu as a list of titles, roles and actions, and changes nothing
 * outside that list. No entries gives the short background menu; otherwise the groups are appended
 * in display order. An entry that doesn't apply is left out instead of being disabled.
 */
#include "Actions/ItemMenu.h"

#include "Browser/MovePayload.h"
#include "Platform/PlatformWords.h"

namespace vfsapp {

namespace {

MenuItem item(const QString& title, ItemAction action) {
  return MenuItem{title, MenuItem::Role::Normal, true, action};
}
MenuItem separator() {
  return MenuItem{QString(), MenuItem::Role::Separator, true, ItemAction::None};
}

}  // namespace

QList<MenuItem> itemMenu(const ItemMenuContext& c) {
  QList<MenuItem> menu;
  if (c.entries.isEmpty()) {
    menu << item(
        c.atBucketRoot ? QStringLiteral("New Bucket\u2026") : QStringLiteral("New Folder\u2026"),
        ItemAction::NewFolder);
    menu << item(QStringLiteral("Upload\u2026"), ItemAction::Upload);
    if (c.clipboard) menu << item(pasteTitle(*c.clipboard, std::nullopt), ItemAction::Paste);
    return menu;
  }
  // Everything tied to `one` drops out for several items: two files give Download, Copy, Cut,
  // Quick Look, Get Info and "Delete 2 Items…", with separators between the groups. `first` exists
  // because the empty list has already returned, but it speaks for the whole selection only when
  // `one` is true.
  const bool one = c.entries.size() == 1;
  const Entry& first = c.entries.first();
  // Before the first listing the features are unknown; both flags are then false and the entries
  // that need them stay out.
  const bool publicLink = c.features && c.features->publicLink;
  const bool s3 = c.features && c.features->s3;

  if (one)
    menu << item(first.isDir ? QStringLiteral("Open") : QStringLiteral("Open with Default App"),
                 ItemAction::Open);
  menu << item(QStringLiteral("Download\u2026"), ItemAction::Download);
  menu << separator();
  menu << item(QStringLiteral("Copy"), ItemAction::Copy);
  menu << item(QStringLiteral("Cut"), ItemAction::Cut);
  if (c.clipboard && one && first.isDir)
    menu << item(pasteTitle(*c.clipboard, first.name), ItemAction::PasteInto);
  menu << separator();
  if (one) menu << item(QStringLiteral("Rename\u2026"), ItemAction::Rename);
  if (one && !first.isDir && publicLink)
    menu << item(QStringLiteral("Share Link\u2026"), ItemAction::ShareLink);
  if (one) menu << item(QStringLiteral("Copy Path"), ItemAction::CopyPath);
  if (one && c.connection == QLatin1String("local"))
    menu << item(PlatformWords::word("Show in Finder"), ItemAction::ShowInFileManager);
  // An unset isBucket counts as not being a bucket.
  if (one && first.isBucket.value_or(false) && s3)
    menu << item(QStringLiteral("Bucket Settings\u2026"), ItemAction::BucketSettings);
  menu << item(PlatformWords::word("Quick Look"), ItemAction::QuickLook);
  menu << item(PlatformWords::word("Get Info"), ItemAction::GetInfo);
  menu << separator();
  MenuItem del = item(one ? QStringLiteral("Delete\u2026")
                          : QStringLiteral("Delete %1 Items\u2026").arg(c.entries.size()),
                      ItemAction::Delete);
  // item() gives the normal role, so the destructive one is set afterwards.
  del.role = MenuItem::Role::Destructive;
  menu << del;
  return menu;
}

}  // namespace vfsapp
