#include "nvdxt/ColourEncoder.h"

#include <algorithm>
#include <utility>

#include "nvdxt/colour/ChannelRefit.h"
#include "nvdxt/colour/ClusterFit.h"
#include "nvdxt/colour/ColourMaths.h"
#include "nvdxt/colour/FlatColour.h"
#include "nvdxt/colour/LeastSquaresFit.h"
#include "nvdxt/colour/NearFlatFit.h"
#include "nvdxt/colour/Polish.h"
#include "nvdxt/colour/RangeFit.h"
#include "nvdxt/colour/ThreeColourFit.h"

namespace texmill::dxt {

namespace {

using colour_fit::Fit;
using colour_fit::Points;

// What a quality runs, in this order, after the range fit; a step left at
// zero or false is not run.
struct ColourPlan {
    Quality quality;
    int leastSquaresRounds = 0;  // from the range fit's extremes
    bool evenStart = false;      // a second start, spread evenly along the axis
    int refineRounds = 0;        // of the better start, and of the other when close
    bool flatPair = false;       // the flat table's pair for nearly flat blocks
    int clusterSplits = 0;       // refined splits of the cluster fit along the axis
    int clusterRefineRounds = 0;
    int clusterWindow = 0;      // 0: every split, else near the held fit's
    bool clusterAgain = false;  // the cluster fit again, along the best endpoints
    bool polish = false;
    bool viewerLeaning = false;  // all of it again, weighed to lean to the viewer
    int threeColourPolish = 1;   // DXT1's three-colour fit: rounds of steps, 0 until done
};

constexpr ColourPlan kPlans[] = {
    {.quality = Quality::Fast,
     .leastSquaresRounds = 2,
     .evenStart = true,
     .refineRounds = 2,
     .flatPair = true},
    {.quality = Quality::Normal,
     .leastSquaresRounds = 2,
     .evenStart = true,
     .refineRounds = 2,
     .flatPair = true,
     .clusterSplits = 2,
     .clusterRefineRounds = 2,
     .clusterWindow = 1,
     .threeColourPolish = 2},
    {.quality = Quality::Best,
     .leastSquaresRounds = 4,
     .evenStart = true,
     .refineRounds = 8,
     .flatPair = true,
     .clusterSplits = 4,
     .clusterRefineRounds = 8,
     .clusterAgain = true,
     .polish = true,
     .viewerLeaning = true,
     .threeColourPolish = 0},
};

constexpr const ColourPlan& planFor(Quality quality) {
    return kPlans[static_cast<int>(quality)];
}
static_assert(planFor(Quality::Fast).quality == Quality::Fast);
static_assert(planFor(Quality::Normal).quality == Quality::Normal);
static_assert(planFor(Quality::Best).quality == Quality::Best);

// How far the second cluster fit's runs may end from the first's: the
// endpoints' direction seldom reorders the texels much, and the whole
// search again cost Best a third of its time.
constexpr int kAgainWindow = 2;
// Least-squares rounds of the even start.
constexpr int kEvenStartRounds = 2;
// The second start is refined too when its miss is within this fraction of
// the first's.
constexpr int kCloseStart = 8;
// How much more than the balanced fit the viewer-leaning one may miss under
// the repeating reading: kLeaningSlack sixteenths of the balanced fit's miss.
constexpr int kLeaningSlack = 1;

// A fit whose squared miss per channel and texel is kCloseSquares or less
// in both readings (about two and a half levels) leaves a cluster fit
// little to gain; at three levels smooth pictures such as normal maps lost
// a tenth of a decibel.
constexpr int kCloseSquares = 6;

bool closeEnough(const Points& points, const Fit& fit) {
    const int perTexel = 3 * kCloseSquares * (points.weighing.shifting + points.weighing.repeating);
    return fit.miss <= points.count * perTexel;
}

// The fit of `points` as `plan` says, under their weighing.
Fit search(const Points& points, const float mean[3], const float axis[3], const ColourPlan& plan) {
    Fit fit;
    fit.offer(points, colour_fit::Extremes(points, axis));
    colour_fit::IterateLeastSquares(points, fit, plan.leastSquaresRounds);
    Fit even;
    if (plan.evenStart) {
        even.offer(points, colour_fit::EvenSplit(points, axis, fit.ends));
        colour_fit::IterateLeastSquares(points, even, kEvenStartRounds);
        if (even.miss < fit.miss) {
            std::swap(fit, even);
        }
    }
    // The better start is refined, and the other too when it came close.
    const bool close = plan.evenStart && even.miss - fit.miss <= fit.miss / kCloseStart;
    colour_fit::Refine(points, fit, plan.refineRounds);
    if (close) {
        colour_fit::Refine(points, even, plan.refineRounds);
        if (even.miss < fit.miss) {
            fit = even;
        }
    }
    if (plan.flatPair) {
        colour_fit::OfferFlatPair(points, mean, fit);
    }
    if (plan.clusterSplits > 0 && !closeEnough(points, fit)) {
        const colour_fit::ClusterEffort effort{plan.clusterSplits, plan.clusterRefineRounds,
                                               plan.clusterWindow};
        colour_fit::ClusterFit(points, axis, effort, fit);
    }
    if (plan.clusterAgain) {
        // Once more along the direction the best endpoints found.
        float along[3];
        for (int c = 0; c < 3; ++c) {
            along[c] = static_cast<float>((fit.ends.e[0][c] - fit.ends.e[1][c])
                                          << (8 - colour_fit::kBits[c]));
        }
        if (along[0] != 0 || along[1] != 0 || along[2] != 0) {
            colour_fit::ClusterFit(
                points, along, {plan.clusterSplits, plan.clusterRefineRounds, kAgainWindow}, fit);
        }
    }
    if (plan.polish) {
        colour_fit::Polish(points, fit);
    }
    return fit;
}

// The squared miss of a fit under the repeating reading alone.
int repeatingMiss(const Points& points, const Fit& fit) {
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        const colour_fit::ChannelPalette palette(fit.ends.e[0][c], fit.ends.e[1][c],
                                                 colour_fit::kBits[c]);
        for (int k = 0; k < points.count; ++k) {
            const int miss = palette.repeated[fit.indices[k]] - points.v[k][c];
            total += miss * miss;
        }
    }
    return total;
}

// The choice between the balanced fit and the one leaning to the viewer:
// the leaning one, unless the repeating reading would lose too much by it.
const Fit& choose(const Points& points, const Fit& balanced, const Fit& leaning) {
    const int guard = repeatingMiss(points, balanced);
    return repeatingMiss(points, leaning) <= guard + guard * kLeaningSlack / 16 ? leaning
                                                                                : balanced;
}

// Replaces the four-colour block `colour` of one colour `p` by a
// three-colour block on the midpoint when that lands closer.
void offerFlatMidpoint(const int* p, std::uint8_t* colour) {
    Points flat;
    flat.add(p);
    flat.seal();
    int indices[16];
    const int fourMiss = colour_fit::ChooseIndices(flat, colour_fit::Unpack(colour), indices);
    const colour_fit::Endpoints ends = colour_fit::MidpointEnds(p);
    const int threeMiss = colour_fit::ChooseThreeColourIndices(flat, ends, indices);
    if (threeMiss < fourMiss) {
        std::fill(indices, indices + 16, 2);
        colour_fit::PackThreeColour(ends, indices, colour);
    }
}

}  // namespace

