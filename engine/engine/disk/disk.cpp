/*
 * Builds POSIX shell scripts as text, hands them to a script runner and turns the lines they print
 * into volumes, sweep results or move reports. A script and the code reading its output share
 * record tags and field order, so a change to one needs the same change in the other. The table in
 * sweepCategories drives the sweep script, the filter on its output and the check on what may be
 * moved. A move first asks the host for its system and home folder, tests the whole list of paths
 * against that table, and only then sends the script that moves them. The functions taking a
 * connection name obtain a runner and pass it to their counterparts taking a runner.
 */
#include "engine/disk/disk.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "base/strings.h"
#include "paths/paths.h"

namespace vfs::engine {

namespace {

// Words that name this computer's own facilities; a macOS build says "this Mac" here.
const char* const kLocalTrashRefusal = "the app moves this computer's items to the Trash itself";

// A final newline adds no empty last line, so "a\nb\n" gives two lines, while blank lines in the
// middle are kept.
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(s);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Empty fields are kept: "a\t\tb" gives three fields and "" gives one empty field. The parsers
// tell records apart by field count, so collapsing them would shift the columns.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    size_t j = s.find(sep, i);
    out.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) return out;
    i = j + 1;
  }
}

// Runs of blanks count as one separator, unlike in split; the padded columns of df need that.
std::vector<std::string> fields(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string f;
  while (in >> f) out.push_back(f);
  return out;
}

// A whole decimal number (no sign, no blanks) times `unit`; false when it isn't one or when the
// product doesn't fit a signed 64-bit count (a host's answer never wraps into a negative size).
bool wholeNumber(const std::string& s, int64_t& out, int64_t unit = 1) {
  // Without this test an empty field would skip the loop and be read as 0.
  if (s.empty()) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    // The builtins return true on overflow. For "9223372036854775808" the last multiplication
    // still fits, giving 9223372036854775800, and adding the final 8 goes one past the largest
    // value.
    if (__builtin_mul_overflow(v, int64_t{10}, &v) || __builtin_add_overflow(v, c - '0', &v))
      return false;
  }
  // With a unit of 1024 the largest accepted number is 9007199254740991; one more makes exactly
  // 2^63 and is refused.
  if (__builtin_mul_overflow(v, unit, &v)) return false;
  // Written only on success, so a caller's variable keeps its earlier value after a refusal.
  out = v;
  return true;
}

