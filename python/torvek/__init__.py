"""TORVEK's four-bar linkage analysis for Python.

The same cores as the ``torvek analyse`` command, in double precision: a linkage in its first
position in, every position with its rates and the linkage's facts out, as NumPy arrays named
as in the command's CSV header.

    >>> import torvek
    >>> crank_rocker = torvek.Linkage(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))
    >>> result = crank_rocker.analyse(driver="crank", step=1)
    >>> result["rocker_deg"].max()

torvek.load(path) reads a linkage file, Linkage.save(path) writes one.
"""

from ._torvek import CannotAssemble, Linkage, Result, __version__, load

__all__ = ["CannotAssemble", "Linkage", "Result", "load", "__version__"]
