#!/bin/sh
# Writes the tour's script and address book into FOLDER: each "#upload N PATH" line of tour.txt
# becomes N uploads of the app's pictures, and contacts-10000.vcf holds 10,000 contacts; the
# photobook script is written with 12 and with 100 cards (photobook-12.txt, photobook-100.txt).
# A "#settle N" line becomes N one-second waits: a wait awaits the replies in flight for at most
# 10 s of real time, and the hub's 200 pictures take longer than that on a busy machine.
# usage: expand-tour.sh FOLDER
set -eu
here=$(cd "$(dirname "$0")" && pwd)
expand() { # SCRIPT [COUNT]: COUNT replaces the number of every "#upload" line
  awk -v count="${2:-}" '
    /^#upload / {
      n = count != "" ? count : $2; path = $3
      for (i = 0; i < n; i++) printf "upload \"%s\" demoCard%d.jpg\n", path, i % 5 + 1
      next
    }
    /^#settle / { for (i = 0; i < $2; i++) print "wait 1"; next }
    { print }
  ' "$1"
}
expand "$here/tour.txt" >"$1/tour.txt"
expand "$here/photobook.txt" 12 >"$1/photobook-12.txt"
expand "$here/photobook.txt" 100 >"$1/photobook-100.txt"
awk 'BEGIN {
  for (i = 1; i <= 10000; i++)
    printf "BEGIN:VCARD\nVERSION:3.0\nFN:Guest Number %05d\nEMAIL;TYPE=home:guest%05d@example.com\nEND:VCARD\n", i, i
}' >"$1/contacts-10000.vcf"
