// A write that fails at any step leaves the old file as it was and says why; pipes and
// devices are written through instead of being replaced by a file.
#include "support/testsupport.h"

#include "store/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison tells it apart from one that
// exists but is empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed check in here returns only from put(): the test is marked as failed, but its caller
// carries on. The file is closed on return, so the bytes are written out before the next step
// looks at them.
void put(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// Makes every run of one step fail with the given errno while it lives.
struct FailStep {
    // The hook is set through a static function, so it also reaches the SafeFile that a test never
    // sees inside writeFileSafely(). Both values are captured by copy and outlive the
    // constructor's arguments.
    FailStep(SafeFile::Step failing, int error)
    {
        SafeFile::setFailureHook([failing, error](SafeFile::Step step) {
            return step == failing ? error : 0;
        });
    }
    // A hook left behind would make the writes of later rows and tests fail too.
    ~FailStep() { SafeFile::setFailureHook({}); }
};

const QByteArray kOld = "name,lat1,lng1\r\nalt,1,2\r\n";

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    void failureKeepsTheOldFile_data();
    void failureKeepsTheOldFile();
    void failureLeavesNoNewFile();
    void replacesKeepingModeAndLink();
    void writesThroughAPipe();
    void deviceWriteErrorIsReported();

private:
    // One folder serves all the tests of this object, so a file left by one of them is still there
    // for the next. With false, no data folders are made in it.
    TempWorkDir m_dir { false };
};

void TestSafeFile::failureKeepsTheOldFile_data()
{
    QTest::addColumn<SafeFile::Step>("step");
    QTest::addColumn<int>("error");
    QTest::newRow("write, disk full") << SafeFile::Step::Write << ENOSPC;
    QTest::newRow("write, I/O error") << SafeFile::Step::Write << EIO;
    QTest::newRow("sync, disk full") << SafeFile::Step::Sync << ENOSPC;
    QTest::newRow("close, quota") << SafeFile::Step::Close << EDQUOT;
    QTest::newRow("rename") << SafeFile::Step::Rename << EIO;
}

void TestSafeFile::failureKeepsTheOldFile()
{
    QFETCH(SafeFile::Step, step);
    QFETCH(int, error);
    // Written anew for each row, so a row does not depend on what the one before it left.
    put(QStringLiteral("keep.csv"), kOld);
    {
        FailStep failing(step, error);
        QString problem;
        // The new data is far longer than the 25 bytes of kOld and shares no start with it, so
        // even a partial overwrite would show in the comparison below.
        QVERIFY(!writeFileSafely(QStringLiteral("keep.csv"), QByteArray(100000, 'x'), &problem));
        QCOMPARE(problem, QString::fromLocal8Bit(std::strerror(error)));
    }
    QCOMPARE(contents(QStringLiteral("keep.csv")), kOld);
    // no temporary file is left beside it
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList { "keep.csv" });
}

void TestSafeFile::failureLeavesNoNewFile()
{
    FailStep failing(SafeFile::Step::Sync, ENOSPC);
    QString problem;
    QVERIFY(!writeFileSafely(QStringLiteral("neu.gpx"), "<gpx/>", &problem));
    QVERIFY(!QFileInfo::exists(QStringLiteral("neu.gpx")));
    // The Sync hook is still active here, but the missing folder stops the write before that step,
    // so ENOENT is expected and not ENOSPC.
    QVERIFY(!writeFileSafely(QStringLiteral("no/such/folder/neu.gpx"), "<gpx/>", &problem));
    QCOMPARE(problem, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

void TestSafeFile::replacesKeepingModeAndLink()
{
    put(QStringLiteral("real.csv"), kOld);
    // With the common umask of 022 a new file would get 0644, so 0640 at the end shows that the
    // mode was carried over.
    QVERIFY(::chmod("real.csv", 0640) == 0);
    QVERIFY(QFile::link(QStringLiteral("real.csv"), QStringLiteral("link.csv")));
    QString problem;
    QVERIFY2(writeFileSafely(QStringLiteral("link.csv"), "neu\r\n", &problem), qPrintable(problem));
    // Checks the link itself, while the contents are read through real.csv: a link replaced by a
    // plain file would fail here and leave the old text there.
    QVERIFY(QFileInfo(QStringLiteral("link.csv")).isSymLink());
    QCOMPARE(contents(QStringLiteral("real.csv")), QByteArray("neu\r\n"));
    struct stat info {};
    QVERIFY(::stat("real.csv", &info) == 0);
    QCOMPARE(int(info.st_mode & 0777), 0640);
    QFile::remove(QStringLiteral("link.csv"));
    QFile::remove(QStringLiteral("real.csv"));
}

void TestSafeFile::writesThroughAPipe()
{
    QVERIFY(::mkfifo("rangliste.fifo", 0600) == 0);
    // the reader is there first, as a shell's `cat rangliste.fifo` would be
    const int reader = ::open("rangliste.fifo", O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    SafeFile file(QStringLiteral("rangliste.fifo"));
    // Opening a FIFO for writing blocks, or fails with ENXIO, while nobody reads it; the
    // descriptor opened above lets both ends live in one thread.
    QVERIFY(file.open());
    QVERIFY(file.writesDirectly());
    QVERIFY(file.write("rank,name\r\n1,Bora\r\n"));
    QVERIFY(file.commit());
    char buffer[64] = {};
    // The 19 bytes fit into the pipe's own buffer, so commit() can finish before anything is read.
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // If the read failed, n is -1 and QByteArray measures the zeroed buffer as text, giving an
    // empty array that does not match.
    QCOMPARE(QByteArray(buffer, int(n)), QByteArray("rank,name\r\n1,Bora\r\n"));
    struct stat info {};
    QVERIFY(::stat("rangliste.fifo", &info) == 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    QFile::remove(QStringLiteral("rangliste.fifo"));
}

void TestSafeFile::deviceWriteErrorIsReported()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QString problem;
    // The kernel answers writes to this device with ENOSPC, so the error comes from a real system
    // call and needs no hook.
    QVERIFY(!writeFileSafely(QStringLiteral("/dev/full"), "1,Bora\r\n", &problem));
    QCOMPARE(problem, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    struct stat info {};
    QVERIFY(::stat("/dev/full", &info) == 0);
    // Still a character device, so no regular file was renamed over it.
    QVERIFY(S_ISCHR(info.st_mode));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
