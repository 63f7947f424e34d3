#!/usr/bin/env bash
# Runs Kolvane on this machine: installs what it needs, builds it, starts the
# local stand-in backend in the background and the app against it, and stops
# the backend when the app exits.
#
#   scripts/run.sh                                  app + local stand-in backend
#   scripts/run.sh --backend-origin https://HOST    app against that backend only
#   scripts/run.sh --port 9000                      stand-in on another port
#   scripts/run.sh --tool-cards                     stand-in shows tool results as cards
#   scripts/run.sh --simulated-scale                a simulated Bluetooth scale in place of
#                                                   the adapter, to try pairing and weigh-ins
#
# Other arguments go to the app (e.g. --audio-file PATH: a WAV file played as
# the microphone, to try dictation without one). Sign-in codes and links appear in this
# terminal (the stand-in sends no mail); the review account's password is
# printed at its first start and kept in its settings.json.
set -euo pipefail
cd "$(dirname "$0")/.."

origin=""
port=8787
backend_args=()
app_args=()
while (($#)); do
  case "$1" in
    --backend-origin)
      origin="${2:?--backend-origin needs a URL}"
      shift 2
      ;;
    --backend-origin=*)
      origin="${1#*=}"
      shift
      ;;
    --port)
      port="${2:?--port needs a number}"
      shift 2
      ;;
    --port=*)
      port="${1#*=}"
      shift
      ;;
    --tool-cards)
      backend_args+=(--tool-cards)
      shift
      ;;
    --simulated-scale)
      app_args+=(--scale-radio simulated)
      shift
      ;;
    *)
      app_args+=("$1")
      shift
      ;;
  esac
done

bash scripts/setup.sh
cmake --preset release -DKOLVANE_BUILD_BENCHMARKS=OFF
cmake --build --preset release --target kolvane-local-backend Kolvane

backend=./build/release/LocalBackend/kolvane-local-backend
app=./build/release/Kolvane/Kolvane

if [[ -n "$origin" ]]; then
  exec "$app" --backend-origin "$origin" "${app_args[@]}"
fi

# Another program on the port would answer the app in the stand-in's place.
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for taken in "$port" "$((port + 1))"; do
  if port_taken "$taken"; then
    echo "run: port $taken is taken by another program; stop it or pick free ports with --port N (uses N and N+1)" >&2
    exit 1
  fi
done

# The stand-in plays Google on the same origin: its consent page hands the
# kolvane://google link back to the running app, as the desktop's link
# handler would.
local_origin="http://127.0.0.1:$port"
app_command="$(printf '%q ' "$PWD/$app" --backend-origin "$local_origin" \
  --drive-origin "$local_origin" --sheets-origin "$local_origin")"
"$backend" --port "$port" --app-command "$app_command" "${backend_args[@]}" &
backend_pid=$!
trap 'kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

# Wait until the backend takes connections, or give up when it has exited.
ready=0
for _ in $(seq 300); do
  if ! kill -0 "$backend_pid" 2>/dev/null; then
    echo "run: the local backend did not start (is port $port in use? try --port)" >&2
    exit 1
  fi
  if port_taken "$port"; then
    ready=1
    break
  fi
  sleep 0.1
done
if ((!ready)); then
  echo "run: the local backend did not take connections on port $port in 30 seconds" >&2
  exit 1
fi

# The stand-in's realtime transcription socket listens on the next port.
"$app" --backend-origin "$local_origin" --drive-origin "$local_origin" \
  --sheets-origin "$local_origin" --realtime-origin "ws://127.0.0.1:$((port + 1))" "${app_args[@]}"
