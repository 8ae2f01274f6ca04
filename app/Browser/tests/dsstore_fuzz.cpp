// libFuzzer target: any bytes as a .DS_Store file and as a property list. Nothing may crash,
// hang or grow without bound, a bad file never yields view settings, and a decoded property
// list never nests deeper than the decoder's limit.
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Browser/DsStore.h"
#include "Browser/PropertyList.h"

namespace {

int depthOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QVariantList) {
    int deepest = 0;
    for (const QVariant& item : v.toList()) deepest = std::max(deepest, depthOf(item));
    return deepest + 1;
  }
  if (v.typeId() == QMetaType::QVariantMap) {
    int deepest = 0;
    for (const QVariant& item : v.toMap()) deepest = std::max(deepest, depthOf(item));
    return deepest + 1;
  }
  if (v.typeId() == QMetaType::fromType<vfsapp::PropertyList::OtherDictionary>().id()) {
    const auto d = v.value<vfsapp::PropertyList::OtherDictionary>();
    int deepest = 0;
    for (const QVariant& item : d.keys) deepest = std::max(deepest, depthOf(item));
    for (const QVariant& item : d.values) deepest = std::max(deepest, depthOf(item));
    return deepest + 1;
  }
  return 0;
}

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
    if (depthOf(*list) > vfsapp::PropertyList::kMaxDepth) std::abort();
  return 0;
}
