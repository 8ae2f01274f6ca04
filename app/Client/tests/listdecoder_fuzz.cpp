// libFuzzer target: any bytes as the reply line of "list" request 7. The reader without a
// document tree may only give what the general codec gives: a listing the codec reads the same,
// or none where the codec reads a null result; everything else (bad, truncated or unusual lines)
// must be left to the codec. Nothing may crash or read past the line's padding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Client/Codec.h"
#include "Client/ListDecoder.h"

using namespace vfsapp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the padding the engine client leaves after a line, so that reading past it is seen.
  QByteArray line;
  line.reserve(qsizetype(size) + ListDecoder::kPadding);
  line.append(reinterpret_cast<const char*>(data), qsizetype(size));
  Listing listing;
  const ListDecoder::Outcome got = ListDecoder::decodeReply(line, 7, listing);
  if (got == ListDecoder::Outcome::Other) return 0;
  std::optional<Listing> general;
  try {
    const Json j = Json::parse(line.begin(), line.end());
    if (j.value("id", Json()) != 7 || (j.contains("error") && !j["error"].is_null()) ||
        (j.contains("event") && !j["event"].is_null()))
      std::abort();
    general = codec::decode<std::optional<Listing>>(j.at("result"), QStringLiteral("result"));
  } catch (const std::exception&) {
    std::abort();  // the reader took a line the codec refuses
  }
  if (got == ListDecoder::Outcome::Null) {
    if (general) std::abort();
    return 0;
  }
  if (!general || general->entries != listing.entries || general->path != listing.path ||
      general->connection != listing.connection || !(general->features == listing.features))
    std::abort();
  return 0;
}
