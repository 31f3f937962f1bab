# Sums the coverage counters (bytes of __sancov_cntrs sections) a fuzz
# binary's link map places, by where their code comes from: the folder of
# the library (driver/filters, platform/nt, ...) or "fuzz" for the target's
# own files. Prints "total area count area count ..." on one line, the
# largest areas first.
function hex(text,    i, c, v) {
  v = 0
  text = tolower(text)
  sub(/^0x/, "", text)
  for (i = 1; i <= length(text); ++i) {
    c = index("0123456789abcdef", substr(text, i, 1))
    v = v * 16 + c - 1
  }
  return v
}
function count(size, file,    parts, area) {
  if (file ~ /^\//)
    return
  if (file ~ /CMakeFiles\/kx_fuzz_/) {
    area = "fuzz"
  } else {
    split(file, parts, "/")
    area = parts[1] "/" parts[2]
    sub(/\/lib[^\/]*\.a\(.*$/, "", area)
  }
  counters[area] += hex(size)
  total += hex(size)
}
/^Linker script and memory map/ { placed = 1 }
placed && /^ __sancov_cntrs/ {
  if (NF >= 4) {
    count($3, $4)
  } else if ((getline line) > 0) {
    split(line, f, " ")
    count(f[2], f[3])
  }
}
END {
  out = total
  while (1) {
    best = ""
    for (a in counters)
      if (best == "" || counters[a] > counters[best])
        best = a
    if (best == "")
      break
    out = out " " best " " counters[best]
    delete counters[best]
  }
  print out
}
