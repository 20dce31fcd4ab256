/*
 * Shields tests from the desktop and folder they are started in. The message handler and the
 * current directory belong to the whole process, so their guard objects must outlive the code that
 * relies on them, and undo the change when they go.
 */
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

MessageRecorder::MessageRecorder()
{
    notify::setHandler([this](const Message& message) {
        messages.append(message);
        // Prepared answers are used up in order, one per message; after that defaultAnswer
        // applies.
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
    // The handler holds a pointer to this object and must not outlast it.
    notify::setHandler({});
}

QStringList MessageRecorder::titles() const
{
    QStringList out;
    for (const Message& m : messages)
        out << m.title;
    return out;
}

TempWorkDir::TempWorkDir(bool withDataFolders)
    : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
    if (withDataFolders) {
        QDir here(m_dir.path());
        for (const char* sub : { "db", "maps", "movie", "css", "img", "sprites" })
            here.mkpath(QString::fromLatin1(sub));
    }
}

TempWorkDir::~TempWorkDir()
{
    // Runs before m_dir is destroyed, so the process has left the folder by the time it is
    // removed.
    QDir::setCurrent(m_previous);
}

Run runBinary(const QString& workDir, const QStringList& arguments, const QString& standardOutput)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("MARIVO_AUTO_ANSWER"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput);
    process.start(qEnvironmentVariable("MARIVO_BUILD_DIR") + QStringLiteral("/marivo"), arguments);
    Run run;
    // A program that did not start, crashed or ran over 60 seconds yields an untouched Run.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // Stays empty when standardOutput names a file, as the output went there.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

void flushEvents()
{
    // Handling an event may post others, hence several rounds; the fixed number ends the loop even
    // if events keep coming.
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
