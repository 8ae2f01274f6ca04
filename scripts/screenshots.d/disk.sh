# The disk tools sheet, drawn by the build's disk_screenshot tool against the real engine with a
# small fixture home it makes itself:
#   disk-local.png    this computer: volumes, the sweep with the caches expanded, the largest folders
#   disk-confirm.png  the confirmation of moving the ticked caches to the Trash
DISKSHOT="$BUILD/app/testsupport/disk_screenshot"
[ -x "$DISKSHOT" ] || { echo "scripts/screenshots: $DISKSHOT is missing; build it (cmake --build $BUILD --target disk_screenshot)" >&2; exit 1; }
mkdir -p "$WORK/disk/config" "$WORK/disk/cache"
XDG_CONFIG_HOME="$WORK/disk/config" XDG_CACHE_HOME="$WORK/disk/cache" \
  VANTRELFS_INSTANCE_NAME="vantrelfs-screenshots-disk-$$" \
  "$DISKSHOT" "$OUT" || { echo "scripts/screenshots: disk_screenshot failed" >&2; exit 1; }
for picture in disk-local.png disk-confirm.png; do
  [ -s "$OUT/$picture" ] || { echo "scripts/screenshots: $OUT/$picture is missing" >&2; exit 1; }
done
