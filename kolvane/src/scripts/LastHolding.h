#pragma once

// The last of a row of candidates that holds, where holds(i) answers true up to some index
// and false past it (a longer piece of a line measures at least as wide): found by halving
// between one that holds and one that does not, after doubling from the start where the
// answer is likely near it, so that the candidates asked stay below about twice the answer.

#include <algorithm>

// The last index from fitting up to before tooWide for which holds answers true, fitting
// holding (or before the row) and tooWide not (or past the row).
template <class Index, class Holds> Index Halve(Index fitting, Index tooWide, Holds holds) {
    while (tooWide - fitting > 1) {
        const Index middle = fitting + (tooWide - fitting) / 2;
        if (holds(middle))
            fitting = middle;
        else
            tooWide = middle;
    }
    return fitting;
}

// The last index below count for which holds answers true; -1 when it holds for none.
template <class Holds> int LastHolding(int count, Holds holds) {
    int fitting = -1;
    for (int step = 1; fitting < count - 1; step *= 2) {
        const int i = std::min(fitting + step, count - 1);
        if (!holds(i))
            return Halve(fitting, i, holds);
        fitting = i;
    }
    return fitting;
}
