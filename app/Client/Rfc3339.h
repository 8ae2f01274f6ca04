// Strict RFC 3339 date-times: "2024-03-07T14:05:09.123456789+01:00" or "…Z".
// Upper-case "T" and "Z" only, a zone is required, seconds 00–59, real calendar days, offsets up
// to ±23:59. QDateTime's ISO parser accepts far more and keeps milliseconds only.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "Client/Timestamp.h"

namespace vfsapp::Rfc3339 {

// With a fractional part (one or more digits; digits past the ninth are dropped).
std::optional<Timestamp> parseFractional(QStringView text);
// Without a fractional part.
std::optional<Timestamp> parseWhole(QStringView text);
// The engine client's rule: with a fractional part, else without.
std::optional<Timestamp> parse(QStringView text);

// UTC, whole seconds, "Z": "2024-03-07T13:05:09Z".
QString formatUtc(const Timestamp& t);

}  // namespace vfsapp::Rfc3339
