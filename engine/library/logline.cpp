#include "library/logline.h"

#include <cctype>

#include "base/json.h"
#include "base/jsonread.h"
#include "base/log.h"

namespace vfs::library {

std::string libraryLogLine(const std::string& record) {
  std::string text = record;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("msg") || !j["msg"].is_string())
    return escapeControls(text) + "\n";  // not a record (a crash report): escaped as it is
  // "2026-12-17T09:35:42.169344+00:00" -> "2026/12/17 09:35:42", the time as the child wrote it.
  std::string time = jsonText(j, "time").substr(0, 19);
  if (time.size() == 19) {
    time[4] = time[7] = '/';
    time[10] = ' ';
  }
  std::string level = jsonText(j, "level");
  if (level == "warning") level = "notice";  // the library's NOTICE level
  for (auto& c : level) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (level.size() < 6) level.resize(6, ' ');
  std::string object = jsonText(j, "object");
  std::string msg = (object.empty() ? "" : object + ": ") + jsonText(j, "msg");
  return escapeControls(time) + " " + escapeControls(level) + ": " + escapeControls(msg) + "\n";
}

}  // namespace vfs::library
