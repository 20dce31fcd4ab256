// Course files as a user might pick any file: read, and what was read written and read again,
// as the CSV and as our GPX export.
#include "net/csvanswer.h"
#include "race/coursefile.h"
#include "race/gpxexport.h"

#include <cmath>
#include <cstdlib>

namespace {

bool inRange(double lat, double lng)
{
    return std::isfinite(lat) && std::isfinite(lng) && lat >= -90.0 && lat <= 90.0
        && lng >= -180.0 && lng <= 180.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    parseRaceAnswer(bytes);
    const CourseFile file = parseCourseFile(bytes);
    // a bad file must change nothing, so it gives no gates at all
    if (!file.ok()) {
        if (!file.gates.isEmpty())
            std::abort();
        return 0;
    }
    if (file.gates.size() > kCourseMaxGates)
        std::abort();
    for (const GateSpec& gate : file.gates) {
        if (!inRange(gate.lat1, gate.lng1) || !inRange(gate.lat2, gate.lng2))
            std::abort();
        if (!(gate.markRadiusNm >= 0.0 && gate.markRadiusNm <= kMaxMarkRadiusNm))
            std::abort();
    }
    for (int k : file.marksWithoutDistance) {
        if (k < 0 || k >= file.gates.size() || !(file.gates.at(k).markRadiusNm > 0.0))
            std::abort();
    }
    const CourseFile again = parseCourseCsv(courseCsv(file.gates));
    if (!again.ok() || again.gates.size() != file.gates.size())
        std::abort();
    const CourseFile exported = parseCourseFile(gpxDocument(QStringLiteral("Kurs"), {}, file.gates));
    if (!exported.ok() || exported.gates.size() != file.gates.size())
        std::abort();
    return 0;
}