void EncodeColourBlock(const BlockTexels& texels, Quality quality, BlockFormat format,
                       std::uint8_t* colour) {
    const ColourPlan& plan = planFor(quality);
    Points points;
    Points all;
    for (int k = 0; k < 16; ++k) {
        const int texel[3] = {texels.rgba[4 * k], texels.rgba[4 * k + 1], texels.rgba[4 * k + 2]};
        all.add(texel);
        if (texels.inside[k]) {
            points.add(texel);
        }
    }
    points.seal();
    float mean[3], axis[3];
    if (points.count == 0 || !colour_fit::PrincipalAxis(points, mean, axis)) {
        const int* p = points.count > 0 ? points.v[0] : all.v[0];
        EncodeFlatColour(static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                         static_cast<std::uint8_t>(p[2]), colour);
        if (format == BlockFormat::Dxt1) {
            offerFlatMidpoint(p, colour);
        }
        return;
    }

    Fit fit = search(points, mean, axis, plan);
    if (plan.viewerLeaning) {
        Points leaning = points;
        leaning.weighing = colour_fit::kViewerLeaning;
        leaning.seal();
        fit = choose(points, fit, search(leaning, mean, axis, plan));
    }
    all.seal();
    if (format == BlockFormat::Dxt1) {
        // Both fits judged under the same weighing.
        int scratch[16];
        const int fourMiss = colour_fit::ChooseIndices(points, fit.ends, scratch);
        Fit three = colour_fit::ThreeColourFit(points, axis, fit, plan.threeColourPolish);
        if (three.miss < fourMiss) {
            // Every texel, those past the edge too, takes its nearest entry.
            if (points.count < 16) {
                colour_fit::ChooseThreeColourIndices(all, three.ends, three.indices);
            }
            colour_fit::PackThreeColour(three.ends, three.indices, colour);
            return;
        }
    }
    if (points.count < 16) {
        colour_fit::ChooseIndices(all, fit.ends, fit.indices);
    }
    colour_fit::Pack(fit.ends, fit.indices, colour);
    OrderColourEndpoints(colour);
}

}  // namespace texmill::dxt
