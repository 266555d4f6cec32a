// The graphics services on the 16-colour screen: the world window, points, lines from the
// last point and circles. World y grows upward; pixel (0, 0) is the top-left corner. Pixels
// off the screen are clipped, never wrapped.
#pragma once

#include <cstdint>

#include "screen/console.h"

namespace torvek {

// Activates the world window with two opposite corners, in either order. Equal x or equal y
// is the fatal error "Illegal function call".
void setWorldWindow(Screen& screen, float x1, float y1, float x2, float y2);

// Sets the pixel of a world point in colour 15; lastPoint becomes the point.
void plotPoint(Screen& screen, float x, float y);

// A solid line from lastPoint to a world point; lastPoint becomes the point.
void drawLineTo(Screen& screen, float x, float y);

// A circle of world radius r (measured on the x scale) about a world centre, drawn with the
// mode's aspect; lastPoint becomes the centre. A negative r is "Illegal function call", a
// radius of 32768 pixels or more "Overflow".
void drawCircle(Screen& screen, float x, float y, float r);

}  // namespace torvek
