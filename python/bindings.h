// The binders of the Python module, one per class (and the synthesis's submodule), called in
// this order by the module's definition (module.cpp): a class is bound before the first
// function that takes or returns it, so that its signatures name it as Python does.
#pragma once

#include <pybind11/pybind11.h>

namespace torvek::python {

// torvek.CannotAssemble, and the cores' errors as Python's (conversions.cpp).
void bindErrors(pybind11::module_& m);
// torvek._torvek._option_table(command) and _keywords(): the commands' tables of options and
// the keywords read by their rows, for the tests that hold command and module to the same rows
// (keywords.cpp).
void bindOptionTables(pybind11::module_& m);
// torvek.Result (bind_result.cpp).
void bindResult(pybind11::module_& m);
// torvek.Linkage and torvek.load (bind_linkage.cpp).
void bindLinkage(pybind11::module_& m);
// torvek.facts_many (facts_many.cpp).
void bindFactsMany(pybind11::module_& m);
// torvek.Mechanism and torvek.MechanismResult (bind_mechanism.cpp).
void bindMechanism(pybind11::module_& m);
#if TORVEK_HAVE_SYNTHESIS
// torvek.Candidate and torvek.Designs (bind_designs.cpp).
void bindDesigns(pybind11::module_& m);
// torvek.synthesise (bind_synthesise.cpp).
void bindSynthesise(pybind11::module_& m);
#endif

}  // namespace torvek::python
