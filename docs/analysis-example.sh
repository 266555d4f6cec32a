#!/usr/bin/env bash
# Makes the README's worked example of the analysis mode, a textbook crank-rocker: its table
# with the crank as driver, its plot with the rocker driven through its limits, and the charts
# of the crank's turn. The test of the docs makes them again into a folder of its own and
# compares them with these.
#   docs/analysis-example.sh [path/to/torvek [folder]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
torvek=$(realpath "${1:-$here/../build/torvek}")
out=${2:-$here}
cd "$out"
linkage=(--a0 0,0 --a1 1,0 --b0 4,0 --b1 4,3 --p1 3,4)
"$torvek" analyse "${linkage[@]}" --driver crank --step 30 --format table \
  >analysis-crank-rocker.txt
"$torvek" analyse "${linkage[@]}" --driver rocker --through-limits --step 0.5 \
  --plot analysis-crank-rocker.svg --output /dev/null
"$torvek" analyse "${linkage[@]}" --driver crank --step 1 \
  --charts analysis-crank-rocker-charts.svg --output /dev/null
echo "$out: analysis-crank-rocker.txt, analysis-crank-rocker.svg, analysis-crank-rocker-charts.svg"
