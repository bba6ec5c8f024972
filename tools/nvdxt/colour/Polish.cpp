/*
 * Hill climbing on the quantised endpoints of an existing fit, one channel at a time. A sweep that
 * gains anything is followed by another, and the first one without a gain ends the search.
 */
#include "nvdxt/colour/Polish.h"

namespace texmill::dxt::colour_fit {

void Polish(const Points& points, Fit& fit) {
    struct Move {
        int d0, d1;
    };
    constexpr Move kMoves[] = {{-1, 0}, {1, 0}, {0, -1},  {0, 1}, {-2, 0}, {2, 0},
                               {0, -2}, {0, 2}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    for (bool moved = true; moved;) {
        moved = false;
        for (int c = 0; c < 3; ++c) {
            const int top = (1 << kBits[c]) - 1;
            for (const Move& move : kMoves) {
                // Read afresh for each move, so a move builds on whatever the fit accepted just
                // before it.
                Endpoints ends = fit.ends;
                ends.e[0][c] += move.d0;
                ends.e[1][c] += move.d1;
                if (ends.e[0][c] < 0 || ends.e[0][c] > top || ends.e[1][c] < 0 ||
                    ends.e[1][c] > top) {
                    continue;
                }
                const int before = fit.miss;
                fit.offer(points, ends);
                moved = moved || fit.miss < before;
            }
        }
    }
}

}  // namespace texmill::dxt::colour_fit
