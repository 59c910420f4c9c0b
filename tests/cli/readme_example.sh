#!/usr/bin/env bash
# The README's worked example runs as written: every "$ " line of the console blocks between its
# example markers is run in order in one shell, in an empty folder beside the fixture files, and
# what it prints must be what the README shows under it ("…" stands for any text, such as a folder).
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/bin" "$work/run"
ln -s "$cli" "$work/bin/koeki-cli"
ln -s "$here/tests" "$work/run/tests"

python3 - "$here/README.md" "$work" <<'PY'
import os, re, subprocess, sys
readme, work = sys.argv[1], sys.argv[2]
text = open(readme, encoding="utf-8").read()
m = re.search(r"<!-- example: begin -->(.*?)<!-- example: end -->", text, re.S)
if not m:
    sys.exit("FAIL: the README has no worked example between its markers")
steps = []  # (command, expected lines)
for block in re.findall(r"```console\n(.*?)```", m.group(1), re.S):
    for line in block.splitlines():
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
if len(steps) < 8:
    sys.exit("FAIL: the worked example has only %d commands" % len(steps))
# One shell for all steps, so export and cd carry over; each step's output goes to a file of its own.
script = ["set -e", "cd '%s/run'" % work, "export PATH='%s/bin':\"$PATH\"" % work,
          "unset KOEKI_HOME KOEKI_PASSWORD KOEKI_NEW_PASSWORD"]
for i, (command, _) in enumerate(steps):
    script.append("{ %s\n} >'%s/out.%d' 2>&1 || { echo \"step %d failed: $?\" >&2; exit 1; }" % (command, work, i, i))
r = subprocess.run(["bash", "-c", "\n".join(script)], capture_output=True, text=True,
                   env=dict(os.environ, LC_ALL="C.UTF-8", TZ="Asia/Tokyo"))
if r.returncode != 0:
    i = int(re.search(r"step (\d+)", r.stderr).group(1)) if "step" in r.stderr else -1
    out = open("%s/out.%d" % (work, i), encoding="utf-8").read() if i >= 0 else r.stderr
    sys.exit("FAIL: README step `%s` failed:\n%s" % (steps[i][0] if i >= 0 else "?", out))
for i, (command, expected) in enumerate(steps):
    got = open("%s/out.%d" % (work, i), encoding="utf-8").read().splitlines()
    if len(got) != len(expected) or not all(
            re.fullmatch(".*".join(map(re.escape, e.split("…"))), g) for e, g in zip(expected, got)):
        sys.exit("FAIL: README step `%s` prints\n%s\nbut the README shows\n%s" % (command, "\n".join(got), "\n".join(expected)))
print("cli readme_example: %d steps ok" % len(steps))
PY
