// Replay, race load, answer ingest and memory of a 100-boat race with one million fixes.
// Each figure is printed next to its reference measured in the same run; the last five
// lines are the summary read by bench/run.
#include "plainsqlite.h"
#include "racefixture.h"

#include "app/notify.h"
#include "ui/karte.h"
#include "net/csvanswer.h"
#include "net/trackclient.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "net/trackclient.h"
#include "ui/following.h"
#include "ui/iconselector.h"
#include "ui/mainwindow.h"
#include "ui/racevideo.h"
#include "race/chartseries.h"
#include "race/course.h"
#include "race/gatetable.h"
#include "race/standings.h"
#include "race/workshare.h"
#include "ui/polling.h"
#include "ui/replay.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// setUp forces the map viewport to exactly this size and renderMap paints an image of the same
// size, so frame times from different runs cover the same number of pixels.
constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 700;
// Both ingest benchmarks use this count, so their ratio compares equal numbers of fixes.
constexpr int kAnswerLines = 10000;

// A finished tracking-server reply with a canned body.
class CannedReply : public QNetworkReply {
public:
    // Puts the reply into the state of a finished GET without any network. The request's
    // attributes stay reachable through request(), and no finished signal is emitted because the
    // benchmark hands the reply to its handler directly. Unbuffered keeps QIODevice from reading
    // ahead, so m_pos alone tells how much of the body is used.
    CannedReply(const QNetworkRequest& request, const QByteArray& body)
        : m_body(body)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        setError(NoError, QString());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
    }
    void abort() override { }
    bool isSequential() const override { return true; }
    // With a body of 100 bytes and 40 read, 60 remain, plus whatever the base class holds itself.
    qint64 bytesAvailable() const override
    {
        return m_body.size() - m_pos + QNetworkReply::bytesAvailable();
    }

protected:
    // Hands out the next piece of the body, at most maxSize bytes. At the end it returns -1,
    // because 0 on a sequential device would mean that more may still come.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_body.size() - m_pos);
        if (n <= 0)
            return -1;
        std::memcpy(data, m_body.constData() + m_pos, n);
        m_pos += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_pos = 0;
};

// State shared by the benchmarks: setUp fills it once, and everything timed afterwards reads it.
// The regatta changes its contents when another race is selected, so the order of the measurements
// in main matters.
struct Bench {
    MainWindow* window = nullptr;
    Regatta* regatta = nullptr;
    QList<racefixture::Boat> boats;
    QString dbFile;
    double bytesPerFix = 0.0;
    // Middle of the main race's time span, so replay steps start with tracks already behind the
    // boats.
    int replayStart = 0;
};

