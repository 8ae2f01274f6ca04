// How listed items, sizes, dates and speeds read on screen: one set of small, pure functions,
// so the same item reads the same in the list table, the gallery, the columns, the info panel,
// the transfers and the jobs screens.
//
//   Fmt::bytes(1500)        "1.5 kB"   (decimal units; a negative count is "—")
//   Fmt::date(ts)           "Dec 17, 2026, 11:21 AM" in the user's locale and time zone; none: "—"
//   Fmt::speed(1500.9)      "1.5 kB/s" (truncated to whole bytes first; negative: "—/s")
//   Fmt::count(12345)       "12,345"
//   Fmt::counted(1, "file", "files")  "1 file" (and "2 files", "12,345 files")
//   Fmt::relative(t, now)   "5 seconds ago", "yesterday", "last week"
//   kindName(entry)         "Bucket", "Folder", the file type's description, "XYZ file", "Document"
//   sortDate(entry)         modTime, or the distant past when the storage gives none
//   visible(entries, false) the entries without dot-names, order kept
//
// Under the C locale (no LANG, as on CI machines) texts are written as in en_US, so numbers
// are grouped and the order of names is a desktop's (see Browser/NameOrder.h).
#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <limits>
#include <optional>

#include "Client/Timestamp.h"
#include "Records/Listing.h"

namespace vfsapp {

// The locale texts are written in: the default locale, or en_US when that is the C locale.
QLocale displayLocale();

namespace Fmt {

// The em dash that stands for a value that can't be shown.
inline constexpr QChar kNone = QChar(0x2014);

// A byte count in file style: "0 bytes", "1 byte", "999 bytes", "1.0 kB", "1.5 MB", "2.3 GB"
// (multiples of 1000, one decimal in the locale's form); a negative count gives "—".
QString bytes(qint64 count, const QLocale& locale = displayLocale());

// A date with an abbreviated date and a shortened time ("Dec 17, 2026, 11:21 AM" in en_US), in
// the given locale and zone (by default the user's); no date gives "—".
QString date(const std::optional<Timestamp>& when, const QLocale& locale = displayLocale(),
             const QTimeZone& zone = QTimeZone::systemTimeZone());

// A transfer speed: the bytes per second truncated toward zero, written by bytes(), then "/s".
// A speed that isn't a finite number or doesn't fit 64 bits reads as "—/s".
QString speed(double bytesPerSecond, const QLocale& locale = displayLocale());

// A whole count of items in the locale's grouped form ("12,345").
QString count(qint64 n, const QLocale& locale = displayLocale());

// A count of things with their noun, the one form for exactly one and the other for every other
// count: counted(1, "file", "files") "1 file", counted(0, ...) "0 files", counted(12345, ...)
// "12,345 files". The number is written by the locale as count() does; QLocale::c() writes it
// without grouping ("12345 files"). Every count text with a noun goes through here.
QString counted(qint64 n, const QString& one, const QString& many,
                const QLocale& locale = displayLocale());

// A past moment relative to now in words: "now", "5 seconds ago", "1 minute ago", "yesterday",
// "3 days ago", "last week", "2 months ago", "last year"; a moment after now reads "now".
QString relative(const QDateTime& when, const QDateTime& now);

}  // namespace Fmt

// The kind of an entry as the Kind column shows it and sorts by it: "Bucket" for a bucket,
// "Folder" for any other folder, else the description of the file type its extension (the
// text after the last ".") names, else the extension in upper case followed by " file", else
// (no extension) "Document". Descriptions are looked up once per extension and kept.
QString kindName(const Entry& entry);

// The distant past: the time of an entry whose storage gives none (sorts before every date).
inline constexpr Timestamp kDistantPast{std::numeric_limits<qint64>::min(), 0, 0};

// The time an entry sorts by: its modTime, else kDistantPast.
inline Timestamp sortDate(const Entry& entry) { return entry.modTime.value_or(kDistantPast); }

// Whether an entry is shown while hidden items are not: its name doesn't begin with ".".
inline bool isHiddenName(const QString& name) { return name.startsWith(QLatin1Char('.')); }

// The entries as shown: unchanged with showHidden, else without the names beginning with ".",
// the others in their order.
QList<Entry> visible(const QList<Entry>& entries, bool showHidden);

}  // namespace vfsapp
