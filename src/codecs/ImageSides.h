// The image sides both readers accept: 1 to 2048 pixels each way. The grid
// holds 2049 cells a side, but 2048 is the largest texture the games use and
// the limit users know from the message.
#pragma once

namespace texmill {

constexpr int kLargestSide = 2048;

// Throws DecodeError (ZeroSide or TooBig) for sides outside 1..2048.
void CheckImageSides(int width, int height);

// The sides the imports take: the powers of two from 8 to 2048.
bool IsImportSide(int side);

}  // namespace texmill
