// Everything below the input rows: the searching frame, completions, result
// rows under file headers, the scroll bar; a click on a match runs a command.
#pragma once

#include "ui/field.h"

void draw_result_view(RowLayout *layout);
