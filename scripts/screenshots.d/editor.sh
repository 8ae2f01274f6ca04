# The connection editor, drawn by the build's editor_screenshot tool against the real engine and an
# `rclone serve sftp` peer it starts and stops itself:
#   editor-picker.png       the provider picker of a new connection
#   editor-sftp.png         a saved SFTP connection's form with its password stored
#   editor-s3.png           the whole S3 form, as it scrolls inside the sheet
#   editor-r2-token.png     the R2 sign-in with an account ID and an API token entered
#   editor-test-failed.png  the library's error after a test with a wrong password
EDITORSHOT="$BUILD/app/testsupport/editor_screenshot"
[ -x "$EDITORSHOT" ] || { echo "scripts/screenshots: $EDITORSHOT is missing; build it (cmake --build $BUILD --target editor_screenshot)" >&2; exit 1; }
mkdir -p "$WORK/editor/home" "$WORK/editor/config" "$WORK/editor/data" "$WORK/editor/cache"
HOME="$WORK/editor/home" XDG_CONFIG_HOME="$WORK/editor/config" XDG_DATA_HOME="$WORK/editor/data" \
  XDG_CACHE_HOME="$WORK/editor/cache" VANTRELFS_INSTANCE_NAME="vantrelfs-screenshots-editor-$$" \
  "$EDITORSHOT" "$OUT" || { echo "scripts/screenshots: editor_screenshot failed" >&2; exit 1; }
for picture in editor-picker.png editor-s3.png editor-sftp.png editor-r2-token.png editor-test-failed.png; do
  [ -s "$OUT/$picture" ] || { echo "scripts/screenshots: $OUT/$picture is missing" >&2; exit 1; }
done
