/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target, so the
 * old content stays until the new is complete. The order is open(), write() as often as needed,
 * then commit(); a failed system call goes through fail(), which keeps the reason and lets
 * discard() close and remove the temporary. Targets that are not regular files, such as devices,
 * are written directly. writeFileSafely() runs the whole sequence, and writeStandardOutput() does
 * without it.
 */
#include "store/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SafeFile::FailureHook& failureHook()
{
    static SafeFile::FailureHook hook;
    return hook;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

SafeFile::SafeFile(const QString& path)
    : m_path(path)
    , m_target(path)
{
}

SafeFile::~SafeFile()
{
    discard();
}

void SafeFile::setFailureHook(FailureHook hook)
{
    failureHook() = std::move(hook);
}

// 0 means go on with the real call; another value is treated as the errno of a failed step.
int SafeFile::injected(Step step) const
{
    return failureHook() ? failureHook()(step) : 0;
}

bool SafeFile::fail(const QString& what, int error)
{
    m_error = what.isEmpty() ? reason(error) : what + QStringLiteral(": ") + reason(error);
    discard();
    return false;
}

bool SafeFile::open()
{
    discard();
    m_error.clear();
    const QByteArray name = QFile::encodeName(m_path);
    struct stat info {};
    const bool exists = ::stat(name.constData(), &info) == 0;
    // Renaming over a device or pipe would put a plain file in its place.
    m_direct = exists && !S_ISREG(info.st_mode);
    if (m_direct) {
        m_fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        return m_fd >= 0 || fail(QString(), errno);
    }
    // through a symbolic link the rename replaces the file it points to, not the link
    if (exists)
        m_target = QFileInfo(m_path).canonicalFilePath();
    const QFileInfo target(m_target);
    // In the target's own folder, since rename() cannot cross file systems: a/x.csv gets
    // a/.x.csv.XXXXXX, and mkstemp() fills in the X's.
    QByteArray pattern = QFile::encodeName(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0)
        return fail(QString(), errno);
    m_temporary = QFile::decodeName(pattern);
    // mkstemp makes it private; keep the old file's mode, or what a new file would get
    mode_t mode = info.st_mode & 07777;
    if (!exists) {
        // umask can be read only by setting it, so it is put back at once; with 022 a new file
        // gets 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(m_fd, mode);
    return true;
}

bool SafeFile::write(const QByteArray& data)
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("not open");
        return false;
    }
    const char* at = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const int forced = injected(Step::Write);
        const ssize_t n = forced ? (errno = forced, -1) : ::write(m_fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(QString(), n < 0 ? errno : EIO);
        // write() may take only part of the data; the rest goes in the next round.
        at += n;
        left -= n;
    }
    return true;
}

bool SafeFile::commit()
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("not open");
        return false;
    }
    // a full disk may show only here, when the data leaves the cache
    int forced = injected(Step::Sync);
    // Pipes and terminals do not support fsync, so direct targets skip it.
    if (!m_direct && (forced || ::fsync(m_fd) != 0)) {
        const int error = forced ? forced : errno;
        return fail(QString(), error);
    }
    forced = injected(Step::Close);
    const int fd = m_fd;
    // Forgotten before the close, or discard() in fail() would close the number a second time.
    m_fd = -1;
    if (::close(fd) != 0 || forced) {
        const int error = forced ? forced : errno;
        return fail(QString(), error);
    }
    if (m_direct)
        return true;
    forced = injected(Step::Rename);
    if (forced
        || ::rename(QFile::encodeName(m_temporary).constData(),
                    QFile::encodeName(m_target).constData())
            != 0) {
        const int error = forced ? forced : errno;
        return fail(QString(), error);
    }
    // The temporary now bears the target's name, so discard() has nothing to remove.
    m_temporary.clear();
    return true;
}

void SafeFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
}

bool writeFileSafely(const QString& path, const QByteArray& data, QString* problem)
{
    SafeFile file(path);
    if (file.open() && file.write(data) && file.commit())
        return true;
    *problem = file.errorString();
    return false;
}

bool writeStandardOutput(const QByteArray& data, QString* problem)
{
    // Cleared so that an older error is not reported as the reason.
    errno = 0;
    const bool written
        = std::fwrite(data.constData(), 1, size_t(data.size()), stdout) == size_t(data.size());
    // a buffered write fails only when flushed, e.g. into a full disk or a closed pipe
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed && !std::ferror(stdout))
        return true;
    *problem = errno ? reason(errno) : QStringLiteral("write error");
    return false;
}
