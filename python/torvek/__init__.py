"""TORVEK's four-bar linkage analysis and synthesis for Python.

The same cores as the ``torvek analyse`` and ``torvek synthesise`` commands, in double
precision: a linkage in its first position in, every position with its rates and the
linkage's facts out, as NumPy arrays named as in the command's CSV header.

    >>> import torvek
    >>> crank_rocker = torvek.Linkage(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))
    >>> result = crank_rocker.analyse(driver="crank", step=1)
    >>> round(float(result["rocker_deg"].max()), 3)
    139.41

torvek.load(path) reads a linkage file, Linkage.save(path) writes one;
torvek.synthesise.motion, .function and .path design linkages from their task.
"""

from ._torvek import (CannotAssemble, Linkage, Mechanism, MechanismResult, Result, __version__,
                      facts_many, load)

try:
    from ._torvek import Candidate, Designs, synthesise
except ImportError:  # a build without the synthesis core
    pass
else:
    import sys as _sys

    # `import torvek.synthesise` and `from torvek.synthesise import motion` work too.
    _sys.modules[__name__ + ".synthesise"] = synthesise
    del _sys

__all__ = ["CannotAssemble", "Candidate", "Designs", "Linkage", "Mechanism", "MechanismResult",
           "Result", "facts_many", "load", "synthesise", "__version__"]
