#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class Regatta;

// The status bar's word on how fresh the positions are: when they were last received and
// how old the newest fix of the active race is ("Stand 20:20, vor 3 min"), kept current
// as the minutes pass.
class FreshnessLabel : public QLabel {
    Q_OBJECT
public:
    explicit FreshnessLabel(QWidget* parent = nullptr);

    void setRegatta(Regatta* race) { m_regatta = race; }
    // Unix seconds now; tests move it by hand.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

public slots:
    // Positions of the active race arrived from the server.
    void positionsReceived();
    // Another race was chosen: nothing has been received for it yet.
    void raceChosen();
    void refresh();

private:
    QPointer<Regatta> m_regatta;
    std::function<qint64()> m_clock;
    std::optional<qint64> m_receivedAt;
    QTimer m_tick;
};
