#!/bin/sh
# Stand-in for the agent's server start script: notes each start.
[ -n "$QVAGENT_ROOT" ] || { echo "run_server.sh: QVAGENT_ROOT is not set" >&2; exit 2; }
echo started >>"$QVAGENT_ROOT/router/run_server.log"
