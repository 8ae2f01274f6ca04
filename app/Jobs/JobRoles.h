// Roles the jobs screens' models answer besides Qt's own; the views draw them (glyphs, styles,
// the running spinner).
#pragma once

#include <Qt>

#include "Models/RecordModel.h"

namespace vfsapp::JobRoles {

// A symbol name (QString) drawn before the text; empty: none.
inline constexpr int Symbol = RecordModel::IdentityRole + 10;
// The symbol's colour (QColor); invalid: the text's secondary colour.
inline constexpr int SymbolColor = RecordModel::IdentityRole + 11;
// How the text reads (TextStyle as int).
inline constexpr int Style = RecordModel::IdentityRole + 12;
// The row's job is running now (bool): the Last Run cell shows a spinner and "Running".
inline constexpr int Running = RecordModel::IdentityRole + 13;

enum TextStyle { Primary = 0, Secondary, Tertiary, Medium, Error };

}  // namespace vfsapp::JobRoles
