#!/bin/sh
# with_corpus.sh CORPUS PROGRAM [ARGUMENTS...]
# Runs the program when the shared corpus is there; otherwise reports the
# test skipped (status 77) with one line saying where it is expected.
corpus=$1
shift
if [ ! -f "$corpus/manifest.tsv" ]; then
    echo "skipped: corpus not found: $corpus/manifest.tsv is missing" \
         "(the shared corpus is expected beside the checkout, as ../shared/corpus)"
    exit 77
fi
exec "$@"
