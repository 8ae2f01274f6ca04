# Garage administration, drawn by the build's garage_screenshot tool against the real engine and
# the engine's fake Garage admin API (testpeer), which it starts and stops itself:
#   garage-overview.png     the overview of three nodes, one draining (a canned cluster status)
#   garage-buckets.png      a bucket with keys, quotas and website access
#   garage-bucket-after-reload.png  that form after an unchanged reload, showing the loaded quota
#   garage-keys.png         a key with access to two buckets
#   garage-key-created.png  the created-key sheet with a fake secret
GARAGESHOT="$BUILD/app/Views/garage_screenshot"
[ -x "$GARAGESHOT" ] || { echo "scripts/screenshots: $GARAGESHOT is missing; build it (cmake --build $BUILD --target garage_screenshot)" >&2; exit 1; }
mkdir -p "$WORK/garage/home" "$WORK/garage/config" "$WORK/garage/data" "$WORK/garage/cache"
HOME="$WORK/garage/home" XDG_CONFIG_HOME="$WORK/garage/config" XDG_DATA_HOME="$WORK/garage/data" \
  XDG_CACHE_HOME="$WORK/garage/cache" VANTRELFS_INSTANCE_NAME="vantrelfs-screenshots-garage-$$" \
  "$GARAGESHOT" "$OUT" || { echo "scripts/screenshots: garage_screenshot failed" >&2; exit 1; }
for picture in garage-overview.png garage-buckets.png garage-bucket-after-reload.png \
    garage-keys.png garage-key-created.png; do
  [ -s "$OUT/$picture" ] || { echo "scripts/screenshots: $OUT/$picture is missing" >&2; exit 1; }
done
