# Reports every top-level declaration of a C++ file that lies outside
# namespace tb (or a namespace nested in it), as "file:line: text".
# Comments, string and character literals (raw strings too) are skipped and
# preprocessor lines ignored. Allowed outside: forward declarations of Qt and
# C library types (a forward declaration inside tb would name another type),
# main(), Qt WebEngine's process entry (QtWebEngineCore::processMain, which
# no public Qt header declares; the sub-process host calls it), GoogleTest printers of Qt types (found by argument lookup in the
# namespace of the type), QT_BEGIN/END_NAMESPACE and Q_DECLARE_METATYPE.
#
# Usage: awk -f namespace.awk FILE...   (exit status 1 when one is found)

function reset_file() {
    depth = 0; nstack = 0; in_tb = 0; head = ""; head_line = 0
    in_comment = 0; in_raw = 0; raw_end = ""
}

function allowed(h) {
    if (h ~ /^(class|struct)[ \t]+(Q[A-Z][A-Za-z0-9_]*|st_[a-z_]+|ssh_[a-z_]+|lxw_[a-z_]+)[ \t]*;$/) return 1
    if (h ~ /^int[ \t]+main[ \t]*\(/) return 1
    if (h ~ /^int[ \t]+processMain[ \t]*\(/ && FILENAME ~ /panehost\//) return 1
    if (h ~ /^(inline[ \t]+)?void[ \t]+PrintTo[ \t]*\([ \t]*const[ \t]+Q[A-Z]/) return 1
    if (h ~ /^Q_DECLARE_METATYPE[ \t]*\(/) return 1
    if (h ~ /^extern[ \t]+""/) return 1
    return 0
}

function finish_head(h, ln) {
    sub(/^[ \t]+/, "", h); sub(/[ \t]+$/, "", h)
    if (h == "" || h == ";" || in_tb || allowed(h)) return
    printf "%s:%d: outside namespace tb: %s\n", FILENAME, ln, substr(h, 1, 80)
    bad = 1
}

FNR == 1 { reset_file() }

{
    line = $0
    if (!in_comment && !in_raw) {
        t = line; sub(/^[ \t]+/, "", t)
        if (t ~ /^#/) { while (line ~ /\\$/ && (getline line) > 0) ; next }
        if (t == "QT_BEGIN_NAMESPACE" || t == "QT_END_NAMESPACE") next
    }
    n = length(line); i = 1
    while (i <= n) {
        if (in_comment) {
            p = index(substr(line, i), "*/")
            if (!p) { i = n + 1; continue }
            i += p + 1; in_comment = 0; continue
        }
        if (in_raw) {
            p = index(substr(line, i), raw_end)
            if (!p) { i = n + 1; continue }
            i += p + length(raw_end) - 1; in_raw = 0; head = head "\"\""; continue
        }
        if (depth > nstack) {
            # Inside a body only braces, literals and comments matter: on to
            # the next of them.
            if (!match(substr(line, i), /[{}"'\/R]/)) { i = n + 1; continue }
            i += RSTART - 1
        }
        c = substr(line, i, 1)
        two = substr(line, i, 2)
        if (two == "//") break
        if (two == "/*") { in_comment = 1; i += 2; continue }
        if (c == "R" && substr(line, i + 1, 1) == "\"" && (i == 1 || substr(line, i - 1, 1) !~ /[A-Za-z0-9_]/ || substr(line, i - 1, 1) ~ /[uUL8]/)) {
            rest = substr(line, i + 2)
            p = index(rest, "(")
            if (p) {
                raw_end = ")" substr(rest, 1, p - 1) "\""
                in_raw = 1; i += 2 + p; continue
            }
        }
        if (c == "\"" || (c == "'" && !(i > 1 && substr(line, i - 1, 1) ~ /[0-9A-Fa-f]/ && substr(line, i + 1, 1) ~ /[0-9A-Fa-f]/))) {
            j = i + 1
            while (j <= n && substr(line, j, 1) != c) { if (substr(line, j, 1) == "\\") j++; j++ }
            if (depth == 0) head = head c c
            i = j + 1; continue
        }
        if (c == "{") {
            if (depth == nstack) {
                h = head; sub(/^[ \t]+/, "", h); sub(/[ \t]+$/, "", h)
                if (h ~ /^(inline[ \t]+)?namespace([ \t]+[A-Za-z0-9_:]*)?$/) {
                    name = h; sub(/^(inline[ \t]+)?namespace[ \t]*/, "", name)
                    nstack++
                    was[nstack] = in_tb
                    if (!in_tb && (name == "tb" || name ~ /^tb::/)) in_tb = 1
                    head = ""; depth++; i++; continue
                }
                finish_head(h, head_line)
            }
            depth++; i++; continue
        }
        if (c == "}") {
            depth--
            if (depth < nstack) { in_tb = was[nstack]; nstack--; head = "" }
            else if (depth == nstack) head = ""
            i++; continue
        }
        if (c == ";" && depth == nstack) {
            finish_head(head ";", head_line); head = ""; i++; continue
        }
        if (depth == nstack) {
            if (head ~ /^[ \t]*$/ && c !~ /[ \t]/) head_line = FNR
            head = head c
        }
        i++
    }
    if (depth == nstack && head !~ /^[ \t]*$/) head = head " "
}

END { exit bad }
