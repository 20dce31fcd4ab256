#include "testsupport.h"

#include <QDir>

MessageRecorder::MessageRecorder()
{
    notify::setHandler([this](const Message& message) {
        messages.append(message);
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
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
    QDir::setCurrent(m_previous);
}
