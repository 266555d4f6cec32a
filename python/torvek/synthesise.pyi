# Type stubs of torvek.synthesise (a submodule of the compiled part).
from typing import Callable, Optional, Sequence, Tuple, Union

from . import Designs

_Pair = Tuple[float, float]

def motion(
    poses: Sequence[Tuple[float, float, float]],
    *,
    a1: Optional[_Pair] = ...,
    b1: Optional[_Pair] = ...,
    a0: Optional[_Pair] = ...,
    b0: Optional[_Pair] = ...,
    keep: int = ...,
    keep_defective: bool = ...,
    type: Optional[str] = ...,
    min_transmission: Optional[float] = ...,
    length_range: Optional[_Pair] = ...,
    max_ratio: Optional[float] = ...,
    fixed_region: Optional[Tuple[float, float, float, float]] = ...,
) -> Designs: ...
def function(
    pairs: Optional[Sequence[_Pair]] = ...,
    *,
    function: Union[str, Callable[[float], float], None] = ...,
    x: Optional[_Pair] = ...,
    input_range: Optional[float] = ...,
    output_range: Optional[float] = ...,
    input_start: Optional[float] = ...,
    output_start: Optional[float] = ...,
    points: Optional[int] = ...,
    fit: Optional[str] = ...,
    ground_length: Optional[float] = ...,
    a0: Optional[_Pair] = ...,
    ground_angle: Optional[float] = ...,
    keep: int = ...,
    keep_defective: bool = ...,
    type: Optional[str] = ...,
    min_transmission: Optional[float] = ...,
    length_range: Optional[_Pair] = ...,
    max_ratio: Optional[float] = ...,
    fixed_region: Optional[Tuple[float, float, float, float]] = ...,
) -> Designs: ...
def path(
    points: Sequence[Union[_Pair, Tuple[float, float, float]]],
    *,
    closed: bool = ...,
    a0: Optional[_Pair] = ...,
    b0: Optional[_Pair] = ...,
    ground_angle: Optional[float] = ...,
    crank_angles: Optional[str] = ...,
    time: float = ...,
    threads: Optional[int] = ...,
    seed: int = ...,
    keep: int = ...,
    keep_defective: bool = ...,
    type: Optional[str] = ...,
    min_transmission: Optional[float] = ...,
    length_range: Optional[_Pair] = ...,
    max_ratio: Optional[float] = ...,
    fixed_region: Optional[Tuple[float, float, float, float]] = ...,
    coupler_region: Optional[Tuple[float, float, float, float]] = ...,
) -> Designs: ...
