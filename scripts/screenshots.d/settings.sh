# Settings, tray and transfers pictures (sourced by scripts/screenshots):
#   $OUT/settings-general.png   the settings window's General tab
#   $OUT/settings-rclone.png    its "rclone" tab (editing rclone.conf, fast list)
#   $OUT/settings-about.png     its About tab
#   $OUT/tray-menu-busy.png     the tray menu with transfers in progress, a failed one and jobs
#   $OUT/transfers-screen.png   the transfers screen with running, paused, failed and done rows
# Drawn by the build's settings_screenshot tool against the real engine, with sample transfers.
(
  SHOT="$BUILD/app/Views/settings_screenshot"
  [ -x "$SHOT" ] || { echo "scripts/screenshots: $SHOT is missing; build it (cmake --build $BUILD --target settings_screenshot)" >&2; exit 1; }
  SCENE="$WORK/settings"
  export HOME="$SCENE/home" XDG_CONFIG_HOME="$SCENE/config" XDG_DATA_HOME="$SCENE/data" XDG_CACHE_HOME="$SCENE/cache"
  export VANTRELFS_ROOT="$SCENE/root" VANTRELFS_INSTANCE_NAME="vantrelfs-screenshots-settings-$$"
  mkdir -p "$HOME" "$VANTRELFS_ROOT" "$SCENE/disk"
  export VANTRELFS_RCLONE_CONFIG="$SCENE/rclone.conf"
  printf '[disk]\ntype = alias\nremote = %s\n\n' "$SCENE/disk" >"$VANTRELFS_RCLONE_CONFIG"
  "$SHOT" "$OUT"
)
