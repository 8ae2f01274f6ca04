/*
 * Maps a file name's extension to a MIME type through one table, built on the first lookup and
 * only read afterwards. build() fills it in layers, from built-in types through the system's files
 * to fixed additions and overrides, and the order of the layers decides which type wins.
 * Table::set writes every entry, so charset handling and the lower-case index are the same for
 * each source. mimeTypeOfName then looks up the text from the last dot.
 */
#include "engine/browse/mimetypes.h"

#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "base/strings.h"

namespace vfs::engine {

namespace {

// Keys keep their leading dot. Each entry is stored under its own spelling and under its
// lower-case form, so that find can prefer an exact match and still resolve other spellings.
struct Table {
  std::unordered_map<std::string, std::string> exact, lower;

  // Looks at exact spellings only, unlike find: with ".c" known, has(".C") is still false, so
  // loadGlobs can give ".C" a type of its own.
  bool has(const std::string& ext) const { return exact.count(ext) > 0; }
  const std::string* find(const std::string& ext) const {
    if (auto it = exact.find(ext); it != exact.end()) return &it->second;
    if (auto it = lower.find(toLower(ext)); it != lower.end()) return &it->second;
    return nullptr;
  }
  void set(const std::string& ext, std::string type) {
    // A text type without a charset is given UTF-8, as the library's table does.
    if (type.rfind("text/", 0) == 0 && type.find("charset=") == std::string::npos) {
      // Other parameters are cut off before the charset is added: "text/csv; header=present"
      // becomes "text/csv; charset=utf-8". A type that already names a charset is stored as given.
      type = toLower(trim(type.substr(0, type.find(';'))));
      type += "; charset=utf-8";
    }
    exact[ext] = type;
    // When two spellings share a lower-case form, the one set last answers for spellings that have
    // no exact entry.
    lower[toLower(ext)] = type;
  }

  // The shared MIME database: "weight:type:*.ext[:flags]" lines in weight order, the first
  // type of an extension kept; other globs are ignored.
  bool loadGlobs(const std::string& file) {
    std::ifstream in(file);
    // False means only that the file couldn't be opened, which is what makes build() try the next
    // source. A file that opens but holds no usable line still counts as loaded.
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::stringstream ss(line);
      for (std::string part; std::getline(ss, part, ':');) f.push_back(part);
      if (!line.empty() && line.back() == ':') f.push_back("");
      // The size checks come before any character is indexed. "50:text/plain:*.txt" splits into
      // three fields and gives ".txt"; a glob shorter than three characters has no extension after
      // "*." and is passed over.
      if (f.size() < 3 || f[0].empty() || f[2].size() < 3) continue;
      if (f[0][0] == '#' || f[2][0] != '*' || f[2][1] != '.') continue;
      std::string ext = f[2].substr(1);
      // Since has() also sees what build() set earlier, a built-in type is kept over the
      // database's type for the same spelling.
      if (ext.find_first_of("?*[") != std::string::npos || has(ext)) continue;
      set(ext, f[1]);
    }
    return true;
  }

  // A mime.types file: "type ext ext …" lines, "#" comments; later files override.
  void loadTypes(const std::string& file) {
    // A file that can't be opened yields no lines, so a missing one changes nothing.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      std::stringstream ss(line);
      std::string type, ext;
      // The extraction fails on a blank line, so type[0] is read only when there is a word.
      if (!(ss >> type) || type[0] == '#') continue;
      while (ss >> ext) {
        // A "#" word ends the line's extensions: "text/plain txt log # notes" sets ".txt" and
        // ".log" only.
        if (ext[0] == '#') break;
        set("." + ext, type);
      }
    }
  }
};

