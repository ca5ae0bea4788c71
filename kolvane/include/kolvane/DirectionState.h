#pragma once

// __mc_direction_state: the two words of bidirectional state that a reordering starts
// from. The wire text display gives its base embedding level (1 for a right-aligned text)
// in the first; the multi-column scripts carry the level relative to their paragraph's
// base level there, from line to line. The override: 0 none, 1 every character
// left-to-right, any other value every character right-to-left.
struct __mc_direction_state {
    int level = 0;
    int override = 0;
};
