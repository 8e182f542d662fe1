#!/usr/bin/env bash
# Installs what is missing, builds the program and the engine's admin tool
# (not the tests), makes sure the database alias "zelt" exists (creating an
# empty default database the first time), and starts Varnel.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/deps.sh"
bash "$ROOT/scripts/build.sh" Varnel deskdb-admin
BUILD="${VARNEL_BUILD_DIR:-$ROOT/build}"
ADMIN="$BUILD/platform/engine/deskdb-admin"
if ! "$ADMIN" show zelt >/dev/null 2>&1; then
  DATA="${XDG_DATA_HOME:-$HOME/.local/share}/varnel/zelt"
  echo "== creating the default database in $DATA (alias zelt)"
  "$ADMIN" alias zelt "$DATA"
  "$ADMIN" create zelt "$ROOT/tables/definitions/line.json" "$ROOT/tables/definitions/base_zelt.json"
fi
echo "== starting $BUILD/app/Varnel"
exec "$BUILD/app/Varnel"
