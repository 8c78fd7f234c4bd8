// Window-frame arithmetic with the system metrics passed in (no Windows header).
#pragma once

inline int FrameWidthFor(int clientWidth, int cxEdge, int cxBorder) { return clientWidth + 2 * (cxEdge + cxBorder); }

inline int FrameHeightFor(int clientHeight, int cyMenuSize, int cySize, int cyEdge, int cyBorder) {
  return clientHeight + cyMenuSize + cySize + 2 * (cyEdge + 2 * cyBorder);
}

// Offset that centres size in area; negative when the area is smaller, halved toward zero.
inline int CentreOffset(int area, int size) { return (area - size) / 2; }
