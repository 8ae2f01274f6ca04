// How the fields of the CORS and lifecycle rule editors read and store their values, and the
// rules that "Add Rule" appends. Pure functions.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

#include "Records/BucketSettings.h"

namespace vfsapp::RuleFields {

// Spaces and tabs trimmed at both ends (line breaks stay).
QString trimBlanks(const QString& text);

// A list field's text: the entries joined by ", ".
QString joinList(const QStringList& list);
// A list field's edit: split at every ",", each piece trimmed of spaces and tabs, empty pieces
// left out, order and duplicates kept.
QStringList parseList(const QString& text);

// The max-age field: shows the value (0 too), or nothing when there is none.
QString maxAgeText(const std::optional<qint32>& seconds, const QLocale& locale = QLocale());
// Reads a whole number in the locale (grouping allowed); 0 is a value; blank, and a text that
// doesn't read as a 32-bit whole number, store no value.
std::optional<qint32> readMaxAge(const QString& text, const QLocale& locale = QLocale());

// A day count: the number in the locale, or empty (the placeholder "never") when unset.
QString daysText(const std::optional<qint32>& days, const QLocale& locale = QLocale());
// Reads a day count: below 1, blank, or not a 32-bit whole number stores unset.
std::optional<qint32> readDays(const QString& text, const QLocale& locale = QLocale());
// The filter every stored day count passes: below 1 is unset.
std::optional<qint32> keptDays(std::optional<qint32> days);

// The storage class field: empty text is unset, anything else (spaces too) is kept.
std::optional<QString> readStorageClass(const QString& text);

// The rule "Add Rule" appends to the CORS list.
CORSRule newCorsRule();
// The rule "Add Rule" appends to a lifecycle list: "rule-<n>" with the first n from the list's
// size + 1 that no rule of the list is named, enabled, every object, unfinished uploads aborted
// after 7 days.
LifecycleRule newLifecycleRule(const QList<LifecycleRule>& rules);

// A rule read from the bucket that also uses what the editor can't show: the line that marks it
// ("Also uses a tag filter and an expiration date. …"), or empty for a rule without such parts.
QString markText(const LifecycleRule& rule);
// Whether only the name and Enabled of the rule can change (it is marked).
bool isMarked(const LifecycleRule& rule);

// Texts longer than this are shown cut in the rule editors, and such a field can't be edited.
constexpr qsizetype kShownChars = 2048;
// The text a field shows: whole, or its first kShownChars characters and "…".
QString shownText(const QString& text);
bool isCut(const QString& text);

}  // namespace vfsapp::RuleFields
