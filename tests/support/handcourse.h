#pragma once

// The course whose figures the race tests work out by hand.

#include "race/course.h"

// Three east-west gates 0.1 degree apart on 15.0 to 15.1 E; the centre of each is its west end.
inline Course handCourse()
{
    return Course({ { QStringLiteral("Start"), false, 43.0, 15.0, 43.0, 15.1, 0.0, 0.0 },
                    { QStringLiteral("Mark"), false, 43.1, 15.0, 43.1, 15.1, 0.0, 0.0 },
                    { QStringLiteral("Ziel"), false, 43.2, 15.0, 43.2, 15.1, 0.0, 0.0 } });
}
