// Refusal to run on displays of 256 colours or fewer.
#pragma once

// True for the depths the game runs on: 15, 16, 24 and 32 bits per pixel.
inline bool ColourDepthAccepted(int bitsPerPixel) {
  return bitsPerPixel == 15 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

// 0 when the screen's depth is accepted; otherwise tells the player and returns -1.
int CheckColourDepth();
// The same for a given depth (the screen's, or one a test presents).
int CheckColourDepthOf(int bitsPerPixel);
