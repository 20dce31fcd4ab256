/*
 * Builds a menu with three groups of exclusive choices and restores them from the settings. Its
 * actions run chooseTail(), chooseSpeed() or chooseLabels(), which store and apply the choice.
 * showChoices() then sets the ticks from the state of the check box, race, replay and label field,
 * whichever way that state changed. setRegatta() only notes the race, so it has to come before
 * raceActivated(), which loads that race's tail.
 */
#include "ui/viewmenu.h"

#include "race/replayclock.h"
#include "race/taillength.h"
#include "ui/karte.h"
#include "ui/replay.h"
#include "ui/windowsettings.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QSettings>

namespace {

// What is stored under these names is an entry's key, not its position, so the tables can be
// reordered without changing a user's choice.
const QString kSpeedKey = QStringLiteral("replaySpeed");
const QString kLabelsKey = QStringLiteral("labelContent");

// Without a fallback, a name never written gives an invalid QVariant, which toString() turns into
// an empty string.
QVariant readSetting(const QString& key, const QVariant& fallback = QVariant())
{
    return QSettings(windowsettings::kOrganization, windowsettings::kApplication)
        .value(key, fallback);
}

void writeSetting(const QString& key, const QVariant& value)
{
    QSettings(windowsettings::kOrganization, windowsettings::kApplication).setValue(key, value);
}

} // namespace

ViewMenu::ViewMenu(QMenu* menu, Replay* replay, QCheckBox* completeTracksBox, Karte* karte,
                   QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_replay(replay)
    , m_completeBox(completeTracksBox)
    , m_karte(karte)
{
    QMenu* tails = m_menu->addMenu(QStringLiteral("&Spurlänge"));
    auto* tailGroup = new QActionGroup(this);
    const QVector<TailChoiceEntry>& choices = tailChoices();
    for (int i = 0; i < choices.size(); ++i) {
        QAction* action = tails->addAction(choices.at(i).text);
        action->setCheckable(true);
        action->setData(choices.at(i).seconds);
        // Alt+1 is the first entry, Alt+2 the second. The codes of the digit keys follow each
        // other, which carries this up to nine entries.
        action->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
        tailGroup->addAction(action);
        const int seconds = choices.at(i).seconds;
        // setChecked() does not emit triggered(), so showChoices() can move the ticks without
        // starting another choice.
        connect(action, &QAction::triggered, this, [this, seconds] { chooseTail(seconds); });
        m_tailActions.append(action);
    }

    QMenu* speeds = m_menu->addMenu(QStringLiteral("&Geschwindigkeit"));
    auto* speedGroup = new QActionGroup(this);
    const QVector<PlaybackSpeed>& table = playbackSpeeds();
    for (int i = 0; i < table.size(); ++i) {
        QAction* action = speeds->addAction(table.at(i).text);
        action->setCheckable(true);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        speedGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { chooseSpeed(i); });
        // Kept in the order of playbackSpeeds(), as showChoices() takes the position for the speed
        // index.
        m_speedActions.append(action);
    }

    QMenu* labels = m_menu->addMenu(QStringLiteral("&Beschriftung"));
    auto* labelGroup = new QActionGroup(this);
    for (const LabelChoice& choice : labelChoices()) {
        QAction* action = labels->addAction(choice.text);
        action->setCheckable(true);
        labelGroup->addAction(action);
        const LabelContent content = choice.content;
        connect(action, &QAction::triggered, this, [this, content] { chooseLabels(content); });
        m_labelActions.append(action);
    }
    // Set without a signal, as nobody can be connected yet; the starting value is to be had from
    // labelContent().
    m_labelContent = labelContentForKey(readSetting(kLabelsKey).toString());

    m_menu->addSeparator();
    m_fitAction = m_menu->addAction(QStringLiteral("&Flotte zeigen"));
    m_fitAction->setShortcut(QKeySequence(Qt::Key_F));
    connect(m_fitAction, &QAction::triggered, this, &ViewMenu::fitRequested);
    m_panelAction = m_menu->addAction(QStringLiteral("&Teilnehmerliste ein/aus"));
    m_panelAction->setShortcut(QKeySequence(Qt::Key_Space));
    connect(m_panelAction, &QAction::triggered, this, &ViewMenu::panelToggleRequested);

    connect(m_replay, &Replay::speedChanged, this, &ViewMenu::showChoices);
    connect(m_replay, &Replay::speedChosen, this, [](int index) {
        writeSetting(kSpeedKey, playbackSpeeds().at(index).key);
    });
    connect(m_completeBox, &QCheckBox::toggled, this, &ViewMenu::showChoices);
    m_replay->setSpeedIndex(speedIndexForKey(readSetting(kSpeedKey).toString()));
    // Sets the first ticks even where restoring the speed changed nothing.
    showChoices();
}

