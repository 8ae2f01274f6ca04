# The main window and its sidebar, drawn by the build's sidebar_screenshot tool against the real
# engine with its own connections, rclone.conf and preferences:
#   sidebar-groups.png       This Computer; the orange group "Clients" with the collapsed subgroup
#                            "EU" and a connection inheriting its colour; two rclone.conf remotes;
#                            Transfers with a badge of 2; the browser of This Computer
#   sidebar-look-sheet.png   the look sheet open on a connection
#   sidebar-menu.png         the connection menu of "R&D Files", every "&" shown as written
#   sidebar-rclone-note.png  the note "No rclone.conf found."
SIDEBARSHOT="$BUILD/app/testsupport/sidebar_screenshot"
[ -x "$SIDEBARSHOT" ] || { echo "scripts/screenshots: $SIDEBARSHOT is missing; build it (cmake --build $BUILD --target sidebar_screenshot)" >&2; exit 1; }
mkdir -p "$WORK/sidebar/home" "$WORK/sidebar/config" "$WORK/sidebar/data" "$WORK/sidebar/cache"
HOME="$WORK/sidebar/home" XDG_CONFIG_HOME="$WORK/sidebar/config" XDG_DATA_HOME="$WORK/sidebar/data" \
  XDG_CACHE_HOME="$WORK/sidebar/cache" VANTRELFS_INSTANCE_NAME="vantrelfs-screenshots-sidebar-$$" \
  "$SIDEBARSHOT" "$OUT" || { echo "scripts/screenshots: sidebar_screenshot failed" >&2; exit 1; }
for picture in sidebar-groups.png sidebar-look-sheet.png sidebar-menu.png sidebar-rclone-note.png; do
  [ -s "$OUT/$picture" ] || { echo "scripts/screenshots: $OUT/$picture is missing" >&2; exit 1; }
done