Bench bench;
// Keyed by the name given to record, with a second series under the same name plus "_cpu". main
// looks the series up by the same strings, and a name without samples yields an empty series and
// so a median of 0.
std::map<std::string, std::vector<double>> samples; // milliseconds per iteration

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. An even
// count averages the two middle values: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// CPU time of this thread: what a step costs when other processes share the cores.
double threadCpuMs()
{
    // Seconds and nanoseconds both become milliseconds: 1 s and 500,000,000 ns make 1500.
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// the helper threads' share of a step too
double processCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The steady clock never jumps when the system time is set, so a difference cannot come out
// negative.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The viewport as the user sees it, painted into an image.
QImage renderMap()
{
    QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    bench.window->karte()->viewport()->render(&painter);
    // Ends the painting before the image is returned, so no active painter still refers to it.
    painter.end();
    return image;
}

// Reaches only the ships listed at the moment of the call, so the race has to be loaded first.
void setCompleteTracks(bool on)
{
    for (Ship* ship : bench.regatta->ships())
        ship->completeTrack = on;
}

// The entry belongs to the regatta's own catalogue, ready to be passed to selectRegatta. A race
// that is not found ends the program, so callers need no null check.
RegattaEntry* raceEntry(const racefixture::RaceSpec& race = racefixture::kMainRace)
{
    for (RegattaEntry* e : bench.regatta->catalogue().races()) {
        if (e->eventId == race.event && e->taskId == race.task)
            return e;
    }
    qFatal("bench: race not in the catalogue");
    return nullptr;
}

// Each benchmark loop sets this just before it starts its clock, and record subtracts it. Without
// the reset a sample would include the CPU time of the preparation before it.
double cpuAtStart = 0.0;

// The caller has already worked out ms, so the bookkeeping here is not part of the wall time. The
// benchmark library wants seconds: 2.5 ms is passed on as 0.0025.
void record(benchmark::State& state, const char* name, double ms)
{
    samples[name].push_back(ms);
    samples[std::string(name) + "_cpu"].push_back(threadCpuMs() - cpuAtStart);
    state.SetIterationTime(ms / 1000.0);
}

// Replays the loaded race in steps of ten seconds and times each step together with its frame. The
// jump to the starting time happens before the loop, so no sample contains it; 300 steps move the
// replay on by 3000 seconds.
void replaySteps(benchmark::State& state, bool complete, const char* name)
{
    setCompleteTracks(complete);
    int t = bench.replayStart;
    bench.window->replay()->setUhrzeit(t);
    for (auto _ : state) {
        t += 10;
        cpuAtStart = threadCpuMs();
        const auto start = Clock::now();
        bench.window->replay()->setUhrzeit(t);
        const QImage frame = renderMap();
        // Makes the frame count as used, so the compiler cannot drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(frame.constBits());
        record(state, name, msSince(start));
    }
}

void BM_ReplayStepTails(benchmark::State& state)
{
    replaySteps(state, false, "replay_tails");
}

void BM_ReplayStepFull(benchmark::State& state)
{
    replaySteps(state, true, "replay_full");
}

// Selects the same race again in every iteration, so each sample covers a load and the first frame
// after it. The entry is looked up beforehand and costs the samples nothing.
void BM_LoadRace(benchmark::State& state)
{
    RegattaEntry* entry = raceEntry();
    for (auto _ : state) {
        cpuAtStart = threadCpuMs();
        const auto start = Clock::now();
        bench.regatta->selectRegatta(entry);
        const QImage frame = renderMap();
        benchmark::DoNotOptimize(frame.constBits());
        record(state, "load_ours", msSince(start));
    }
}

void BM_LoadRacePlainC(benchmark::State& state)
{
    const QByteArray file = bench.dbFile.toLocal8Bit();
    for (auto _ : state) {
        // A new vector for each iteration, made before the clock starts, so no load profits from
        // memory kept by the one before.
        std::vector<plainsqlite::Boat> boats;
        cpuAtStart = threadCpuMs();
        const auto start = Clock::now();
        const long fixes = plainsqlite::loadRace(file.constData(), racefixture::kEvent, boats);
        benchmark::DoNotOptimize(fixes);
        record(state, "load_plain", msSince(start));
    }
}

// Times only the handling of the answer. The request, the body and the reply are made anew in each
// iteration from the boat's present lastget, because an answer already taken in may have changed
// it.
void BM_IngestAnswer(benchmark::State& state)
{
    for (auto _ : state) {
        Ship* boat = bench.regatta->ships().at(0);
        QNetworkRequest request(QUrl(trackingUrl(
            positionPath(racefixture::kEvent, racefixture::kTask, boat->id, boat->lastget))));
        request.setAttribute(kTagAttribute, 0);
        request.setAttribute(kEventAttribute, racefixture::kEvent);
        request.setAttribute(kBoatAttribute, boat->id);
        // The answer has to come from the generated boat with the same id as the loaded ship; the
        // position in the two lists is not relied on.
        const racefixture::Boat* source = nullptr;
        for (const racefixture::Boat& b : bench.boats) {
            if (b.id == boat->id)
                source = &b;
        }
        const QByteArray body = racefixture::positionAnswer(*source, kAnswerLines, boat->lastget);
        auto* reply = new CannedReply(request, body);
        cpuAtStart = threadCpuMs();
        const auto start = Clock::now();
        bench.window->trackClient()->handleNetworkData(reply);
        record(state, "ingest_ours", msSince(start));
        // No event loop runs between iterations, so objects released with deleteLater would pile
        // up without this. It comes after record and stays out of the sample.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The reference for the ingest: the same number of rows written with plain SQLite calls. The rows
// are made once before the loop, so the samples hold the insertion alone.
void BM_IngestAnswerPlainC(benchmark::State& state)
{
    const QByteArray file = bench.dbFile.toLocal8Bit();
    constexpr int kScratchBoat = 99999; // not in the fleet
    const racefixture::Boat& source = bench.boats.at(0);
    std::vector<plainsqlite::Row> rows;
    for (int i = 0; i < kAnswerLines; ++i) {
        const racefixture::Fix& f = source.fixes.at(source.fixes.size() - 1 - i);
        rows.push_back({ f.lat, f.lng, f.time + 1000000 + i * racefixture::kFixInterval });
    }
    for (auto _ : state) {
        cpuAtStart = threadCpuMs();
        const auto start = Clock::now();
        plainsqlite::insertFixes(file.constData(), kScratchBoat, racefixture::kEvent, rows);
        record(state, "ingest_plain", msSince(start));
        // Removes the rows again outside the timed part, so the next iteration inserts into the
        // same state and the race itself gains no boat.
        plainsqlite::deleteFixes(file.constData(), kScratchBoat, racefixture::kEvent);
    }
}

// Frames at fixed moments, zooms and pans, for comparing two builds pixel by pixel.
void dumpFrames(const QString& dir)
{
    QDir().mkpath(dir);
    Karte* karte = bench.window->karte();
    // fixed views: the fleet fit at the race's activation has moved the map
    karte->latitude = 42.986766;
    karte->longitude = 16.0203;
    // Two track modes, three zooms, three pans and these four times make 2 x 3 x 3 x 4 = 72
    // frames.
    const int times[] = { bench.replayStart, bench.replayStart + 3337, racefixture::kFirstFix + 200,
                          racefixture::kFirstFix + 140000 };
    int n = 0;
    for (const bool complete : { false, true }) {
        setCompleteTracks(complete);
        for (const int zoom : { 10, 12, 9 }) {
            karte->setZoom(zoom);
            // The pans of one zoom follow each other without a reset, so their order is part of
            // what the frames show and must stay the same for a comparison.
            for (const QPoint pan : { QPoint(0, 0), QPoint(37, -11), QPoint(-300, 200) }) {
                karte->pan(pan);
                for (const int t : times) {
                    bench.window->replay()->setUhrzeit(t);
                    // The number is padded to three digits, as in frame007.png, so the files sort
                    // in the order they were drawn.
                    renderMap().save(QStringLiteral("%1/frame%2.png").arg(dir).arg(n++, 3, 10,
                                                                                QLatin1Char('0')));
                }
            }
            // Puts the centre back after the pans, so every zoom starts from the same place.
            karte->latitude = 42.986766;
            karte->longitude = 16.0203;
        }
    }
    karte->setZoom(10);
    karte->invalidate();
    std::printf("%d frames written to %s\n", n, qPrintable(dir));
}

void setUp(QTemporaryDir& scratch)
{
    // Comes first because the store is found by a path relative to the working directory;
    // everything created below then lands in the scratch directory.
    QDir::setCurrent(scratch.path());
    // Answers every message with OK at once, since nobody is there to close a dialog.
    notify::setHandler([](const Message&) { return QMessageBox::Ok; });
    bench.boats = racefixture::makeBoats();
    const auto written = Clock::now();
    racefixture::prepareStore();
    racefixture::writeRace(racefixture::kMainRace, bench.boats, true);
    std::printf("fixture: %d boats x %d fixes written in %.1f s\n", racefixture::kBoats,
                racefixture::kFixesPerBoat, msSince(written) / 1000.0);
    const auto bigWritten = Clock::now();
    // Both races are written before anything is timed, so the store has the same two races in it
    // when the measurements start.
    racefixture::writeRace(racefixture::kBigRace, racefixture::makeBoats(racefixture::kBigRace),
                           false);
    std::printf("fixture: %d boats x %d fixes along the course written in %.1f s\n",
                racefixture::kBigRace.boats, racefixture::kBigRace.fixesPerBoat,
                msSince(bigWritten) / 1000.0);
    bench.dbFile = QDir(scratch.path()).filePath(QStringLiteral("db/marivo.db"));

    bench.window = new MainWindow;
    bench.window->resize(1200, 800);
    bench.window->show();
    QCoreApplication::processEvents();
    const QSize target(kViewWidth, kViewHeight);
    // The window's frame and panels take an unknown share, so the window is corrected by what the
    // viewport lacks: at 980 x 690 it grows by 20 x 10. The layout may answer differently than
    // asked, hence up to ten tries with events processed in between.
    for (int i = 0; i < 10 && bench.window->karte()->viewport()->size() != target; ++i) {
        const QSize vp = bench.window->karte()->viewport()->size();
        bench.window->resize(bench.window->size() + (target - vp));
        QCoreApplication::processEvents();
    }
    // Stops here, since frames of another size could not be compared with those of other runs.
    if (bench.window->karte()->viewport()->size() != target)
        qFatal("bench: map viewport is not 1000 x 700");

    // Read after the window is shown, so its own memory does not count. The second reading follows
    // a rendered frame, so what the first drawing builds is charged to the race.
    const qint64 before = racefixture::residentBytes();
    bench.regatta = new Regatta(bench.window->trackClient(), racefixture::kEvent, racefixture::kTask);
    bench.window->setRegatta(bench.regatta, racefixture::kEvent, racefixture::kTask);
    renderMap();
    const qint64 after = racefixture::residentBytes();
    long fixes = 0;
    for (Ship* ship : bench.regatta->ships())
        fixes += ship->fixCount;
    // A partly loaded race would make all later figures look too good, so boats and fixes are both
    // checked. The long comes first in the product to keep the multiplication out of int.
    if (bench.regatta->ships().size() != racefixture::kBoats
        || fixes != long(racefixture::kBoats) * racefixture::kFixesPerBoat)
        qFatal("bench: race loaded %lld boats, %ld fixes", qlonglong(bench.regatta->ships().size()),
               fixes);
    // For example, growth of 48,000,000 bytes over 1,000,000 fixes gives 48.0.
    bench.bytesPerFix = double(after - before) / double(fixes);
    std::printf("memory: %.1f MB resident added by loading %ld fixes\n",
                (after - before) / 1048576.0, fixes);
    bench.replayStart = racefixture::kFirstFix + racefixture::kFixesPerBoat
        * racefixture::kFixInterval / 2;
}

// A fleet answer of 5,000 boats, stored and listed in the fleet panel.
double bigFleetMs()
{
    // An event id apart from those of the measured races keeps these boats out of their fleets.
    constexpr int kEventOfItsOwn = 77;
    QByteArray body;
    // One line for each boat, spread over seven classes K0 to K6. The first reads
    // K1|900001|x|1|Boot 1|T|S|#ff0000|y|77.
    for (int i = 1; i <= 5000; ++i) {
        body += "K" + QByteArray::number(i % 7) + "|" + QByteArray::number(900000 + i) + "|x|"
            + QByteArray::number(i) + "|Boot " + QByteArray::number(i) + "|T|S|#ff0000|y|"
            + QByteArray::number(kEventOfItsOwn) + "\n";
    }
    const QString url = trackingUrl(fleetPath(kEventOfItsOwn, 7));
    QNetworkRequest request = trackRequest(url);
    request.setAttribute(kTagAttribute, kEventOfItsOwn);
    IconSelector list;
    const auto start = Clock::now();
    bench.window->trackClient()->handleAnswer(QUrl(url), request, body);
    // Has no track client, so the boats are read from what the answer stored. The signals are
    // connected before loadShipsDB, because the list is filled by them and its work belongs in the
    // measured time.
    Regatta fleet(nullptr, kEventOfItsOwn, 7);
    QObject::connect(&fleet, &Regatta::classGroupLoaded, &list, &IconSelector::addClassGroup);
    QObject::connect(&fleet, &Regatta::fleetLoaded, &list, &IconSelector::finishLoading);
    const int boats = fleet.loadShipsDB(kEventOfItsOwn);
    const double ms = msSince(start);
    if (boats != 5000)
        qFatal("bench: the big fleet listed %d boats", boats);
    return ms;
}

// Results of bigFleet, each the median of its samples in milliseconds.
struct BigFleet {
    double loadOurs = 0.0;
    double loadPlain = 0.0;
    double step = 0.0;
    double stepCpu = 0.0; // thread CPU time
    double stepProcess = 0.0; // CPU time of all threads
    double standings = 0.0;
};

// The coastal race of 1,500 boats: its load against the plain read, replay steps with
// three-hour tails in a view of the fleet, and the standings of all boats reckoned anew after
// each step.
BigFleet bigFleet(int loads, int steps)
{
    using racefixture::kBigRace;
    BigFleet out;
    const QByteArray file = bench.dbFile.toLocal8Bit();
    std::vector<double> plain, ours, stepMs, stepCpuMs, stepProcessMs, standingsMs;
    // Plain read and own load alternate within one loop, so a change in the machine's load touches
    // both series alike. Afterwards the big race stays selected in bench.regatta, which the rest
    // of this function relies on.
    for (int i = 0; i < loads; ++i) {
        std::vector<plainsqlite::Boat> boats;
        auto start = Clock::now();
        benchmark::DoNotOptimize(plainsqlite::loadRace(file.constData(), kBigRace.event, boats));
        plain.push_back(msSince(start));
        start = Clock::now();
        bench.regatta->selectRegatta(raceEntry(kBigRace));
        const QImage frame = renderMap();
        benchmark::DoNotOptimize(frame.constBits());
        ours.push_back(msSince(start));
    }
    long fixes = 0;
    for (Ship* ship : bench.regatta->ships())
        fixes += ship->fixCount;
    if (bench.regatta->ships().size() != kBigRace.boats
        || fixes != long(kBigRace.boats) * kBigRace.fixesPerBoat)
        qFatal("bench: the big race loaded %lld boats, %ld fixes",
               qlonglong(bench.regatta->ships().size()), fixes);

    // the view a follower of the race has: the fleet in the middle, at the bench's zoom
    int t = kBigRace.firstFix + kBigRace.fixesPerBoat * kBigRace.interval / 2;
    // Each boat adds its share of the mean: two boats at 42 and 44 add 21 and 22, which gives 43.
    double lat = 0.0, lng = 0.0;
    for (Ship* ship : bench.regatta->ships()) {
        ship->completeTrack = false;
        const std::optional<TrackFix> at = ship->positionAt(t);
        lat += at->lat / bench.regatta->ships().size();
        lng += at->lng / bench.regatta->ships().size();
    }
    Karte* karte = bench.window->karte();
    karte->setZoom(10);
    karte->latitude = lat;
    karte->longitude = lng;
    karte->invalidate();
    bench.window->replay()->setUhrzeit(t);
    // the first frame, and the last step's, drawn from the lines kept over all steps
    const QString shot = qEnvironmentVariable("MARIVO_BENCH_BIG_FRAME");
    {
        // Drawn before the loop, so the cost of first building the kept lines falls into no step.
        const QImage first = renderMap();
        if (!shot.isEmpty())
            first.save(shot);
    }
    for (int i = 0; i < steps; ++i) {
        t += 10;
        // Both CPU clocks are read before the wall clock starts, and the wall time is taken first
        // at the end, so reading them does not lengthen the step.
        const double cpuStart = threadCpuMs();
        const double processStart = processCpuMs();
        const auto start = Clock::now();
        bench.window->replay()->setUhrzeit(t);
        const QImage frame = renderMap();
        benchmark::DoNotOptimize(frame.constBits());
        stepMs.push_back(msSince(start));
        stepCpuMs.push_back(threadCpuMs() - cpuStart);
        stepProcessMs.push_back(processCpuMs() - processStart);
        // Only the last step's frame is saved, after its times are taken: for /tmp/big.png it
        // becomes /tmp/last-big.png.
        if (i == steps - 1 && !shot.isEmpty())
            frame.save(QFileInfo(shot).path() + QStringLiteral("/last-")
                       + QFileInfo(shot).fileName());
    }

    // The rows point to the ships' tracks instead of copying them, so they hold only as long as
    // this race stays loaded.
    QVector<StandingsBoat> boats;
    for (const Ship* ship : bench.regatta->ships())
        boats.append({ ship->id, ship->klasse, ship->startnr, ship->name, ship->skipper,
                       &ship->track });
    Standings standings;
    standings.setCourse(Course(bench.regatta->course()), bench.regatta->von());
    // Goes back to the middle, as the replay loop has moved t. The first reckoning only counts the
    // boats racing and is not timed, so whatever it prepares is not charged to the first sample.
    t = kBigRace.firstFix + kBigRace.fixesPerBoat * kBigRace.interval / 2;
    int racing = 0;
    for (const StandingsRow& row : standings.compute(boats, t))
        racing += row.status == BoatStatus::Racing ? 1 : 0;
    for (int i = 0; i < steps; ++i) {
        t += 10;
        const auto start = Clock::now();
        const QVector<StandingsRow> rows = standings.compute(boats, t);
        standingsMs.push_back(msSince(start));
        benchmark::DoNotOptimize(rows.constData());
    }
    std::printf("big race: %d of %d boats racing at the middle of the replay\n", racing,
                kBigRace.boats);
    out.loadPlain = median(plain);
    out.loadOurs = median(ours);
    out.step = median(stepMs);
    out.stepCpu = median(stepCpuMs);
    out.stepProcess = median(stepProcessMs);
    out.standings = median(standingsMs);
    return out;
}

// The program itself, offscreen, from its start to the first frame of the stored race, against
// the plain read of that race's rows.
double startupRatio(const QString& dir, int runs, double* ms, double* plainMs)
{
    // The program is expected one directory above this one: bench in build/bench looks for
    // build/marivo.
    const QString binary = QCoreApplication::applicationDirPath() + QStringLiteral("/../marivo");
    if (!QFileInfo::exists(binary))
        qFatal("bench: %s not built", qPrintable(binary));
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path()); // the default race, not the user's
    // Makes the program draw the race once and close, so the wait below ends by itself.
    env.insert(QStringLiteral("MARIVO_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    const QByteArray file = bench.dbFile.toLocal8Bit();
    std::vector<double> ours, plain;
    for (int i = 0; i < runs; ++i) {
        QProcess program;
        program.setProcessEnvironment(env);
        // The program opens its store relative to its working directory, so this leads it to the
        // fixture's races.
        program.setWorkingDirectory(dir);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        auto start = Clock::now();
        program.start(binary, {});
        // Two minutes at most; a program that fails to start, hangs or ends with an error stops
        // the benchmark instead of giving a misleading time.
        if (!program.waitForFinished(120000) || program.exitCode() != 0)
            qFatal("bench: the program did not show the race (exit %d)", program.exitCode());
        ours.push_back(msSince(start));
        std::vector<plainsqlite::Boat> boats;
        start = Clock::now();
        benchmark::DoNotOptimize(plainsqlite::loadRace(file.constData(), racefixture::kEvent, boats));
        plain.push_back(msSince(start));
    }
    *ms = median(ours);
    *plainMs = median(plain);
    // 300 ms against 150 ms gives 2.0; without a usable plain time the result is 0 rather than a
    // division by zero.
    return *plainMs > 0 ? *ms / *plainMs : 0.0;
}

// An unset or empty variable gives the fallback, while text that is not a number gives 0.
int envInt(const char* name, int fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : v.toInt();
}

} // namespace

// Both charts drawn afresh from the loaded race: every boat's speed and the race graph of the
// largest class.
double chartsMs()
{
    QVector<StandingsBoat> boats;
    QMap<QString, int> classes;
    for (const Ship* ship : bench.regatta->ships()) {
        boats.append({ ship->id, ship->klasse, ship->startnr, ship->name, ship->skipper,
                       &ship->track });
        ++classes[ship->klasse];
    }
    // The map is sorted by class name and only a greater count replaces the choice, so a tie goes
    // to the first name: A 30, B 40, C 40 gives B. At least one ship must be loaded for firstKey.
    QString largest = classes.firstKey();
    for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
        if (it.value() > classes.value(largest))
            largest = it.key();
    }
    const auto start = Clock::now();
    Standings standings;
    standings.setCourse(Course(courseGates(racefixture::kEvent, racefixture::kTask)),
                        bench.regatta->von());
    // Adding up the points uses every series, so none of the reckoning can be optimised away.
    size_t points = 0;
    for (const StandingsBoat& boat : std::as_const(boats))
        points += size_t(speedSeries(*boat.track).size());
    // n fixes span n - 1 intervals, so this is the time of the last fix and not one interval
    // beyond it.
    const int last = racefixture::kFirstFix
        + (racefixture::kFixesPerBoat - 1) * racefixture::kFixInterval;
    for (const auto& line :
         distanceToLeaderSeries(standings, boats, largest, racefixture::kFirstFix, last, 400))
        points += size_t(line.size());
    benchmark::DoNotOptimize(points);
    return msSince(start);
}

// Ten seconds of video of the race at the default size, speed and rate, encoded to a file.
double videoFramesPerSecond(const QString& dir, int* frames)
{
    // A regatta of its own, without a track client, leaves the race shown in the window as it is.
    Regatta race(nullptr, racefixture::kEvent, racefixture::kTask);
    race.selectRegatta(race.catalogue().findEntry(racefixture::kEvent, racefixture::kTask));
    VideoSettings settings;
    settings.from = bench.replayStart;
    // Speed is race seconds for each second of video: at 60, ten seconds of video would cover 600
    // seconds of the race.
    settings.to = bench.replayStart + int(settings.speed) * 10;
    QString problem;
    *frames = 0;
    const auto start = Clock::now();
    const VideoResult result = exportRaceVideo(
        race, settings, QDir(dir).filePath(QStringLiteral("bench.mp4")),
        [frames](int done, int) {
            *frames = done;
            return true;
        },
        &problem);
    const double seconds = msSince(start) / 1000.0;
    if (result != VideoResult::Done)
        qFatal("bench: video export failed: %s", qPrintable(problem));
    return *frames / seconds;
}

// Builds the fixture, runs the registered benchmarks, then the longer measurements, and prints the
// summary last. The functions share one window and one regatta, so they cannot be reordered
// freely.
int main(int argc, char** argv)
{
    // Has to be set before the QApplication exists, which picks its platform then; a platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir scratch;
    setUp(scratch);

    const QString frames = qEnvironmentVariable("MARIVO_BENCH_FRAMES");
    if (!frames.isEmpty()) {
        // Frames for a comparison need no timings, so the run ends here.
        dumpFrames(frames);
        return 0;
    }

    const int steps = envInt("MARIVO_BENCH_STEPS", 300);
    const int loads = envInt("MARIVO_BENCH_LOADS", 7);
    const int ingests = envInt("MARIVO_BENCH_INGESTS", 15);
    // With UseManualTime the library takes the times given by record, which leaves the preparation
    // inside the loops uncounted. The ingest runs are registered last because they bring further
    // fixes to a boat of the race that the others measure.
    benchmark::RegisterBenchmark("replay_step/tails", BM_ReplayStepTails)
        ->Iterations(steps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("replay_step/complete", BM_ReplayStepFull)
        ->Iterations(steps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/plain_c", BM_LoadRacePlainC)
        ->Iterations(loads)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/marivo", BM_LoadRace)
        ->Iterations(loads)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ingest/plain_c", BM_IngestAnswerPlainC)
        ->Iterations(ingests)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ingest/marivo", BM_IngestAnswer)
        ->Iterations(ingests)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // A median is hardly moved by a few samples that were disturbed by other processes.
    const double tails = median(samples["replay_tails"]);
    const double full = median(samples["replay_full"]);
    const double loadOurs = median(samples["load_ours"]);
    const double loadPlain = median(samples["load_plain"]);
    const double ingestOurs = median(samples["ingest_ours"]);
    const double ingestPlain = median(samples["ingest_plain"]);
    std::printf("\ncores: %d\n", QThread::idealThreadCount());
    std::printf("replay step, three-hour tails: median %.2f ms over %zu steps\n", tails,
                samples["replay_tails"].size());
    std::printf("replay step, complete tracks:  median %.2f ms over %zu steps\n", full,
                samples["replay_full"].size());
    std::printf("race load: marivo median %.1f ms, plain C median %.1f ms\n", loadOurs,
                loadPlain);
    std::printf("answer of %d lines: marivo median %.2f ms, plain C median %.2f ms\n",
                kAnswerLines, ingestOurs, ingestPlain);
    std::printf("thread CPU medians: replay %.2f / %.2f ms, load %.1f / plain %.1f ms, "
                "answer %.2f / plain %.2f ms\n",
                median(samples["replay_tails_cpu"]), median(samples["replay_full_cpu"]),
                median(samples["load_ours_cpu"]), median(samples["load_plain_cpu"]),
                median(samples["ingest_ours_cpu"]), median(samples["ingest_plain_cpu"]));
    double charts = 0.0;
    double fps = 0.0;
    const bool extras = envInt("MARIVO_BENCH_EXTRAS", 1) != 0;
    if (extras) {
        std::printf("fleet of 5000 boats stored and listed: %.0f ms\n", bigFleetMs());
        // Charts are drawn from the ships now in bench.regatta with the main race's course, so
        // this must come before bigFleet selects the other race.
        charts = chartsMs();
        std::printf("charts: speed of every boat and the race graph of the largest class in "
                    "%.0f ms\n",
                    charts);
        int videoFrames = 0;
        fps = videoFramesPerSecond(scratch.path(), &videoFrames);
        std::printf("race video: %d frames of 1280 x 720 rendered and encoded at %.1f "
                    "frames/s\n",
                    videoFrames, fps);
    }
    // Half the loads, as this race is larger, but at least one: 7 gives 3, and 1 gives 1 instead
    // of 0.
    const BigFleet big = bigFleet(std::max(1, loads / 2), steps);
    std::printf("big race load: marivo median %.1f ms, plain C median %.1f ms\n", big.loadOurs,
                big.loadPlain);
    std::printf("big race replay step, three-hour tails: median %.2f ms over %d steps "
                "(CPU: this thread %.2f ms, all threads %.2f ms; %d threads)\n",
                big.step, steps, big.stepCpu, big.stepProcess, workshare::parts());
    std::printf("standings of %d boats after a replay step: median %.3f ms\n",
                racefixture::kBigRace.boats, big.standings);
    double startupMs = 0.0;
    double startupPlainMs = 0.0;
    const double startup = startupRatio(scratch.path(), envInt("MARIVO_BENCH_STARTS", 5),
                                        &startupMs, &startupPlainMs);
    std::printf("start-up to the race shown: marivo median %.0f ms, plain C read %.1f ms\n",
                startupMs, startupPlainMs);

    // Each summary line has the form name=value goal=number, as in replay_step_ms=1.50 goal=2. The
    // goals are only printed; a missed one does not change the exit status.
    std::printf("replay_step_ms=%.2f goal=2\n", tails);
    std::printf("replay_step_full_ms=%.2f goal=4\n", full);
    // A reference median of 0, as when no samples were taken, prints a ratio of 0.00.
    std::printf("load_ratio=%.2f goal=2\n", loadPlain > 0 ? loadOurs / loadPlain : 0.0);
    std::printf("ingest_ratio=%.2f goal=1.5\n", ingestPlain > 0 ? ingestOurs / ingestPlain : 0.0);
    std::printf("bytes_per_fix=%.1f goal=48\n", bench.bytesPerFix);
    std::printf("big_replay_step_ms=%.2f goal=5\n", big.step);
    std::printf("big_load_ratio=%.2f goal=2\n",
                big.loadPlain > 0 ? big.loadOurs / big.loadPlain : 0.0);
    std::printf("standings_ms=%.3f goal=1\n", big.standings);
    std::printf("startup_ratio=%.2f goal=2\n", startup);
    // Printed only when they were measured, since zeros here would read as real results.
    if (extras) {
        std::printf("video_fps=%.1f goal=50\n", fps);
        std::printf("charts_ms=%.0f goal=1000\n", charts);
    }
    return 0;
}
