/*
 * Builds the identity string of an editor target from its kind and payload, and hands the payload
 * back as optional copies. The header's equality compares these strings, so two targets of one
 * kind with the same record id are equal even when the rest of the records differs.
 */
#include "Editor/EditorTarget.h"

namespace vfsapp {

QString EditorTarget::id() const {
  switch (m_kind) {
    case Kind::Edit:
      return QStringLiteral("edit-") + std::get<ConnectionItem>(m_payload).id;
    case Kind::Duplicate:
      return QStringLiteral("dup-") + std::get<ConnectionItem>(m_payload).id;
    case Kind::EditRclone:
      return QStringLiteral("rclone-") + std::get<ConnectionItem>(m_payload).id;
    case Kind::Prefilled:
      return QStringLiteral("prefill-") +
             std::get<ConnectionPrefill>(m_payload).id.toString(QUuid::WithoutBraces).toUpper();
    case Kind::NewInGroup:
      return QStringLiteral("new-in-") + std::get<QString>(m_payload);
    case Kind::New:
      break;
  }
  return QStringLiteral("new");
}

std::optional<ConnectionItem> EditorTarget::source() const {
  if (const auto* item = std::get_if<ConnectionItem>(&m_payload)) return *item;
  return std::nullopt;
}

// A duplicate carries a ConnectionItem too, so the kind has to be checked before source() is
// asked.
std::optional<ConnectionItem> EditorTarget::edited() const {
  if (m_kind == Kind::Edit || m_kind == Kind::EditRclone) return source();
  return std::nullopt;
}

std::optional<ConnectionPrefill> EditorTarget::prefill() const {
  if (const auto* p = std::get_if<ConnectionPrefill>(&m_payload)) return *p;
  return std::nullopt;
}

std::optional<QString> EditorTarget::group() const {
  if (const auto* g = std::get_if<QString>(&m_payload)) return *g;
  return std::nullopt;
}

}  // namespace vfsapp
