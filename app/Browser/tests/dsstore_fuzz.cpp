// libFuzzer target: any bytes as a .DS_Store file and as a property list. Nothing may crash,
// hang or grow without bound, a bad file never yields view settings, and a decoded property
// list never nests deeper than the decoder's limit.
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "Browser/DsStore.h"
#include "Browser/PropertyList.h"

namespace {

// The nesting of a decoded value. A binary list shares objects it references more than once, so
// the value is a graph whose paths multiply with its depth: every container is measured once,
// by the identity of its shared contents.
class Depth {
 public:
  int of(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantList) {
      const QVariantList list = v.toList();
      return memo(list.constData(), [&] { return deepest(list) + 1; });
    }
    if (v.typeId() == QMetaType::QVariantMap) {
      const QVariantMap map = v.toMap();
      if (map.isEmpty()) return 1;
      return memo(&*map.constBegin(), [&] { return deepest(map) + 1; });
    }
    if (v.typeId() == QMetaType::fromType<vfsapp::PropertyList::OtherDictionary>().id()) {
      const auto d = v.value<vfsapp::PropertyList::OtherDictionary>();
      return memo(d.keys.constData(),
                  [&] { return std::max(deepest(d.keys), deepest(d.values)) + 1; });
    }
    return 0;
  }

 private:
  template <class Items>
  int deepest(const Items& items) {
    int d = 0;
    for (const QVariant& item : items) d = std::max(d, of(item));
    return d;
  }
  // An empty container has no contents to share: it is measured each time (at no cost).
  template <class F>
  int memo(const void* key, F measure) {
    if (!key) return measure();
    if (const auto it = m_seen.find(key); it != m_seen.end()) return it->second;
    const int d = measure();
    m_seen.emplace(key, d);
    return d;
  }
  std::unordered_map<const void*, int> m_seen;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString folder = QStringLiteral(".");
  const auto found = vfsapp::DsStore::records(bytes, folder);
  const auto view = vfsapp::DsStore::folderView(bytes, folder);
  if (!found && view) std::abort();  // a bad file gives no view settings
  for (const auto& value : found.value_or(vfsapp::DsStore::Records{}))
    if (value.type == vfsapp::DsStore::Value::Type::Blob)
      (void)vfsapp::PropertyList::decode(value.bytes);
  if (const auto list = vfsapp::PropertyList::decode(bytes))
    if (Depth().of(*list) > vfsapp::PropertyList::kMaxDepth) std::abort();
  return 0;
}
