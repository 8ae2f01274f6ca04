# The browser's item actions, drawn by the build's actions_screenshot tool against the real engine
# and a moto S3 peer it starts and stops itself:
#   actions-item-menu.png     the item menu open on a file
#   actions-move-confirm.png  the move confirmation after measuring
#   inspector-s3-object.png   the info panel on an S3 object with the metadata editor changed
#   share-link.png            the share-link sheet with a link
#   preview-image.png         the preview panel on an image
ACTIONSSHOT="$BUILD/app/testsupport/actions_screenshot"
[ -x "$ACTIONSSHOT" ] || { echo "scripts/screenshots: $ACTIONSSHOT is missing; build it (cmake --build $BUILD --target actions_screenshot)" >&2; exit 1; }
mkdir -p "$WORK/actions/home" "$WORK/actions/config" "$WORK/actions/data" "$WORK/actions/cache"
HOME="$WORK/actions/home" XDG_CONFIG_HOME="$WORK/actions/config" XDG_DATA_HOME="$WORK/actions/data" \
  XDG_CACHE_HOME="$WORK/actions/cache" VANTRELFS_INSTANCE_NAME="vantrelfs-screenshots-actions-$$" \
  "$ACTIONSSHOT" "$OUT" || { echo "scripts/screenshots: actions_screenshot failed" >&2; exit 1; }
for picture in actions-item-menu.png actions-move-confirm.png inspector-s3-object.png share-link.png preview-image.png; do
  [ -s "$OUT/$picture" ] || { echo "scripts/screenshots: $OUT/$picture is missing" >&2; exit 1; }
done