// Event 10 and task 88 give tailSeconds/10-88. The key is empty without a race, also once the race
// was deleted, since the QPointer is null then.
QString ViewMenu::tailKey() const
{
    return m_regatta
        ? QStringLiteral("tailSeconds/%1-%2").arg(m_regatta->eventId()).arg(m_regatta->taskId())
        : QString();
}

int ViewMenu::storedTail() const
{
    const QString key = tailKey();
    if (key.isEmpty())
        return kDefaultTailSeconds;
    bool ok = false;
    const int seconds = readSetting(key, kDefaultTailSeconds).toInt(&ok);
    // Only a length the menu offers is taken; text that is no number or a value of no entry ends
    // in the default. The complete track is the check box's business, so negative entries do not
    // count.
    for (const TailChoiceEntry& choice : tailChoices()) {
        if (ok && choice.seconds >= 0 && choice.seconds == seconds)
            return seconds;
    }
    return kDefaultTailSeconds;
}

int ViewMenu::tailChoice() const
{
    // The box wins over the race's own length, which stays as it is and applies again once the box
    // is off.
    if (m_completeBox->isChecked())
        return -1;
    return m_regatta ? m_regatta->tailSeconds() : kDefaultTailSeconds;
}

void ViewMenu::chooseTail(int seconds)
{
    // the check box's own click runs the stored switch, as a click by the user would
    if (seconds < 0) {
        // Clicking a ticked box would untick it.
        if (!m_completeBox->isChecked())
            m_completeBox->click();
        showChoices();
        return;
    }
    // Done before the box is clicked, so whatever runs on its change finds the new length. Without
    // a race nothing is kept, and showChoices() moves the tick back to the default.
    if (m_regatta) {
        writeSetting(tailKey(), seconds);
        m_regatta->setTailSeconds(seconds);
    }
    if (m_completeBox->isChecked())
        m_completeBox->click();
    else
        m_karte->invalidate();
    showChoices();
}

void ViewMenu::chooseSpeed(int index)
{
    m_replay->setSpeedIndex(index);
    writeSetting(kSpeedKey, playbackSpeeds().at(index).key);
}

void ViewMenu::chooseLabels(LabelContent content)
{
    writeSetting(kLabelsKey, labelContentKey(content));
    // Compared before the field is overwritten. The signal goes out last, so a slot that asks
    // labelContent() gets the new value; choosing the current entry again sends none.
    const bool changed = content != m_labelContent;
    m_labelContent = content;
    showChoices();
    if (changed)
        emit labelContentChanged(content);
}

void ViewMenu::raceActivated()
{
    if (m_regatta)
        m_regatta->setTailSeconds(storedTail());
    m_karte->invalidate();
    showChoices();
}

void ViewMenu::showChoices()
{
    const int tail = tailChoice();
    for (QAction* action : std::as_const(m_tailActions))
        action->setChecked(action->data().toInt() == tail);
    for (int i = 0; i < m_speedActions.size(); ++i)
        m_speedActions.at(i)->setChecked(i == m_replay->speedIndex());
    for (int i = 0; i < m_labelActions.size(); ++i)
        m_labelActions.at(i)->setChecked(labelChoices().at(i).content == m_labelContent);
}
