#!/usr/bin/env python3
# Stands in for glimmora-decoder in the tests and says whatever it is told
# to say (GYTest::decoderStandIn starts it as "decoder-standin.py ANSWERS";
# "--facts" goes to the real decoder). Every request line is appended to
# ANSWERS.log and answered from the JSON object in the file ANSWERS, read
# afresh for each request: the entry under the request's path, else under
# its first loader, else under its "op", else under "*". An entry holds
#   "answer": the answer object to send as one line; with
#   "pixels": {"bytes": N, "argb": "ff102030", "seal": true} the pixels are
#             N bytes of that colour in an anonymous file (sealed against
#             shrinking and writing as the real decoder does, unless "seal"
#             is false) whose descriptor "pixelsFd" names, unless the
#             answer names one itself;
#   "pipe": true          "pixelsFd" names a pipe that nobody writes to;
#   "raw": "..."          sent instead of the answer, as it is;
#   "endless": true       sends a line that never ends, instead;
#   "exit": true          ends after answering;
#   "hang": N             answers nothing: appends its process id as a line
#                         to ANSWERS.hung, waits N seconds and ends;
#   "shrinkLater": true   the pixels are cut to nothing (where the seals
#                         let that happen) when the next request comes.
import fcntl
import json
import os
import sys
import time

answers_file = sys.argv[1]
out = sys.stdout.buffer
kept = []      # descriptors named in answers: open until the next request
shrink = []    # descriptors to cut when the next request comes

for line in sys.stdin.buffer:
    for fd in shrink:
        try:
            os.ftruncate(fd, 0)
        except OSError:
            pass
    shrink = []
    for fd in kept:
        os.close(fd)
    kept = []

    with open(answers_file + ".log", "ab") as log:
        log.write(line if line.endswith(b"\n") else line + b"\n")
    request = json.loads(line)
    with open(answers_file) as f:
        table = json.load(f)
    loaders = request.get("loaders") or [""]
    entry = (table.get(request.get("path") or "") or table.get(loaders[0]) or table.get(request.get("op"))
             or table["*"])

    if entry.get("hang"):
        with open(answers_file + ".hung", "a") as hung:
            hung.write("%d\n" % os.getpid())
        time.sleep(entry["hang"])
        break

    if entry.get("endless"):
        chunk = b"x" * 65536
        while True:
            out.write(chunk)
    if "raw" in entry:
        out.write(entry["raw"].encode())
    else:
        answer = dict(entry.get("answer", {}))
        pixels = entry.get("pixels")
        if pixels:
            fd = os.memfd_create("standin-pixels", os.MFD_CLOEXEC | os.MFD_ALLOW_SEALING)
            colour = bytes.fromhex(pixels.get("argb", "ff000000"))[::-1]  # ARGB32 in memory: B G R A
            data = (colour * (pixels["bytes"] // 4 + 1))[: pixels["bytes"]]
            os.write(fd, data)
            if pixels.get("seal", True):
                fcntl.fcntl(fd, fcntl.F_ADD_SEALS, fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW
                            | fcntl.F_SEAL_WRITE | fcntl.F_SEAL_SEAL)
            kept.append(fd)
            answer.setdefault("pixelsFd", fd)
            if entry.get("shrinkLater"):
                shrink.append(fd)
        if entry.get("pipe"):
            path = answers_file + ".pipe"
            if not os.path.exists(path):
                os.mkfifo(path)
            fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            kept.append(fd)
            answer["pixelsFd"] = fd
        out.write(json.dumps(answer).encode() + b"\n")
    out.flush()
    if entry.get("exit"):
        break
