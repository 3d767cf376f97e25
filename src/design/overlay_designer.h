// The screen overlay designer: fixed text and line boxes typed over the work area and stored as
// the overlay of one form page. Drawing a stored overlay behind a page is the form page's.
#pragma once

namespace vorn {

struct Session;

// Runs the designer for page p (0 to 9; the design of page 0, made before the first field of a
// new file, is saved as page 1). 1 when afterwards an overlay file for the page exists and is
// loaded into the overlay buffer, else 0.
int design_overlay(Session& s, int page);

// Asks for the style (0 erase, 1 single line, 2 double line) and draws the box between the two
// corners on the screen and into the overlay buffer. Corners on one row give a horizontal line,
// in one column a vertical line.
void draw_overlay_box(Session& s, int col1, int row1, int col2, int row2);

}  // namespace vorn
