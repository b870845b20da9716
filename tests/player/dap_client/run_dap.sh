#!/bin/sh
# The editor's test client starts one program with one argument: the game folder.
exec "$VELTOPLAYER_BIN" --dap "$1"
