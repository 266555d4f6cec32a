// The Python module `torvek`: the analysis core, its writers and the linkage file, and the
// synthesis core, for Python. Nothing is computed here that the cores do not compute: the
// arrays are the core's positions, the CSV and the plot are the command's writers, the file is
// the command's linkage file. Each class has a binder of its own (bindings.h).
#include <pybind11/pybind11.h>

#include "bindings.h"

PYBIND11_MODULE(_torvek, m) {
  m.doc() =
      "The analysis core of TORVEK for Python: four-bar linkages analysed in double precision, "
      "the results as NumPy arrays, CSV and SVG as the `torvek analyse` command writes them.";
  m.attr("__version__") = TORVEK_VERSION;

  torvek::python::bindErrors(m);
  torvek::python::bindOptionTables(m);
  torvek::python::bindResult(m);
  torvek::python::bindLinkage(m);
  torvek::python::bindFactsMany(m);
  torvek::python::bindMechanism(m);
#if TORVEK_HAVE_SYNTHESIS
  torvek::python::bindDesigns(m);
  torvek::python::bindSynthesise(m);
#endif
}
