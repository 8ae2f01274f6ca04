# The jobs screens and the appearance pickers, drawn by the build's jobs_screenshot tool against the
# real engine and an `rclone serve sftp` peer it starts and stops itself:
#   jobs-list.png    three jobs: one running, one never run, one failed with its help showing
#   jobs-empty.png   no jobs yet: the empty state
#   job-editor.png   a sync job with a daily schedule and filters, every field labelled
#   job-plan.png     a preview with additions, updates and deletions
#   appearance.png   the accent and icon pickers
JOBSSHOT="$BUILD/app/testsupport/jobs_screenshot"
[ -x "$JOBSSHOT" ] || { echo "scripts/screenshots: $JOBSSHOT is missing; build it (cmake --build $BUILD --target jobs_screenshot appicons)" >&2; exit 1; }
mkdir -p "$WORK/jobs/home" "$WORK/jobs/config" "$WORK/jobs/data" "$WORK/jobs/cache"
HOME="$WORK/jobs/home" XDG_CONFIG_HOME="$WORK/jobs/config" XDG_DATA_HOME="$WORK/jobs/data" \
  XDG_CACHE_HOME="$WORK/jobs/cache" VANTRELFS_INSTANCE_NAME="vantrelfs-screenshots-jobs-$$" \
  "$JOBSSHOT" "$OUT" "$BUILD/iconhelper/AppIcons" || { echo "scripts/screenshots: jobs_screenshot failed" >&2; exit 1; }
for picture in jobs-list.png jobs-empty.png job-editor.png job-plan.png appearance.png; do
  [ -s "$OUT/$picture" ] || { echo "scripts/screenshots: $OUT/$picture is missing" >&2; exit 1; }
done
