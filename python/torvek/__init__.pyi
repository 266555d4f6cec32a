# Type stubs of the torvek module (the compiled part is torvek._torvek).
from os import PathLike
from typing import Any, Iterator, Literal, Optional, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

Pair = Tuple[float, float]
Path = Union[str, PathLike[str]]
DriverName = Literal["crank", "coupler", "rocker"]

class CannotAssemble(ValueError): ...

class Linkage:
    def __init__(self, a0: Pair, a1: Pair, b0: Pair, b1: Pair, p1: Optional[Pair] = ...) -> None: ...
    @staticmethod
    def from_lengths(
        ground: float,
        crank: float,
        coupler: float,
        rocker: float,
        crank_angle: float,
        assembly: Literal["open", "crossed"] = ...,
        coupler_point: Optional[Pair] = ...,
        p1: Optional[Pair] = ...,
        a0: Pair = ...,
        ground_angle: float = ...,
    ) -> Linkage: ...
    @property
    def a0(self) -> Pair: ...
    @property
    def a1(self) -> Pair: ...
    @property
    def b0(self) -> Pair: ...
    @property
    def b1(self) -> Pair: ...
    @property
    def p1(self) -> Pair: ...
    @property
    def coupler_point_given(self) -> bool: ...
    name: str
    notes: str
    unit: str
    @property
    def motion(self) -> dict[str, Any]: ...
    def lengths(self) -> dict[str, float]: ...
    def facts(
        self,
        driver: DriverName = ...,
        range: Optional[float] = ...,
        step: float = ...,
        speed: float = ...,
        acceleration: float = ...,
        through_limits: bool = ...,
    ) -> dict[str, Any]: ...
    def analyse(
        self,
        driver: DriverName = ...,
        range: Optional[float] = ...,
        step: float = ...,
        speed: float = ...,
        acceleration: float = ...,
        through_limits: bool = ...,
    ) -> Result: ...
    def save(
        self,
        path: Path,
        *,
        driver: Optional[DriverName] = ...,
        range: Optional[float] = ...,
        step: Optional[float] = ...,
        speed: Optional[float] = ...,
        acceleration: Optional[float] = ...,
        through_limits: Optional[bool] = ...,
    ) -> None: ...

class Result:
    @property
    def columns(self) -> list[str]: ...
    def __getitem__(self, name: str) -> npt.NDArray[Union[np.float64, np.int64]]: ...
    def __len__(self) -> int: ...
    def __contains__(self, name: object) -> bool: ...
    def __iter__(self) -> Iterator[str]: ...
    @overload
    def to_csv(self, path: None = ...) -> str: ...
    @overload
    def to_csv(self, path: Path) -> None: ...
    @overload
    def plot_svg(self, path: None = ...) -> str: ...
    @overload
    def plot_svg(self, path: Path) -> None: ...
    def facts_csv(self) -> str: ...
    def to_pandas(self) -> Any: ...
    @property
    def facts(self) -> dict[str, Any]: ...
    @property
    def stop(self) -> Optional[dict[str, Any]]: ...

def load(path: Path) -> Linkage: ...
