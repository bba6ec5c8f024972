// texmill-cli compare A B [--json] [--diff OUT.png] [--level N]
// [--reading texmill|standard]: how far two
// pictures of any kind Texmill reads are apart. A and B are read as the
// convert command reads its input (level N > 0 of a PTX or DDS file from its
// whole chain); they must have the same sides. Printed: PSNR over R, G and
// B together and per channel, alpha too when either side has alpha (a side
// without alpha counts as opaque), the mean SSIM of R, G and B, the largest
// difference and the number of pixels that differ; pictures without any
// difference are reported as identical. When either side holds DXT blocks
// the figures are printed in both readings, Texmill's and the standard one
// (as graphics hardware decodes it), since they can differ; the figures
// printed first, and the diff picture, are of the reading --reading names
// (Texmill's by default). --diff writes the differences as a
// PNG, scaled so that the largest shows near white. Exit status 0 when the
// pictures were compared, 1 when a file failed or the sides differ (one
// line on stderr), 2 for wrong usage.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace texmill {

int runCompare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace texmill
