# Shared by the benchmark scripts (sourced, not run).

# Wall time of one run in milliseconds; the output is thrown away.
run_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A copy of the folder $1 at $2 without links, so that no search leaves it.
copy_tree() {
    cp -a "$1" "$2" 2>/dev/null || true
    find "$2" -type l -delete
}
