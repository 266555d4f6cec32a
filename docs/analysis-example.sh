#!/usr/bin/env bash
# Makes the README's worked example of the analysis mode, a textbook crank-rocker: its table
# with the crank as driver, and its plot with the rocker driven through its limits.
#   docs/analysis-example.sh [path/to/torvek]
set -euo pipefail
cd "$(dirname "$0")"
torvek=${1:-../build/torvek}
linkage=(--a0 0,0 --a1 1,0 --b0 4,0 --b1 4,3 --p1 3,4)
"$torvek" analyse "${linkage[@]}" --driver crank --step 30 --format table \
  >analysis-crank-rocker.txt
"$torvek" analyse "${linkage[@]}" --driver rocker --through-limits --step 0.5 \
  --plot analysis-crank-rocker.svg --output /dev/null
echo "docs/analysis-crank-rocker.txt and docs/analysis-crank-rocker.svg"
