#!/usr/bin/env bash
# Installs the dependencies, builds the suite and converts the sample
# document, whose first page holds a ruled table, into a workbook under out/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
mkdir -p out
rm -f out/sample.xls
build/vornel/VNLAGENT --src=samples/sample.pdf --dest=out/sample.xls
echo "Workbook of samples/sample.pdf (one worksheet per page):"
ls -l out/sample.xls
