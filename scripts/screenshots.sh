#!/usr/bin/env bash
# Renders the program's windows with demo data to docs/screenshots/ (or $ZZ_SCREENSHOTS_DIR):
# a throw-away PostgreSQL cluster, the demo trips imported by the import server at a fixed day,
# then the windows grabbed under Xvfb, once on the classic database model and once (the main
# window and the settings window, whose settings-file import page only that model has) on the
# GPS-logger model. The classic main window is also taken with the first demo trip opened: at
# 24 hours, at 1 hour with a section marked, and in the compact view.
#
# ZZ_SHOTS_SCREEN=WxH sets the screen (default 1920x1200). ZZ_SHOTS_CHECK_FIT=1 runs each window
# under the openbox window manager instead and fails every window whose frame does not lie
# inside that screen. ZZ_SHOTS_PREBUILT=1 takes the programs as built, without deps or build.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
if [ "${ZZ_SHOTS_PREBUILT:-0}" != 1 ]; then
  bash scripts/deps.sh
  ZZ_BUILD_TARGETS="${ZZ_BUILD_TARGETS:-KVX demodata screenshots}" bash scripts/build.sh
fi
SCREEN="${ZZ_SHOTS_SCREEN:-1920x1200}"
BUILD="${ZZ_BUILD_DIR:-$ROOT/build}"
OUT="${ZZ_SCREENSHOTS_DIR:-$ROOT/docs/screenshots}"
FIRST_DAY=2024-05-06   # the demo drives run on this day and the next
LIST_DAY=2024-05-08    # the trip list's day: its week holds the demo trips

TMP="$(mktemp -d /tmp/zz-screenshots.XXXXXX)"
chmod 755 "$TMP"   # the cluster may run as the postgres user
cleanup() {
  bash "$ROOT/scripts/pg.sh" stop "$TMP/db" || true
  rm -rf "$TMP"
}
trap cleanup EXIT
bash scripts/pg.sh start "$TMP/db"
eval "$(bash scripts/pg.sh env "$TMP/db")"
sql() { psql -q -h "$ZZ_PGHOST" -p "$ZZ_PGPORT" -U "$ZZ_PGUSER" -v ON_ERROR_STOP=1 "$@"; }
sql -d postgres -c "CREATE DATABASE zizodazuda"
sql -d zizodazuda -f db/postgres/schema.sql >/dev/null

# Everything the programs write (settings, work folder, logs) stays in the scratch folder.
export HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config"
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR || true
mkdir -p "$HOME"
# The analysis program reads the port as a 16-bit signed number: take a free one below 32768.
port="$(python3 -c 'import random, socket
for p in random.sample(range(20000, 32000), 500):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", p)); print(p); break
    except OSError:
        pass
    finally:
        s.close()')"
settings() {   # settings <folder> <database>
  mkdir -p "$1"
  printf '[AllUser\\Vantelo\\Login]\r\nDSN=%s\r\nUID=%s\r\nDBN=%s\r\nDBEngine=1\r\nViewLogon=0\r\nDBPort=%s\r\n' \
    "$ZZ_ODBC_DSN" "$ZZ_PGUSER" "$2" "$port" > "$1/ZizodAzuda.int"
}

settings "$TMP/settings-demo" zizodazuda
# Both models' demo trips: the model databases below are copies of this one.
ZZ_SETTINGS_DIR="$TMP/settings-demo" "$BUILD/bin/demodata" --first-day "$FIRST_DAY" --trips all

# The full schema is the GPS-logger model; without that model's tables the same data is the
# classic model, whose database keeps the usual name for the logon dialog's picture.
sql -d postgres -c "CREATE DATABASE zz_gps TEMPLATE zizodazuda"
settings "$TMP/settings-gps" zz_gps
sql -d zizodazuda -c "DROP TABLE DeliveryResults" -c "DROP TABLE HighwayDistance" -c "DROP TABLE SupplyFuel"
settings "$TMP/settings-classic" zizodazuda

