#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Writes a file so that a failure never harms what was there. A regular file or a new path
// is written beside its name and renamed over it only when every byte reached the disk; an
// existing path that is no regular file (a pipe, a device) is written directly, as a reader
// there expects. Every write, the sync and the close are checked.
class SafeFile {
public:
    explicit SafeFile(const QString& path);
    ~SafeFile(); // discards what was not committed
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool open();
    bool write(const QByteArray& data);
    // Makes the file appear under its name; false leaves any old file as it was.
    bool commit();
    void discard();

    // What went wrong, with the system's reason, e.g. "No space left on device".
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    // Whether open() chose to write the path itself rather than beside it.
    bool writesDirectly() const { return m_direct; }

    // The steps a test can make fail, with the errno to report.
    enum class Step { Write, Sync, Close, Rename };
    using FailureHook = std::function<int(Step)>; // 0: the step runs as usual
    static void setFailureHook(FailureHook hook);

private:
    bool fail(const QString& what, int error);
    int injected(Step step) const;

    QString m_path;
    QString m_target; // the file the rename replaces, symbolic links followed
    QString m_temporary;
    QString m_error;
    int m_fd = -1;
    bool m_direct = false;
};

// Opens, writes and commits in one call; false with the reason in *problem.
bool writeFileSafely(const QString& path, const QByteArray& data, QString* problem);

// Writes all of data to standard output and flushes it; false with the reason in *problem.
bool writeStandardOutput(const QByteArray& data, QString* problem);