// "/media/disk/" gives "disk". "/" gives an empty string, and parseDF sets its own name for the
// root.
std::string lastElement(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The slash added to top keeps "/devices" from counting as a path under "/dev".
bool underOrAt(const std::string& path, const std::string& top) {
  return path == top || path.rfind(top + "/", 0) == 0;
}

// /proc/mounts writes blanks and a few other bytes of mount points as "\ooo".
std::string unescapeMount(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    // The bounds test comes first, so a backslash within the last three bytes is copied as it
    // stands instead of reading past the end.
    auto octal = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '7'; };
    if (s[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      // For "\040" this is 0*64 + 4*8 + 0 = 32, a blank. Skipping three here plus the loop's own
      // step passes over all four characters.
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// volumesScript prints this line between the df report and the mount table, and parseDF cuts the
// output at it, so both must use the same text.
const char* const kMountsMarker = "#mounts";

// Kernel and memory file systems: never a volume a user keeps files on.
bool pseudoType(const std::string& t) {
  // Matched on the exact type name; a type that isn't listed counts as a real volume.
  static const std::set<std::string> kinds = {
      "tmpfs",     "devtmpfs",        "overlay",     "squashfs", "efivarfs", "proc",
      "sysfs",     "cgroup",          "cgroup2",     "devpts",   "mqueue",   "debugfs",
      "tracefs",   "securityfs",      "pstore",      "bpf",      "configfs", "fusectl",
      "hugetlbfs", "binfmt_misc",     "autofs",      "ramfs",    "nsfs",     "rpc_pipefs",
      "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "nfsd",
  };
  return kinds.count(t) > 0;
}

bool isDarwin(const std::string& os) { return os == "Darwin"; }

}  // namespace

// The rows are static, so SweepResult can hold plain pointers to them. An id such as "caches"
// occurs once per system, so a lookup has to compare os as well. Ids go unquoted into the shell
// script and into a sed expression, and must therefore stay plain words.
const std::vector<SweepCategory>& sweepCategories() {
  static const std::string devDetail =
      "Downloaded packages for npm, pnpm, Cargo, Gradle, Composer, Bun, Go and Maven; they're "
      "fetched again when "
      "needed.";
  // The last value of a row decides what an item is: with "Library/Caches" and true,
  // "Library/Caches/com.example" is an item and the folder isn't; with ".npm/_cacache" and false,
  // only that folder is. Rows marked "info" are measured, but sweepAllowed never lets them move.
  // Row order is also the order of the categories in a result.
  static const std::vector<SweepCategory> table = {
      {"caches",
       "App caches",
       "Data apps keep to load faster and rebuild when it's gone. Quit an app before clearing its "
       "cache.",
       "safe",
       "Darwin",
       {"Library/Caches"},
       true},
      {"logs",
       "Logs",
       "Diagnostic logs and crash reports from apps.",
       "safe",
       "Darwin",
       {"Library/Logs"},
       true},
      {"derived",
       "Xcode DerivedData",
       "Build products and indexes; Xcode rebuilds them on the next build.",
       "safe",
       "Darwin",
       {"Library/Developer/Xcode/DerivedData"},
       true},
      {"devicesupport",
       "Device support files",
       "Symbols for devices you've debugged on. Xcode downloads them again when that device "
       "connects.",
       "safe",
       "Darwin",
       {"Library/Developer/Xcode/iOS DeviceSupport",
        "Library/Developer/Xcode/watchOS DeviceSupport",
        "Library/Developer/Xcode/tvOS DeviceSupport",
        "Library/Developer/Xcode/visionOS DeviceSupport"},
       true},
      {"simcaches",
       "Simulator caches",
       "Caches of the iOS Simulator runtimes.",
       "safe",
       "Darwin",
       {"Library/Developer/CoreSimulator/Caches"},
       true},
      {"devcaches",
       "Package manager caches",
       devDetail,
       "safe",
       "Darwin",
       {".npm/_cacache", ".pnpm-store", "Library/pnpm/store", ".cargo/registry/cache",
        ".gradle/caches", ".composer/cache", ".bun/install/cache", "go/pkg/mod/cache",
        ".m2/repository"},
       false},
      {"archives",
       "Xcode archives",
       "Builds you've archived for release. Keep the ones you may need to symbolicate crash "
       "reports for.",
       "review",
       "Darwin",
       {"Library/Developer/Xcode/Archives"},
       true},
      {"backups",
       "iPhone and iPad backups",
       "Local device backups. Delete only ones you no longer need. (Needs Full Disk Access to "
       "measure.)",
       "review",
       "Darwin",
       {"Library/Application Support/MobileSync/Backup"},
       true},
      {"trash",
       "Trash",
       "Already in the Trash: empty it in the file manager to free the space.",
       "info",
       "Darwin",
       {".Trash"},
       false},
      {"caches",
       "Caches",
       "Data programs keep to run faster and rebuild when it's gone.",
       "safe",
       "Linux",
       {".cache"},
       true},
      // The Linux homes of what the logs row measures on macOS: session error logs and npm's debug
      // logs.
      {"logs",
       "Logs",
       "Diagnostic logs and crash reports from apps.",
       "safe",
       "Linux",
       {".xsession-errors", ".xsession-errors.old", ".npm/_logs"},
       false},
      {"devcaches",
       "Package manager caches",
       devDetail,
       "safe",
       "Linux",
       {".npm/_cacache", ".local/share/pnpm/store", ".cargo/registry/cache", ".gradle/caches",
        ".composer/cache", ".bun/install/cache", "go/pkg/mod/cache", ".m2/repository"},
       false},
      {"trash", "Trash", "Already in the Trash.", "info", "Linux", {".local/share/Trash"}, false},
  };
  return table;
}

// ---- volumes ----

std::string volumesScript() {
  // The kernel's mount table follows the report where there is one, so that memory and kernel
  // file systems can be told apart by their type, not only by their device name.
  return std::string("uname -s; df -kP; if [ -r /proc/self/mounts ]; then echo '") + kMountsMarker +
         "'; cat /proc/self/mounts; fi\n";
}

// Expects the system name on the first line, df's header on the second and volumes from the third
// on, up to the marker if there is one.
std::vector<Volume> parseDF(const std::string& output) {
  std::vector<std::string> lines = splitLines(trim(output));
  std::vector<Volume> vols;
  if (lines.size() < 2) return vols;
  std::string os = trim(lines[0]);
  bool darwin = isDarwin(os);

  // Mount point -> file system type, from the mount table after the marker (Linux hosts).
  std::map<std::string, std::string> types;
  // Without a marker all remaining lines are df rows, as on a host with no readable
  // /proc/self/mounts.
  size_t end = lines.size();
  for (size_t i = 2; i < lines.size(); i++) {
    if (trim(lines[i]) != kMountsMarker) continue;
    end = i;
    for (size_t j = i + 1; j < lines.size(); j++) {
      auto f = fields(lines[j]);
      // A mount table row starts with device, mount point and type. Undoing the escapes makes the
      // key comparable with df's spelling, and a later row for the same mount point replaces the
      // earlier one.
      if (f.size() >= 3) types[unescapeMount(f[1])] = f[2];
    }
    break;
  }

  // Device names are checked as well as types, so the common memory file systems are dropped even
  // when no mount table came with the report.
  static const std::set<std::string> skipDevices = {"tmpfs", "devtmpfs", "overlay",  "udev",
                                                    "none",  "squashfs", "efivarfs", "shm"};
  static const char* const skipMounts[] = {"/proc", "/sys",      "/dev",           "/run",
                                           "/snap", "/boot/efi", "/var/lib/docker"};
  for (size_t i = 2; i < end; i++) {
    auto f = fields(lines[i]);
    // A df row has device, blocks, used, available, capacity and mount point; anything shorter
    // can't be a volume.
    if (f.size() < 6) continue;
    std::string mount = f[5];
    // A mount point with blanks was cut into several fields, so everything after the fifth is put
    // back together: "/Volumes/Back" and "Up" become "/Volumes/Back Up".
    for (size_t k = 6; k < f.size(); k++) mount += " " + f[k];
    int64_t total = 0, free = 0;
    // df -k counts in units of 1024 bytes. A total that is unreadable, zero or too large drops the
    // whole row, whereas a bad free count below only becomes 0.
    if (!wholeNumber(f[1], total, 1024) || total <= 0) continue;
    if (!wholeNumber(f[3], free, 1024)) free = 0;
    Volume v;
    v.mount = mount;
    v.name = lastElement(mount);
    if (darwin) {
      // Checked before the mount point, so a devfs mounted under /Volumes is left out too.
      if (f[0] == "devfs") continue;
      // On macOS only the data volume and mounts under /Volumes are kept; "/" and the other system
      // volumes fall to the last branch.
      if (mount == "/System/Volumes/Data")
        v.name = "Startup Disk";
      else if (mount.rfind("/Volumes/", 0) != 0)
        continue;
    } else if (mount == "/") {
      // The root file system is listed whatever it is made of (a container's root is an overlay).
      v.name = "Root";
    } else {
      if (skipDevices.count(f[0])) continue;
      bool skip = false;
      for (const char* m : skipMounts) skip = skip || underOrAt(mount, m);
      // A mount point absent from the table isn't held against the volume; it then passes on its
      // device name and path alone.
      auto t = types.find(mount);
      if (skip || (t != types.end() && pseudoType(t->second))) continue;
    }
    v.total = total;
    v.free = free;
    // Derived from the available count, not from df's own Used column: a total of 100000000 blocks
    // with 55000000 available gives 45000000 used, even if the report prints 40000000.
    v.used = v.total - v.free;  // both in [0, INT64_MAX]: the difference fits
    vols.push_back(std::move(v));
  }
  // The comparison knows just two groups, the main volume and the rest; the stable sort keeps df's
  // order within each.
  std::stable_sort(vols.begin(), vols.end(), [](const Volume& a, const Volume& b) {
    auto first = [](const Volume& v) { return v.name == "Startup Disk" || v.name == "Root"; };
    return first(a) && !first(b);
  });
  return vols;
}

// ---- sweep ----

namespace {

// Shell functions both the sweep and the move use. vfs_real: every element of a path relative
// to the current folder (the home folder) is a folder of its own, never a link; "" passes.
const char* const kRealFunction =
    "vfs_real() {\n"
    "  [ -n \"$1\" ] || return 0\n"
    "  vfs_p=.; vfs_r=$1/\n"
    "  while [ -n \"$vfs_r\" ]; do\n"
    "    vfs_p=$vfs_p/${vfs_r%%/*}; vfs_r=${vfs_r#*/}\n"
    "    [ -L \"$vfs_p\" ] && return 1\n"
    "    [ -d \"$vfs_p\" ] || return 1\n"
    "  done\n"
    "}\n";

// The `stat` words that print "<device>:<inode>" of a path itself (never a link's target).
std::string statWords(const std::string& os) {
  // BSD stat takes its format with -f, GNU stat with -c. The sweep's ids are later compared as
  // text with those taken at the move, so both scripts must get their words from here.
  return isDarwin(os) ? "stat -f '%d:%i'" : "stat -c '%d:%i'";
}

// The Trash of a freedesktop host: $XDG_DATA_HOME/Trash, $HOME/.local/share/Trash when that
// variable is unset, empty or not absolute.
const char* const kFreedesktopTrash =
    "vfs_x=${XDG_DATA_HOME:-$HOME/.local/share}\n"
    "case $vfs_x in /*) ;; *) vfs_x=$HOME/.local/share ;; esac\n"
    "vfs_t=\"$vfs_x/Trash\"\n";

// ".cargo/registry/cache" gives ".cargo/registry". A name without a slash gives "", which vfs_real
// accepts because the item then lies directly in the home folder.
std::string parentOf(const std::string& rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

}  // namespace

// The script prints OS, HOME and, on Linux, TRASH lines, then "<category>\t<KiB>\t<path>" for
// sizes and "N\t<device>:<inode>\t<path>" for identities. Apart from the Linux Trash, paths are
// relative to the home folder, because the script changes into it first.
std::string sweepScript() {
  // The script stops when HOME is empty or can't be entered; otherwise the relative folders below
  // would be looked up wherever the shell happened to start.
  std::string s =
      "printf 'OS\\t%s\\nHOME\\t%s\\n' \"$(uname -s)\" \"$HOME\"\n"
      "[ -n \"$HOME\" ] && cd \"$HOME\" || exit 1\n" +
      std::string(kRealFunction) +
      // Measures the given paths that exist (a link as the link itself: `du` and `stat` never
      // follow one named on their command line), four to a `du`, six `du` at once, at low
      // priority; then names each one's device and inode.
      "vfs_measure() {\n"
      "  vfs_id=$1; shift; vfs_any=\n"
      "  for p in \"$@\"; do { [ -e \"$p\" ] || [ -L \"$p\" ]; } && vfs_any=1; done\n"
      "  [ -n \"$vfs_any\" ] || return 0\n"
      "  for p in \"$@\"; do { [ -e \"$p\" ] || [ -L \"$p\" ]; } && printf '%s\\000' \"$p\"; "
      "done |\n"
      "    xargs -0 -n 4 -P 6 nice -n 10 du -skx 2>/dev/null | sed \"s/^/$vfs_id\t/\"\n"
      "  for p in \"$@\"; do\n"
      "    { [ -e \"$p\" ] || [ -L \"$p\" ]; } || continue\n"
      "    vfs_i=$(vfs_stat \"$p\" 2>/dev/null) && printf 'N\\t%s\\t%s\\n' \"$vfs_i\" \"$p\"\n"
      "  done\n"
      "}\n"
      "case \"$(uname -s)\" in\n";
  // The script is written before the host's system is known, so it carries a branch for both. On a
  // third system no branch runs and only the OS and HOME lines come back.
  for (const char* os : {"Darwin", "Linux"}) {
    s += std::string(os) + ")\n";
    // vfs_measure, defined earlier in the script, calls vfs_stat by name. The shell looks a
    // function up when it is called, so defining it here is early enough.
    s += "  vfs_stat() { " + statWords(os) + " -- \"$1\"; }\n";
    for (const auto& c : sweepCategories()) {
      if (c.os != os) continue;
      // The macOS Trash takes the ordinary route below, as a folder relative to the home.
      if (!isDarwin(os) && c.id == "trash") {
        // The home Trash where the freedesktop rule puts it, which may lie outside the home.
        s += kFreedesktopTrash;
        // parseSweep accepts only this exact path as the Linux Trash item once the line has been
        // read, so it must be the same path that is measured next.
        s += "  printf 'TRASH\\t%s\\n' \"$vfs_t\"\n";
        s += "  vfs_measure " + c.id + " \"$vfs_t\"\n";
        continue;
      }
      // Never through a link: a category folder (children) or the folder holding the item (no
      // children) reached through one measures nothing.
      s += "  set --\n";
      // The folder is quoted but the patterns after it are not, so the shell expands them. The
      // second pattern adds hidden entries without "." and "..". A pattern that matches nothing
      // stays in the list as text, and the existence test in vfs_measure drops it.
      for (const auto& f : c.folders) {
        if (c.children)
          s += "  vfs_real " + shellQuote(f) + " && set -- \"$@\" " + shellQuote(f) + "/* " +
               shellQuote(f) + "/.[!.]*\n";
        else
          s +=
              "  vfs_real " + shellQuote(parentOf(f)) + " && set -- \"$@\" " + shellQuote(f) + "\n";
      }
      // The list may be empty when every folder was missing or reached through a link; vfs_measure
      // then prints nothing.
      s += "  vfs_measure " + c.id + " \"$@\"\n";
    }
    s += "  ;;\n";
  }
  s += "esac\n";
  return s;
}

namespace {

// Whether rel (relative to the home folder) is one of the category's items.
bool isItemOf(const SweepCategory& c, const std::string& rel) {
  for (const auto& f : c.folders) {
    if (!c.children) {
      if (rel == f) return true;
      continue;
    }
    // The length test excludes the folder itself and also makes reading rel[f.size()] valid. The
    // slash test keeps ".cachex/y" from matching ".cache".
    if (rel.size() <= f.size() + 1 || rel.compare(0, f.size(), f) != 0 || rel[f.size()] != '/')
      continue;
    std::string name = rel.substr(f.size() + 1);
    // Only direct entries count, so ".cache/deep/er" is refused. "." and ".." would name the
    // folder itself or its parent.
    if (name.find('/') == std::string::npos && name != "." && name != "..") return true;
  }
  return false;
}

}  // namespace

// Works in two passes: all lines are collected first and then matched against the table. An
// identity may therefore arrive after its size, as it does in the script's output, and categories
// come out in table order.
Sweep parseSweep(const std::string& output) {
  Sweep sw;
  struct Line {
    std::string id, rel;
    int64_t bytes;
  };
  std::vector<Line> measured;
  std::map<std::string, std::string> fileIds;  // rel -> "<device>:<inode>"
  for (const auto& line : splitLines(output)) {
    auto f = split(line, '\t');
    // These records have exactly two fields, so a size or identity line can't be mistaken for one.
    if (f.size() == 2 && (f[0] == "OS" || f[0] == "HOME" || f[0] == "TRASH")) {
      (f[0] == "OS" ? sw.os : f[0] == "HOME" ? sw.home : sw.trash) = f[1];
      continue;
    }
    if (f.size() < 3) continue;
    std::string rel = f[2];
    // A path may contain tabs itself; the pieces after the second field are joined again.
    for (size_t k = 3; k < f.size(); k++) rel += "\t" + f[k];
    if (f[0] == "N") {
      fileIds[rel] = f[1];
      continue;
    }
    int64_t bytes = 0;
    // du reports KiB. A size of zero, an unreadable one or one too large in bytes drops the line.
    if (!wholeNumber(trim(f[1]), bytes, 1024) || bytes <= 0) continue;
    measured.push_back({f[0], rel, bytes});
  }
  // Only an absolute, clean path counts as the Trash the script named.
  if (sw.trash.empty() || sw.trash[0] != '/' || paths::cleanFilePath(sw.trash) != sw.trash)
    sw.trash.clear();
  for (const auto& c : sweepCategories()) {
    if (c.os != sw.os) continue;
    SweepResult r;
    r.category = &c;
    for (const auto& m : measured) {
      // Only what the script was asked to measure: a stray line can't name another path.
      if (m.id != c.id) continue;
      // With a TRASH line from a Linux host the item must equal that absolute path. Without one
      // the test falls back to the table, where ".local/share/Trash" is relative to the home.
      bool trash = c.id == "trash" && !isDarwin(c.os) && !sw.trash.empty();
      if (trash ? m.rel != sw.trash : !isItemOf(c, m.rel)) continue;
      // A total that no longer fits is refused with the item that would overflow it.
      int64_t sum = 0;
      // Only the item that doesn't fit is left out; a smaller one after it can still be added.
      // Checking before the push keeps the category's total equal to the sum of its items.
      if (__builtin_add_overflow(r.bytes, m.bytes, &sum)) continue;
      r.bytes = sum;
      auto id = fileIds.find(m.rel);
      // The Linux Trash path is already absolute, while the other paths still need the home folder
      // in front.
      r.items.push_back({trash ? m.rel : paths::join(sw.home, m.rel), m.bytes,
                         id == fileIds.end() ? std::string() : id->second});
    }
    // A category with nothing measured is left out of the result instead of being shown with zero
    // bytes.
    if (r.items.empty()) continue;
    std::stable_sort(r.items.begin(), r.items.end(),
                     [](const SweepItem& a, const SweepItem& b) { return a.bytes > b.bytes; });
    sw.categories.push_back(std::move(r));
  }
  return sw;
}

// ---- home folder usage ----

std::string homeScript() {
  // Prints one "I" record for each entry of the home folder, hidden ones through the second
  // pattern. The existence test drops a pattern that matched nothing, and "--" lets du take a name
  // starting with a dash. If du prints nothing, the size field stays empty and parseHome skips the
  // entry.
  return "[ -n \"$HOME\" ] && cd \"$HOME\" || exit 1\n"
         "printf 'HOME\\t%s\\n' \"$HOME\"\n"
         "for e in * .[!.]*; do\n"
         "  [ -e \"$e\" ] || continue\n"
         "  printf 'I\\t%s\\t%s\\n' \"$e\" \"$(nice -n 10 du -skx -- \"$e\" 2>/dev/null | cut "
         "-f1)\"\n"
         "done\n";
}

std::vector<SweepItem> parseHome(const std::string& output) {
  std::string home;
  std::vector<std::pair<std::string, int64_t>> entries;
  for (const auto& line : splitLines(output)) {
    auto f = split(line, '\t');
    if (f.size() == 2 && f[0] == "HOME") home = f[1];
    // Exactly three fields are required, so an entry with a tab in its name is dropped here, not
    // joined as in parseSweep. A HOME line ends here too, having only two.
    if (f.size() != 3 || f[0] != "I") continue;
    int64_t bytes = 0;
    if (!wholeNumber(trim(f[2]), bytes, 1024) || bytes <= 0) continue;
    // An entry has to be a single name directly in the home folder, since it is joined to the home
    // path below.
    if (f[1].empty() || f[1] == "." || f[1] == ".." || f[1].find('/') != std::string::npos)
      continue;
    entries.push_back({f[1], bytes});
  }
  std::vector<SweepItem> items;
  // Joined after the loop, so the last HOME line counts for all entries. The items carry no
  // fileId, and toJson then leaves that key out.
  for (const auto& [name, bytes] : entries) items.push_back({paths::join(home, name), bytes});
  std::stable_sort(items.begin(), items.end(),
                   [](const SweepItem& a, const SweepItem& b) { return a.bytes > b.bytes; });
  return items;
}

// ---- the Trash ----

bool sweepAllowed(const std::string& os, const std::string& home, const std::string& path) {
  // The decision is made on text alone, without looking at any disk. Whether a folder on the way
  // is a link is tested later, by vfs_check on the host.
  if (home.empty() || path.empty() || path[0] != '/') return false;
  // The path must already be in its clean form; spellings such as "a//b" or "a/./b" are refused,
  // not rewritten.
  if (path.find("/../") != std::string::npos || paths::cleanFilePath(path) != path || path == "/")
    return false;
  for (const auto& c : sweepCategories()) {
    // A system without rows in the table passes nothing, and the Trash itself is never an item to
    // move.
    if (c.os != os || c.safety == "info") continue;
    for (const auto& f : c.folders) {
      std::string folder = paths::join(home, f);
      if (c.children) {
        size_t slash = path.rfind('/');
        // The part before the last slash must be exactly the category folder. The folder itself
        // and anything deeper inside an entry therefore fail.
        if (path.substr(0, slash == 0 ? 1 : slash) == folder) return true;
      } else if (path == folder) {
        return true;
      }
    }
  }
  return false;
}

namespace {

// The form desktop Trash implementations read in a .trashinfo Path key: bytes outside the
// unreserved set (and "/") written as %XX.
std::string trashinfoEscape(const std::string& path) { return percentEscape(path, true); }

}  // namespace

// These texts travel as the second field of a SKIP line and are split off at a tab again, so they
// must not contain one.
const char* const kSkipLinked = "a folder on its way is a link";
const char* const kSkipChanged = "it changed since the scan";

// Emits the helper functions and then one "vfs_check ... && vfs_move ..." line for each path, so
// an item that is skipped or fails doesn't stop those after it. vfs_check lets a missing item
// through; the mv then fails and reports it with a FAIL line.
std::string trashScript(const std::string& os, const std::string& home,
                        const std::vector<std::string>& paths,
                        const std::vector<std::string>& fileIds) {
  // vfs_check <path> <folder relative to the home> <expected id>: the item may move.
  std::string s = std::string("[ -n \"$HOME\" ] && cd \"$HOME\" || exit 1\n") + kRealFunction +
                  "vfs_check() {\n"
                  "  vfs_real \"$2\" || { printf 'SKIP\\t%s\\t%s\\n' " +
                  shellQuote(kSkipLinked) +
                  " \"$1\"; return 1; }\n"
                  "  [ -n \"$3\" ] || return 0\n"
                  "  { [ -e \"$1\" ] || [ -L \"$1\" ]; } || return 0\n"
                  "  [ \"$(" +
                  statWords(os) +
                  " -- \"$1\" 2>/dev/null)\" = \"$3\" ] && return 0\n"
                  "  printf 'SKIP\\t%s\\t%s\\n' " +
                  shellQuote(kSkipChanged) +
                  " \"$1\"; return 1\n"
                  "}\n";
  // With trailing slashes gone, the text after top and one separator is the relative path: for
  // "/home/u/" and "/home/u/.cache/x" that is ".cache/x", and the folder to check is ".cache".
  std::string top = home;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  auto call = [&](size_t i) {
    const std::string& p = paths[i];
    std::string rel = p.size() > top.size() + 1 ? parentOf(p.substr(top.size() + 1)) : "";
    // The id list may be shorter than the path list. An item without an id gets the link check but
    // no comparison of identity.
    std::string id = i < fileIds.size() ? fileIds[i] : std::string();
    return "vfs_check " + shellQuote(p) + " " + shellQuote(rel) + " " + shellQuote(id) + " && ";
  };
  if (isDarwin(os)) {
    // If the name is already in the Trash, the time is appended, so "x" becomes something like "x
    // 14.05.09" and the older item isn't replaced.
    s += "vfs_t=\"$HOME/.Trash\"\n"
         "mkdir -p \"$vfs_t\"\n"
         "vfs_move() {\n"
         "  vfs_n=${1##*/}; vfs_d=\"$vfs_t/$vfs_n\"\n"
         "  if [ -e \"$vfs_d\" ] || [ -L \"$vfs_d\" ]; then vfs_d=\"$vfs_t/$vfs_n $(date "
         "+%H.%M.%S)\"; fi\n"
         "  mv -- \"$1\" \"$vfs_d\" || printf 'FAIL\\t%s\\n' \"$1\"\n"
         "}\n";
    for (size_t i = 0; i < paths.size(); i++)
      s += call(i) + "vfs_move " + shellQuote(paths[i]) + "\n";
    return s;
  }
  // The freedesktop Trash: the .trashinfo file is made first and exclusively (it reserves the
  // name), the item follows; an item never sits in files/ without its info.
  s += kFreedesktopTrash;
  // The umask applies inside the parentheses only, so new Trash folders are private without
  // changing later commands. "set -C" makes the redirection fail when the info file exists, which
  // is how a name is claimed. A taken name gets one more try with the Unix time appended, then a
  // FAIL line. When mv fails, the info file is removed again.
  s += "(umask 077; mkdir -p \"$vfs_t/files\" \"$vfs_t/info\")\n"
       "vfs_info() {\n"
       "  [ -e \"$vfs_t/files/$1\" ] || [ -L \"$vfs_t/files/$1\" ] && return 1\n"
       "  (set -C; printf '[Trash Info]\\nPath=%s\\nDeletionDate=%s\\n' \"$2\" \"$(date "
       "+%Y-%m-%dT%H:%M:%S)\" "
       "> \"$vfs_t/info/$1.trashinfo\") 2>/dev/null\n"
       "}\n"
       "vfs_move() {\n"
       "  vfs_n=${1##*/}\n"
       "  if ! vfs_info \"$vfs_n\" \"$2\"; then\n"
       "    vfs_n=\"$vfs_n.$(date +%s)\"\n"
       "    vfs_info \"$vfs_n\" \"$2\" || { printf 'FAIL\\t%s\\n' \"$1\"; return; }\n"
       "  fi\n"
       "  mv -- \"$1\" \"$vfs_t/files/$vfs_n\" || { rm -f \"$vfs_t/info/$vfs_n.trashinfo\"; printf "
       "'FAIL\\t%s\\n' \"$1\"; }\n"
       "}\n";
  // Each move gets the path twice: as it is for mv, and escaped for the Path key of the info file.
  for (size_t i = 0; i < paths.size(); i++)
    s += call(i) + "vfs_move " + shellQuote(paths[i]) + " " +
         shellQuote(trashinfoEscape(paths[i])) + "\n";
  return s;
}

// ---- operations ----

Result<std::vector<Volume>> volumes(const Context& ctx, const ScriptRunner& run) {
  auto out = run(ctx, volumesScript());
  if (!out) return out.error();
  return parseDF(*out);
}

Result<Sweep> runSweep(const Context& ctx, const ScriptRunner& run) {
  auto out = run(ctx, sweepScript());
  if (!out) return out.error();
  return parseSweep(*out);
}

Result<std::vector<SweepItem>> homeUsage(const Context& ctx, const ScriptRunner& run) {
  auto out = run(ctx, homeScript());
  if (!out) return out.error();
  return parseHome(*out);
}

Status trashOnHost(const Context& ctx, const ScriptRunner& run,
                   const std::vector<std::string>& paths, const std::vector<std::string>& fileIds) {
  auto first = run(ctx, "uname -s; printf '%s\\n' \"$HOME\"\n");
  if (!first) return first.error();
  auto lines = splitLines(trim(*first));
  // An empty HOME leaves a blank second line that trim removes, so that case also ends here and no
  // path is checked against an empty home.
  if (lines.size() != 2) return err("couldn't read the remote's home folder");
  std::string os = trim(lines[0]), home = trim(lines[1]);
  // The whole list is checked before anything moves; one refused path stops the call with all
  // items still in place.
  for (const auto& p : paths)
    if (!sweepAllowed(os, home, p)) return err(p + " isn't something the sweep offers to clear");
  // Comes after the first script, so an unreachable host is an error even when there is nothing to
  // move.
  if (paths.empty()) return Status::success();
  auto out = run(ctx, trashScript(os, home, paths, fileIds));
  if (!out) return out.error();
  std::string failed, skipped;
  for (const auto& line : splitLines(*out)) {
    // The five characters cut off are "FAIL" and its tab.
    if (line.rfind("FAIL\t", 0) == 0) failed += (failed.empty() ? "" : ", ") + line.substr(5);
    auto f = split(line, '\t');
    if (f.size() >= 3 && f[0] == "SKIP") {
      // The path is taken from the raw line, not from the split fields, so tabs inside it survive.
      // The 2 stands for the two separators around the reason.
      std::string path = line.substr(f[0].size() + f[1].size() + 2);
      skipped += (skipped.empty() ? "" : "; ") + ("skipped " + path + ": " + f[1]);
    }
  }
  std::string message;
  if (!failed.empty()) message = "couldn't move to the Trash: " + failed;
  if (!skipped.empty()) message += (message.empty() ? "" : "; ") + skipped;
  // An error doesn't mean that nothing happened: items not named in the message may already be in
  // the Trash.
  if (!message.empty()) return err(message);
  return Status::success();
}

Result<std::vector<Volume>> volumes(const Context& ctx, const std::string& connection) {
  auto run = shellRunner(ctx, connection);
  if (!run) return run.error();
  return volumes(ctx, *run);
}

Result<Sweep> runSweep(const Context& ctx, const std::string& connection) {
  auto run = shellRunner(ctx, connection);
  if (!run) return run.error();
  return runSweep(ctx, *run);
}

Result<std::vector<SweepItem>> homeUsage(const Context& ctx, const std::string& connection) {
  auto run = shellRunner(ctx, connection);
  if (!run) return run.error();
  return homeUsage(ctx, *run);
}

Status trashRemote(const Context& ctx, const std::string& connection,
                   const std::vector<std::string>& paths, const std::vector<std::string>& fileIds) {
  // Refused by name before a runner is requested, so no script is started for this computer
  // through this function.
  if (connection == "local") return err(kLocalTrashRefusal);
  auto run = shellRunner(ctx, connection);
  if (!run) return run.error();
  return trashOnHost(ctx, *run, paths, fileIds);
}

// ---- JSON ----

Json toJson(const Volume& v) {
  Json j = Json::object();
  j["name"] = v.name;
  j["mount"] = v.mount;
  j["total"] = v.total;
  j["used"] = v.used;
  j["free"] = v.free;
  return j;
}

Json toJson(const SweepItem& i) {
  Json j = Json::object();
  j["path"] = i.path;
  j["bytes"] = i.bytes;
  // An unknown identity is left out, so a reader has to treat the key as optional.
  if (!i.fileId.empty()) j["fileId"] = i.fileId;
  return j;
}

// The trash path of the sweep isn't written as a key of its own; it appears only as the item of
// the trash category.
Json toJson(const Sweep& s) {
  Json cats = Json::array();
  for (const auto& r : s.categories) {
    Json c = Json::object();
    // The category pointer must be set; parseSweep does so for each result it adds.
    c["id"] = r.category->id;
    c["title"] = r.category->title;
    c["detail"] = r.category->detail;
    c["safety"] = r.category->safety;
    c["bytes"] = r.bytes;
    Json items = Json::array();
    for (const auto& i : r.items) items.push_back(toJson(i));
    c["items"] = std::move(items);
    cats.push_back(std::move(c));
  }
  Json j = Json::object();
  j["os"] = s.os;
  j["home"] = s.home;
  j["categories"] = std::move(cats);
  return j;
}

}  // namespace vfs::engine
