#!/usr/bin/env bash
# Whatever sits at the path of a file the program reads at start, the window opens at once and
# closes normally: a FIFO nobody writes, a link to /dev/zero, a deep pile of brackets.
source "$(dirname "$0")/lib.sh"

REGION_FILE="$LOCALAPPDATA/GlimtraTranslator/last-region.json"

for kind in fifo zero brackets; do
  write_settings
  rm -f "$REGION_FILE"
  case $kind in
    fifo) mkfifo "$REGION_FILE" ;;
    zero) ln -s /dev/zero "$REGION_FILE" ;;
    brackets) head -c 10000000 /dev/zero | tr '\0' '[' >"$REGION_FILE" ;;
  esac
  start_app "$BUILD_DIR/glimtra"
  close_with_button
  wait_app_exit
  pass "the window opens and closes with $kind as the last region's file"
done
