// Course files as a user might pick any file: read, and what was read written and read again.
#include "net/csvanswer.h"
#include "race/coursefile.h"

#include <cstdlib>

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
    for (const GateSpec& gate : file.gates) {
        if (!(gate.lat1 >= -90.0 && gate.lat1 <= 90.0 && gate.lng1 >= -180.0 && gate.lng1 <= 180.0))
            std::abort();
    }
    const CourseFile again = parseCourseCsv(courseCsv(file.gates));
    if (!again.ok() || again.gates.size() != file.gates.size())
        std::abort();
    return 0;
}
