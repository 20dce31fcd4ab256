#pragma once

#include "app/notify.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

// Records every message box and answers it without blocking.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();

    QList<Message> messages;
    QList<QMessageBox::StandardButton> answers; // taken in order; then the default answer
    QMessageBox::StandardButton defaultAnswer = QMessageBox::Ok;

    QStringList titles() const;
};

// A temporary directory that is the current directory while the object lives.
class TempWorkDir {
public:
    explicit TempWorkDir(bool withDataFolders = true);
    ~TempWorkDir();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
