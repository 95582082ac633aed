#!/usr/bin/env bash
# Installs the dependencies, builds the suite and converts the sample
# document into page pictures under out/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
rm -rf out/sample-pictures
build/ambrot/AMBAGENT --src=samples/sample.pdf --dest=out/sample-pictures --format=1
echo "Pictures of samples/sample.pdf:"
ls -l out/sample-pictures
