#!/usr/bin/env bash
# Checks the one-way layers by the includes of every source file, followed through the headers
# of the tree (a file breaks a rule also through a header that breaks it); exits 1 and names
# each broken rule. The layers: backends -> platform -> framework (qzpp) -> script engine
# (trinkets/src/script) -> trinkets (trinkets/src) -> game (src).
#   - platform/ includes no framework, engine, trinket or game header;
#   - SDL and FFmpeg are included only by their backends' folders (platform/src/sdl,
#     platform/src/ffmpeg);
#   - qzpp/, trinkets/ and src/ include no host, screen or backend header of the platform
#     (win/host.h, win/host_audio.h, win/screen.h, win/headless.h, anything under
#     platform/src), no SDL and no FFmpeg;
#   - above the platform (qzpp/, trinkets/, src/, tools/script) the only headers from outside
#     the tree are the standard C and C++ ones (no POSIX or other system header: the system
#     is reached through the platform's calls), and <csignal>/<signal.h> are not among them;
#   - the framework includes nothing of the engine, the trinkets or the game;
#   - the script engine includes no canvas, window, cursor, bitmap, font or menu header of
#     the framework (it builds and tests without canvases), and nothing of the trinkets or
#     the game;
#   - the trinkets include nothing of the game;
#   - the fixtures library (tools/lib) includes nothing of the framework or above;
#   - a quoted include names a file of the tree.
# Usage: scripts/layers.sh [ROOT]  (the repository by default)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The folders the build puts on the include path, searched in this order for an include that
# is not beside the file that includes it.
include_dirs="platform/include platform/src platform/src/sdl/include qzpp/include qzpp/src qzpp/src/win
  trinkets/src/script/include trinkets/include trinkets/src trinkets/src/script src tools/lib
  tools/script"

# The standard library's headers: C++, and C's in both spellings (signals left out).
standard="algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
  concepts condition_variable coroutine deque exception execution expected filesystem
  forward_list format fstream functional future initializer_list iomanip ios iosfwd iostream
  istream iterator latch limits list locale map memory memory_resource mutex new numbers
  numeric optional ostream print queue random ranges ratio regex scoped_allocator semaphore
  set shared_mutex source_location span spanstream sstream stack stacktrace stdexcept
  stop_token streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp cstdarg cstddef
  cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
  assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h
  math.h setjmp.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h
  stdlib.h stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h"

above="qzpp trinkets src"
# The rules, one a line: name; the sources it binds; sources exempt; kind; targets; targets
# exempt. Kinds: "path" (headers of the tree: a file, or a folder ending in "/"),
# "regex" (headers from outside the tree, by the name as written), "system" (headers from
# outside the tree that are not standard), "unfound" (quoted includes found nowhere).
rules="the platform includes nothing above it;platform;;path;qzpp/ trinkets/ src/;
SDL only in the sdl backend;platform;platform/src/sdl;regex;^SDL;
FFmpeg only in its backend;platform;platform/src/ffmpeg;regex;^lib(av|sw);
above the platform: no host, screen or backend header;$above;;path;platform/include/win/host.h platform/include/win/host_audio.h platform/include/win/screen.h platform/include/win/headless.h platform/src/;
above the platform: no SDL;$above tools/script;;regex;^SDL;
above the platform: no FFmpeg;$above tools/script;;regex;^lib(av|sw);
above the platform: no POSIX or system header;$above tools/script;;system;;
the framework includes nothing above it;qzpp;;path;trinkets/ src/;
the script engine has no canvases or windows;trinkets/src/script;;path;qzpp/include/qzbitmap.h qzpp/include/qzcanvas.h qzpp/include/qzcursor.h qzpp/include/qzfont.h qzpp/include/qzmenu.h qzpp/include/qznfont.h qzpp/include/qzwindow.h;
the script engine includes nothing above it;trinkets/src/script;;path;trinkets/ src/;trinkets/src/script/
the trinkets include nothing of the game;trinkets;;path;src/;
the fixtures use only the platform;tools/lib;;path;qzpp/ trinkets/ src/ tools/script/;
a quoted include names a file of the tree;platform qzpp trinkets src tools;;unfound;;"

sources=$(
  for p in platform qzpp trinkets src tools; do
    if [ -d "$p" ]; then find "$p" \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print; fi
  done | sort
)
# Every #include of the sources: "file<TAB>line<TAB>delimiter<TAB>header".
includes=$(
  printf '%s\n' "$sources" | tr '\n' '\0' |
    xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
    sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"].*/\1\t\2\t\3\t\4/' ||
    true
)

