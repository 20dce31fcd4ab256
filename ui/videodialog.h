#pragma once

#include "ui/racevideo.h"

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

// What a race video shows and how: the time range (local time, from the first to the last
// fix unless changed), seconds of race time per second of video, frame size and rate, with
// the defaults of the command line. OK stays off while the choice makes no video.
class VideoDialog : public QDialog {
    Q_OBJECT
public:
    VideoDialog(int firstFix, int lastFix, QWidget* parent = nullptr);

    VideoSettings settings() const;
    // Frames the choice needs; shown below the fields.
    qint64 frameCount() const;

    QDateTimeEdit* fromEdit() const { return m_from; }
    QDateTimeEdit* toEdit() const { return m_to; }
    QDoubleSpinBox* speedBox() const { return m_speed; }
    QComboBox* sizeBox() const { return m_size; }
    QSpinBox* fpsBox() const { return m_fps; }
    QDialogButtonBox* buttons() const { return m_buttons; }

private:
    void update();

    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QDoubleSpinBox* m_speed = nullptr;
    QComboBox* m_size = nullptr;
    QSpinBox* m_fps = nullptr;
    QLabel* m_summary = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
