#!/usr/bin/env bash
# The --json outputs of the command line against their schemas in docs/json (Debian's
# python3-jsonschema), on a configuration with two devices, an overlap and a password.
# Usage: json_schema_test.sh CLI DATA_DIR SCHEMA_DIR
set -euo pipefail
cli="$1" data="$2" schemas="$3"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
cp -r "$data/IOLink_StaDef" "$data/IODD_Catalog" "$work/"
run() { "$cli" --program-dir "$work" "$@"; }
run new P >/dev/null
run bind P 1 Demo-Devices-AH4-20261212-IODD1.1.xml >/dev/null
run bind P 2 Demo-Devices-PS200-20261212-IODD1.1.xml >/dev/null
run pd P 2 in '#2' bit=0 >/dev/null 2>&1  # onto the bit of #1: an overlap, warned
run set P WebServer_Password=abc >/dev/null

validate() {  # schema, expected exit status, command...
  local schema="$1" status="$2"; shift 2
  local code=0
  run "$@" >"$work/out.json" || code=$?
  [ "$code" = "$status" ] || fail "$* exited $code, not $status"
  /usr/bin/python3 - "$schemas/$schema" "$work/out.json" <<'PY' || fail "$* does not match $schema"
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
jsonschema.Draft202012Validator(schema).validate(json.load(open(sys.argv[2])))
PY
}
validate list.schema.json 0 list --json
validate show.schema.json 0 show P --json
grep -q '"WebServer_Password": {"set": true, "characters": 3}' "$work/out.json" || fail "the password is shown"
validate show.schema.json 0 show P --json --show-secrets
grep -q '"WebServer_Password": "abc"' "$work/out.json" || fail "--show-secrets"
grep -q '"Modbus_TCP_Slave_Port": 502' "$work/out.json" || fail "a number is not a number"
validate show-port.schema.json 0 show P 2 --json
grep -q '"process_data_in": \[$' "$work/out.json" || fail "show P 2 --json lists no process data"
validate show-port.schema.json 0 show P 3 --json
grep -q '"device": null' "$work/out.json" || fail "an empty port names a device"
run new Q >/dev/null
validate show.schema.json 0 show Q --json
grep -q '"saved": false' "$work/out.json" || fail "show does not say that nothing was saved"
validate check.schema.json 0 check P --json
validate map.schema.json 1 map P --json
grep -q '"overlaps": \[$' "$work/out.json" || fail "the overlap is not listed"
validate catalog-list.schema.json 0 catalog list --json
grep -q '"vendor_id": 65534, "device_id": 401, "product_ids": \["AH4-8DO"\]' "$work/out.json" || fail "the ids are not listed"
validate catalog-list.schema.json 0 catalog list --json --search "0xfffe ps200-25"
[ "$(grep -c '"file":' "$work/out.json")" = 1 ] || fail "--search finds other files than the PS200"
run pd P 2 in '#2' bit=1 >/dev/null 2>&1  # the overlap undone, so that it builds
run build P >/dev/null
validate image-report.schema.json 0 inspect P --json
grep -q '"web_server_password": {"set": true, "characters": 3}' "$work/out.json" || fail "inspect shows the password"
validate image-report.schema.json 0 inspect "$work/PROJECTS/P/bin/bank2.bin" --json
grep -q '"process_data_in": \[$' "$work/out.json" || fail "no process data table"
cp "$work/PROJECTS/P/bin/bank2.bin" "$work/old.bin"
run pin P 1 timeout=250 >/dev/null
run build P >/dev/null
validate diff.schema.json 1 diff "$work/old.bin" "$work/PROJECTS/P/bin/bank2.bin" --json
grep -q '"key": "time_out", "header": 0, "table": "header", "record": 0, "a": 0, "b": 250' "$work/out.json" ||
  fail "the time-out is not the difference"
validate diff.schema.json 0 diff "$work/old.bin" "$work/old.bin" --json
validate export.schema.json 0 export P --format json
grep -q '"splits": ' "$work/out.json" || fail "no split flag"
# serve's lines and monitor's refresh, against each other on a free port of 127.0.0.1.
if "$cli" serve --help >/dev/null 2>&1; then
  "$cli" --program-dir "$work" serve P --port 0 --json >"$work/serve.jsonl" 2>/dev/null &
  served=$!
  for _ in $(seq 100); do [ -s "$work/serve.jsonl" ] && break; sleep 0.1; done
  port="$(/usr/bin/python3 -c 'import json,sys; print(json.loads(open(sys.argv[1]).readline())["port"])' "$work/serve.jsonl")"
  validate monitor.schema.json 0 monitor P --ip 127.0.0.1 --port "$port" --once --json
  run write P 1 PO_Outputs:1 1 --ip 127.0.0.1 --port "$port" --yes >/dev/null || fail "write"
  sleep 0.5
  kill -TERM "$served"
  wait "$served" || fail "serve did not end cleanly"
  /usr/bin/python3 - "$schemas/serve.schema.json" "$work/serve.jsonl" <<'PY' || fail "serve's lines do not match serve.schema.json"
import json, sys, jsonschema
validator = jsonschema.Draft202012Validator(json.load(open(sys.argv[1])))
lines = [json.loads(line) for line in open(sys.argv[2])]
for line in lines:
    validator.validate(line)
assert len(lines) == 2, lines  # the start, and the item written
PY
fi
# A failure still answers with one object on standard output.
validate error.schema.json 1 show Missing --json
grep -q "No configuration named 'Missing'" "$work/out.json" || fail "the error object does not say why"
validate error.schema.json 2 list --json --no-such-option
validate error.schema.json 1 diff "$work/old.bin" "$work/missing.bin" --json
echo "every --json output matches its schema"