out=$(awk -F'\t' -v dirlist="$include_dirs" -v standard="$standard" -v rules="$rules" '
  function dirname(p, i) { i = match(p, /\/[^\/]*$/); return i ? substr(p, 1, i - 1) : "" }
  function normalize(p, n, parts, stack, k, i, out) {
    n = split(p, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == ".." && k > 0 && stack[k] != "..") { k--; continue }
      stack[++k] = parts[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") stack[i]
    return out
  }
  # The file of the tree an include names, or "" for one from outside the tree.
  function resolve(from, delim, name, c, i) {
    if (delim == "\"") {
      c = normalize(dirname(from) "/" name)
      if (c in exists) return c
    }
    for (i = 1; i <= ndirs; i++) {
      c = normalize(dirs[i] "/" name)
      if (c in exists) return c
    }
    return ""
  }
  function under(f, list, n, d, i) {
    n = split(list, d, " ")
    for (i = 1; i <= n; i++)
      if (f == d[i] || index(f, d[i] "/") == 1) return 1
    return 0
  }
  function inTargets(f, list, n, t, i) {
    n = split(list, t, " ")
    for (i = 1; i <= n; i++)
      if (f == t[i] || (substr(t[i], length(t[i])) == "/" && index(f, t[i]) == 1)) return 1
    return 0
  }
  function breaks(r, found, delim, name) {
    if (kind[r] == "path")
      return found != "" && inTargets(found, target[r]) && !inTargets(found, spare[r])
    if (kind[r] == "regex") return found == "" && name ~ target[r]
    if (kind[r] == "system") return found == "" && delim == "<" && !(name in std)
    if (kind[r] == "unfound") return found == "" && delim == "\""
    return 0
  }
  # Follows the includes of f, reached from top through via, against the rules of top.
  function visit(top, f, line, via, i, r, h, found, at, shown, key) {
    for (i = 1; i <= count[f]; i++) {
      h = name[f, i]; found = res[f, i]
      at = f == top ? lineOf[f, i] : line
      for (r = 1; r <= nbound; r++) {
        if (!breaks(bound[r], found, delim[f, i], h)) continue
        key = top SUBSEP bound[r] SUBSEP (found != "" ? found : h)
        if (key in told) continue
        told[key] = 1
        shown = delim[f, i] == "<" ? "<" h ">" : "\"" h "\""
        printf "layers: %s:%s: includes %s%s (%s)\n", top, at, shown,
               via == "" ? "" : " through " via, rulename[bound[r]]
      }
      if (found != "" && !(found in seen)) {
        seen[found] = 1
        visit(top, found, at, via == "" ? found : via " -> " found)
      }
    }
  }
  BEGIN {
    ndirs = split(dirlist, dirs, /[ \n]+/)
    n = split(standard, s, /[ \n]+/)
    for (i = 1; i <= n; i++) if (s[i] != "") std[s[i]] = 1
    nrules = split(rules, lines, "\n")
    for (r = 1; r <= nrules; r++) {
      split(lines[r], f, ";")
      rulename[r] = f[1]; scope[r] = f[2]; exempt[r] = f[3]; kind[r] = f[4]
      target[r] = f[5]; spare[r] = f[6]
    }
  }
  FNR == NR { exists[$0] = 1; files[++nfiles] = $0; next }
  $0 != "" {
    k = ++count[$1]
    lineOf[$1, k] = $2; delim[$1, k] = $3; name[$1, k] = $4
  }
  END {
    for (fi = 1; fi <= nfiles; fi++)
      for (k = 1; k <= count[files[fi]]; k++)
        res[files[fi], k] = resolve(files[fi], delim[files[fi], k], name[files[fi], k])
    for (fi = 1; fi <= nfiles; fi++) {
      top = files[fi]
      nbound = 0
      for (r = 1; r <= nrules; r++)
        if (under(top, scope[r]) && !(exempt[r] != "" && under(top, exempt[r])))
          bound[++nbound] = r
      if (nbound == 0) continue
      delete seen
      seen[top] = 1
      visit(top, top, 0, "")
    }
  }' <(printf '%s\n' "$sources") <(printf '%s\n' "$includes"))

if [ -n "$out" ]; then
  echo "$out"
  echo "layers: broken rules above" >&2
  exit 1
fi
echo "layers: all rules hold"