mkdir -p "$OUT"
# One run per window, so that a window that fails takes no other picture with it.
failed=()
shoot() {   # shoot <settings folder> <window[=file]>
  if [ "${ZZ_SHOTS_CHECK_FIT:-0}" = 1 ]; then
    if ! ZZ_SETTINGS_DIR="$1" ZZ_WM_SCREEN="$SCREEN" bash "$ROOT/tests/desktop/under-window-manager.sh" \
         "$BUILD/bin/screenshots" "$OUT" --day "$LIST_DAY" --only "$2" --check-fit; then
      failed+=("$2")
    fi
  elif ! ZZ_SETTINGS_DIR="$1" xvfb-run -a -s "-screen 0 ${SCREEN}x24" \
       "$BUILD/bin/screenshots" "$OUT" --day "$LIST_DAY" --only "$2"; then
    failed+=("$2")
  fi
}
for w in FrmODBCLogon MainScreen FrmAbout FrmMaintenanceLogon DataOpen FrmSelectMaster \
         MainScreenChart24h MainScreenChart1h MainScreenCompact FrmFlashData FrmFNaviData \
         FrmDataMap12500 FrmDataMapWhole; do
  shoot "$TMP/settings-classic" "$w"
done
for w in MainScreen=MainScreen-gps FrmSettingMDI; do
  shoot "$TMP/settings-gps" "$w"
done
for w in PrintPrv ChartSheetPrinted; do
  shoot "$TMP/settings-classic" "$w"
done
for w in SummaryForm GpsSummaryForm FftForm FrmColorSet FrmOptionName FrmColorSample; do
  shoot "$TMP/settings-classic" "$w"
done
for w in DialogFind DialogKairi DialogTeisi; do
  shoot "$TMP/settings-classic" "$w"
done
for w in FrmFNaviData-reading FrmGPSConfig FrmIOData; do
  shoot "$TMP/settings-classic" "$w"
done
for w in FrmDBBackup FrmDBMaintenance FrmDatabaseConfig FrmUserSet; do
  shoot "$TMP/settings-gps" "$w"
done
shoot "$TMP/settings-gps" FrmRankSetting
shoot "$TMP/settings-gps" FrmReportSet
shoot "$TMP/settings-classic" FrmBatchPointRank
shoot "$TMP/settings-classic" PointRankingPreview
shoot "$TMP/settings-classic" FrmBatch
shoot "$TMP/settings-gps" FrmBatchTSRank
for w in FrmBatchNenpi FrmBatchIdling; do shoot "$TMP/settings-gps" "$w"; done
for w in FrmRptRealAndIdealSpeed FrmSupportBatch FrmBatchAcDeCelerationMap; do shoot "$TMP/settings-gps" "$w"; done
shoot "$TMP/settings-classic" FrmBatchQEZ
for w in FrmSelectTemplate FrmSaveTemplateTrucks FrmSaveCriterionHistory FrmInportPlaceM FrmCSV; do shoot "$TMP/settings-gps" "$w"; done
shoot "$TMP/settings-gps" FrmAdminBaseConfig
shoot "$TMP/settings-gps" FrmTemporarilyStopSet
shoot "$TMP/settings-gps" FrmTemporarilyStopDetails
for w in FrmMaster-vehicles FrmMaster-places; do shoot "$TMP/settings-gps" "$w"; done
for w in FrmOpCorrectSet FrmBusinessBikeSet FrmGpsPreferenceConfig FrmCtrl FrmPreference frmRollCall; do shoot "$TMP/settings-gps" "$w"; done
for w in FrmTemplate FrmTemplateCurve; do shoot "$TMP/settings-gps" "$w"; done
for w in FrmGpsHardwareConfig FrmDrvPref FrmDataMapPlaces FrmDataMapCompared FrmSelectMapApproach \
         FrmDataMapPrinted frmConsumpFuel frmDataRepair frmCallConfig; do
  shoot "$TMP/settings-gps" "$w"
done
shoot "$TMP/settings-classic" WaveRankingPreview
shoot "$TMP/settings-gps" FrmEditRept
shoot "$TMP/settings-gps" DailyReport
echo "Pictures in $OUT"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