// The layers must stay in this order, because loadGlobs and the additions yield to what is already
// there, while loadTypes and the overrides replace it.
Table build() {
  Table t;
  const std::pair<const char*, const char*> builtin[] = {{".avif", "image/avif"},
                                                         {".css", "text/css; charset=utf-8"},
                                                         {".gif", "image/gif"},
                                                         {".htm", "text/html; charset=utf-8"},
                                                         {".html", "text/html; charset=utf-8"},
                                                         {".jpeg", "image/jpeg"},
                                                         {".jpg", "image/jpeg"},
                                                         {".js", "text/javascript; charset=utf-8"},
                                                         {".json", "application/json"},
                                                         {".mjs", "text/javascript; charset=utf-8"},
                                                         {".pdf", "application/pdf"},
                                                         {".png", "image/png"},
                                                         {".svg", "image/svg+xml"},
                                                         {".wasm", "application/wasm"},
                                                         {".webp", "image/webp"},
                                                         {".xml", "text/xml; charset=utf-8"}};
  for (auto [ext, type] : builtin) t.set(ext, type);
  // Short-circuiting makes these alternatives: the second database is read only if the first can't
  // be opened, and the mime.types files only if neither can. Unlike the databases, those files can
  // replace built-in types.
  if (!t.loadGlobs("/usr/local/share/mime/globs2") && !t.loadGlobs("/usr/share/mime/globs2"))
    for (const char* f : {"/etc/mime.types", "/etc/apache2/mime.types", "/etc/apache/mime.types",
                          "/etc/httpd/conf/mime.types"})
      t.loadTypes(f);
  // The library's additions, each only where nothing above knew the extension.
  const std::pair<const char*, const char*> extra[] = {{".flac", "audio/flac"},
                                                       {".mpga", "audio/mpeg"},
                                                       {".mpega", "audio/mpeg"},
                                                       {".mp2", "audio/mpeg"},
                                                       {".mp3", "audio/mpeg"},
                                                       {".m4a", "audio/mpeg"},
                                                       {".oga", "audio/ogg"},
                                                       {".ogg", "audio/ogg"},
                                                       {".opus", "audio/ogg"},
                                                       {".spx", "audio/ogg"},
                                                       {".wav", "audio/x-wav"},
                                                       {".tiff", "image/tiff"},
                                                       {".tif", "image/tiff"},
                                                       {".dif", "video/dv"},
                                                       {".dv", "video/dv"},
                                                       {".fli", "video/fli"},
                                                       {".mpeg", "video/mpeg"},
                                                       {".mpg", "video/mpeg"},
                                                       {".mpe", "video/mpeg"},
                                                       {".ts", "video/MP2T"},
                                                       {".mp4", "video/mp4"},
                                                       {".qt", "video/quicktime"},
                                                       {".mov", "video/quicktime"},
                                                       {".ogv", "video/ogg"},
                                                       {".webm", "video/webm"},
                                                       {".avi", "video/x-msvideo"},
                                                       {".mpv", "video/x-matroska"},
                                                       {".mkv", "video/x-matroska"},
                                                       {".srt", "application/x-subrip"}};
  // The check uses find, which ignores case as a second step, so an extension known only as ".MP3"
  // also keeps ".mp3" from being added.
  for (auto [ext, type] : extra)
    if (!t.find(ext)) t.set(ext, type);
  // Types the library's backends register over everything above, whatever it said.
  const std::pair<const char*, const char*> overrides[] = {
      {".epub", "application/epub+zip"},
      {".json", "application/json"},
      {".doc", "application/msword"},
      {".pdf", "application/pdf"},
      {".rtf", "application/rtf"},
      {".xls", "application/vnd.ms-excel"},
      {".odp", "application/vnd.oasis.opendocument.presentation"},
      {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
      {".odt", "application/vnd.oasis.opendocument.text"},
      {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {".wmf", "application/x-msmetafile"},
      {".zip", "application/zip"},
      {".bmp", "image/bmp"},
      {".jpg", "image/jpeg"},
      {".pjpeg", "image/pjpeg"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".csv", "text/csv"},
      {".html", "text/html"},
      {".txt", "text/plain"},
      {".tsv", "text/tab-separated-values"},
      {".desktop", "application/x-link-desktop"},
      {".url", "application/x-link-url"},
      {".webloc", "application/x-link-webloc"},
      {".js", "application/javascript"}};
  // These pass through set as well, so ".csv" ends as "text/csv; charset=utf-8", while ".js" loses
  // its built-in text type and ends as "application/javascript" with no charset.
  for (auto [ext, type] : overrides) t.set(ext, type);
  return t;
}

}  // namespace

const std::string& mimeTypeOfName(std::string_view name) {
  // Initialization of a local static runs once even when several threads arrive together, as
  // statEach's workers may. The table is const afterwards, so lookups need no lock, and the
  // returned references stay valid after the call.
  static const Table table = build();
  static const std::string fallback = "application/octet-stream";
  // Only the last dot counts: "a.tar.gz" is looked up as ".gz", and ".hidden" as an extension of
  // its own. A name ending in a dot gives ".", which no source can add, so it falls back.
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return fallback;
  const std::string* type = table.find(std::string(name.substr(dot)));
  // The system's files can supply a word that isn't a MIME type; without a "/" it is treated as
  // unknown.
  if (!type || type->find('/') == std::string::npos) return fallback;
  return *type;
}

}  // namespace vfs::engine
