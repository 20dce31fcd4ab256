#pragma once

class Track;

inline constexpr double kDefaultMaxSpeedKn = 70.0;

// Whether a position can be a fix at all: finite and within ±90 / ±180 degrees.
bool isPossiblePosition(double lat, double lng);

// Appends the fix unless it is impossible, not newer than the track's newest fix, or an
// outlier: reachable from that fix only faster than `maxKnots`. The next fix is then
// measured from the same newest fix again. The caller's store keeps every fix; the track
// holds what is drawn and reckoned. Returns whether the fix was appended.
bool addSoundFix(Track& track, int time, double lat, double lng, double course,
                 double maxKnots);
