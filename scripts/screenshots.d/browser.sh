# File browser pictures (sourced by scripts/screenshots):
#   $OUT/browser-local.png          a folder of this computer: five entries, two hidden, the path
#                                   bar's crumbs and the status line "3 items, … available"
#   $OUT/browser-goto.png           the go-to-folder sheet with its suggestions
#   $OUT/browser-drag.png           "notes.txt" dragged over the folder row "Designs", highlighted
#   $OUT/browser-deep-path.png      a deep folder in a narrow window: crumbs cut with "…"
#   $OUT/browser-empty.png          an empty folder: "Empty folder" and its drop hint
#   $OUT/browser-error.png          a failed listing's banner
#   $OUT/browser-bucket-picker.png  an S3 root whose key can't list buckets (moto with an IAM
#                                   user whose policy denies ListAllMyBuckets), two remembered buckets
#   $OUT/icons-mixed.png            the icons of a folder: pictures, a PDF's first page, folders
#   $OUT/icons-drop-highlight.png   a picture dragged over the folder cell "Holidays", lit up
#   $OUT/gallery-image.png          the gallery on a picture, with its details and the strip
#   $OUT/pathbar-wide.png           a window 1,280 pixels wide on a folder five deep of the
#                                   connection "nas": every crumb whole
#   $OUT/icons-tiff-webp.png        the icons of a TIFF and a WebP picture beside a JPEG
#   $OUT/columns-3-deep.png         three columns (Pictures, Holidays, 2026) and a picture's preview
#   $OUT/columns-preview-after-reload.png  the same after Reload (Ctrl+R): the preview column whole
#   $OUT/columns-spring-drop.png    "notes.txt" held over the folder row "Holidays" until it sprang
#                                   open as a new column, then over that column's row "2026", lit up
# Drawn by the build's browser_screenshot tool against the real engine.
(
  SHOT="$BUILD/app/Views/browser_screenshot"
  [ -x "$SHOT" ] || { echo "scripts/screenshots: $SHOT is missing; build it (cmake --build $BUILD --target browser_screenshot)" >&2; exit 1; }
  SCENE="$WORK/browser"
  export HOME="$SCENE/home" XDG_CONFIG_HOME="$SCENE/config" XDG_DATA_HOME="$SCENE/data" XDG_CACHE_HOME="$SCENE/cache"
  export VANTRELFS_ROOT="$SCENE/root" VANTRELFS_INSTANCE_NAME="vantrelfs-screenshots-browser-$$"
  mkdir -p "$HOME" "$VANTRELFS_ROOT"

  # This computer: a project folder with three shown and two hidden entries, and an empty one.
  PROJECT="$HOME/Projects/Harbour"
  mkdir -p "$PROJECT/Designs" "$PROJECT/Designs/Drafts" "$PROJECT/Designs/Archive" "$PROJECT/.cache" "$HOME/Projects/Empty"
  printf 'Harbour project notes\n' >"$PROJECT/notes.txt"
  head -c 240000 /dev/urandom >"$PROJECT/site-plan.pdf"
  printf 'TOKEN=placeholder\n' >"$PROJECT/.env"
  touch -d '2026-12-01 09:30' "$PROJECT/notes.txt"
  touch -d '2026-11-20 16:05' "$PROJECT/site-plan.pdf"
  DEEP="$HOME/Projects/Harbour Authority/Quarterly Reports 2026/Operations and Maintenance/Berth Allocation Studies/Northern Quay Extension"
  mkdir -p "$DEEP"
  printf 'survey\n' >"$DEEP/survey.txt"

  # An S3 service whose key may open buckets but not list them.
  PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  INITIAL_NO_AUTH_ACTION_COUNT=5 python3 -m moto.server -H 127.0.0.1 -p "$PORT" >"$SCENE/moto.log" 2>&1 &
  MOTO=$!
  # This part runs in a subshell: it stops its own peer.
  trap 'kill "$MOTO" 2>/dev/null || true' EXIT
  for _ in $(seq 150); do python3 -c "import socket; socket.create_connection(('127.0.0.1',$PORT),1)" 2>/dev/null && break; sleep 0.1; done
  KEYS="$(env -u AWS_CA_BUNDLE AWS_ACCESS_KEY_ID=admin AWS_SECRET_ACCESS_KEY=admin python3 - "$PORT" <<'PY'
import boto3, json, sys
url = 'http://127.0.0.1:%s' % sys.argv[1]
iam = boto3.client('iam', endpoint_url=url, region_name='us-east-1')
s3 = boto3.client('s3', endpoint_url=url, region_name='us-east-1')
s3.create_bucket(Bucket='team-photos')
s3.create_bucket(Bucket='invoices-2026')
iam.create_user(UserName='limited')
policy = {"Version": "2012-10-17", "Statement": [
    {"Effect": "Allow", "Action": "s3:*", "Resource": "*"},
    {"Effect": "Deny", "Action": "s3:ListAllMyBuckets", "Resource": "*"}]}
iam.put_user_policy(UserName='limited', PolicyName='no-bucket-list', PolicyDocument=json.dumps(policy))
key = iam.create_access_key(UserName='limited')['AccessKey']
print(key['AccessKeyId'], key['SecretAccessKey'])
PY
)"
  read -r KEY_ID KEY_SECRET <<<"$KEYS"
  [ -n "$KEY_SECRET" ] || { echo "scripts/screenshots: moto didn't make the limited key" >&2; exit 1; }
  export VANTRELFS_RCLONE_CONFIG="$SCENE/rclone.conf"
  printf '[archive]\ntype = s3\nprovider = Other\nendpoint = http://127.0.0.1:%s\naccess_key_id = %s\nsecret_access_key = %s\nregion = us-east-1\nforce_path_style = true\n\n' \
    "$PORT" "$KEY_ID" "$KEY_SECRET" >"$VANTRELFS_RCLONE_CONFIG"

  # A second connection (an alias of a scratch folder) with a folder five deep.
  NAS="$SCENE/nas"
  WIDE="Pictures/Holidays 2026/Harbour Walk/Sailing Boats/Evening"
  mkdir -p "$NAS/$WIDE"
  printf 'log\n' >"$NAS/$WIDE/log.txt"
  printf '[nas]\ntype = alias\nremote = %s\n\n' "$NAS" >>"$VANTRELFS_RCLONE_CONFIG"

  # The same picture as a JPEG, a TIFF and a WebP.
  FORMATS="$HOME/Formats"
  mkdir -p "$FORMATS"
  convert -size 480x320 gradient:'#e76f51'-'#264653' -fill '#f4a261' -draw 'circle 340,100 380,100' "$FORMATS/harbour.jpg"
  convert "$FORMATS/harbour.jpg" -rotate 180 "$FORMATS/harbour.tif"
  convert "$FORMATS/harbour.jpg" -flop "$FORMATS/harbour.webp"

  # Pictures for the view modes: photos drawn by ImageMagick, a one-page PDF, folders.
  PICS="$HOME/Pictures"
  mkdir -p "$PICS/Holidays/2026" "$PICS/Holidays/2025" "$PICS/Scans"
  convert -size 640x420 gradient:'#1e6fb8'-'#f2c14e' -fill '#ffffff' -draw 'circle 480,110 520,110' "$PICS/harbour.jpg"
  convert -size 480x480 radial-gradient:'#ffd166'-'#ef476f' "$PICS/sunset.png"
  convert -size 420x600 plasma:'#2a9d8f'-'#e9c46a' -seed 7 "$PICS/meadow.jpg"
  convert -size 600x400 gradient:'#90e0ef'-'#0077b6' -fill '#f4d35e' -draw 'rectangle 0,300 600,400' "$PICS/Holidays/2026/beach.png"
  convert -size 500x360 gradient:'#606c38'-'#dda15e' "$PICS/Holidays/2026/hills.jpg"
  cp app/Browser/tests/thumbs/page.pdf "$PICS/floor-plan.pdf"
  printf 'Shot list\n' >"$PICS/notes.txt"

  BROWSER_MODES_DIR="$PICS" BROWSER_LOCAL_DIR="$PROJECT" BROWSER_DEEP_DIR="$DEEP" BROWSER_EMPTY_DIR="$HOME/Projects/Empty" BROWSER_MISSING_DIR="$HOME/Projects/Moved away" \
    BROWSER_WIDE="rclone:nas:$WIDE" BROWSER_FORMATS_DIR="$FORMATS" BROWSER_DENIED="rclone:archive" BROWSER_BUCKETS="team-photos,invoices-2026" \
    env -u AWS_CA_BUNDLE "$SHOT" "$OUT"
)
