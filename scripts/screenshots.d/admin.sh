# Storage administration, drawn by the build's admin_screenshot tool against the real engine and a
# moto S3 peer it starts and stops itself:
#   admin-buckets.png     the Buckets & Keys sheet with three buckets, one selected
#   bucket-cors.png       a bucket's CORS tab with a rule
#   bucket-lifecycle.png  the Lifecycle tab with two rules, the second being edited
#   bucket-lifecycle-tagged.png  a tag-filtered rule marked with what the tab can't show, above a
#                         plain one
#   bucket-policy.png     the Policy tab with the public-read template, formatted
#   keys-iam.png          the Access Keys tab of an AWS connection (IAM on moto), two keys
#   keys-after-delete.png the Access Keys tab after the inactive key was deleted: nothing selected
#   keys-deactivate-own.png  the confirmation before the connection's own key is deactivated
#   key-created.png       a just created R2 API token's sheet, with made-up values
#   r2-public.png         an R2 bucket's Public Access tab against the fake Cloudflare API
ADMINSHOT="$BUILD/app/Views/admin_screenshot"
[ -x "$ADMINSHOT" ] || { echo "scripts/screenshots: $ADMINSHOT is missing; build it (cmake --build $BUILD --target admin_screenshot)" >&2; exit 1; }
mkdir -p "$WORK/admin/home" "$WORK/admin/config" "$WORK/admin/data" "$WORK/admin/cache"
HOME="$WORK/admin/home" XDG_CONFIG_HOME="$WORK/admin/config" XDG_DATA_HOME="$WORK/admin/data" \
  XDG_CACHE_HOME="$WORK/admin/cache" VANTRELFS_INSTANCE_NAME="vantrelfs-screenshots-admin-$$" \
  "$ADMINSHOT" "$OUT" || { echo "scripts/screenshots: admin_screenshot failed" >&2; exit 1; }
for picture in admin-buckets.png bucket-cors.png bucket-lifecycle.png bucket-lifecycle-tagged.png \
    bucket-policy.png \
    keys-iam.png keys-after-delete.png keys-deactivate-own.png key-created.png r2-public.png; do
  [ -s "$OUT/$picture" ] || { echo "scripts/screenshots: $OUT/$picture is missing" >&2; exit 1; }
done
