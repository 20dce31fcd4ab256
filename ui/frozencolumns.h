#pragma once

#include <QTreeView>

// The first columns of a tree view kept in view while the others scroll sideways: a second
// view on the same model and selection laid over the left edge of the first, scrolling up
// and down with it and sorting with it.
class FrozenColumns : public QTreeView {
    Q_OBJECT
public:
    FrozenColumns(QTreeView* main, int count);

    int count() const { return m_count; }
    // The rows were rebuilt: spans and expansion follow the main view.
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    // kept apart: the filter still sees the viewport's events while the table is destroyed
    QObject* m_mainViewport = nullptr;
    QTreeView* m_main = nullptr;
    int m_count = 0;
};
