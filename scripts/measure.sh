#!/usr/bin/env bash
# Start-up to the first shown frame of the sample game (wall time to the log's "Title scene
# shown"), then idle processor use over 5 s and resident memory. Usage, from the repository:
#   bash scripts/measure.sh build/default/content ../src/brivalos   (BRIVAL_BACKEND as wanted)
cd "$1"; shift
rm -f brivalog.txt
start=$(date +%s%N)
"$@" >/dev/null 2>&1 &
pid=$!
while ! grep -q 'Title scene shown' brivalog.txt 2>/dev/null; do sleep 0.002; done
end=$(date +%s%N)
echo "$(( (end - start) / 1000000 )) ms"
sleep 1
s1=$(awk "{print \$14+\$15}" /proc/$pid/stat); sleep 5; s2=$(awk "{print \$14+\$15}" /proc/$pid/stat); echo "idle cpu: $(( s2 - s1 )) ticks of 10 ms over 5 s; rss $(awk "/VmRSS/{print \$2}" /proc/$pid/status) kB"
kill $pid; wait $pid 2>/dev/null
